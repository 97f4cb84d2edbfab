#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"

namespace kestrune {

namespace {

class DisabledChromecastFeature final : public ChromecastFeatureIntegration,
                                        ChromecastBluetoothBridge,
                                        ChromecastHIDMonitor,
                                        ChromecastHCIController,
                                        ChromecastVoiceSession {
 public:
  ChromecastBluetoothBridge& feature() override { return *this; }
  ChromecastHCIController& k4HCI() override { return *this; }
  ChromecastVoiceSession& voiceSession() override { return *this; }
  bool hasK4HCICandidate() const override { return false; }
  void refreshHCIIdentity(const ChromecastLinkStatus&) override {}
  void reconnect() override {}

  // The bridge.
  void start() override {}
  // Stopping the HCI controller does nothing either.
  void stop() override {}
  void discover() override {}
  ChromecastHIDMonitor& hid() override { return *this; }
  ChromecastLinkStatus status() const override { return ChromecastLinkStatus::Disabled{}; }
  bool supportsHCIButtonChannel() const override { return false; }
  bool hciIdentityReadEnabled() const override { return identityReadEnabled_; }
  void setHciIdentityReadEnabled(bool enabled) override { identityReadEnabled_ = enabled; }

  // The HID monitor.
  bool enabled() const override { return monitorEnabled_; }
  void setEnabled(bool enabled) override { monitorEnabled_ = enabled; }
  bool running() const override { return false; }
  void updateNativeInput() override {}

  // The voice session.
  void cancel(std::string_view, lumaro::MonotonicTime, std::int64_t) override {}
  void armIdleTimeout() override {}
  void armTailDrain() override {}

 private:
  bool identityReadEnabled_ = false;
  bool monitorEnabled_ = false;
};

}  // namespace

std::unique_ptr<ChromecastFeatureIntegration> makeDisabledChromecastFeature() {
  return std::make_unique<DisabledChromecastFeature>();
}

}  // namespace kestrune
