#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"

namespace kestrune {

namespace {

class DisabledHIDMonitor final : public ChromecastHIDMonitor {
 public:
  bool enabled() const override { return enabled_; }
  void setEnabled(bool enabled) override { enabled_ = enabled; }
  bool running() const override { return false; }
  void updateNativeInput() override {}

 private:
  bool enabled_ = false;
};

class DisabledChromecastFeature final : public ChromecastFeatureIntegration,
                                        ChromecastBluetoothBridge,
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
  // Starting and stopping the HCI controller do nothing either.
  void stop() override {}
  bool enabled() const override { return false; }
  bool stopping() const override { return false; }
  std::set<lumaro::Uuid>& rejected() override { return rejected_; }
  void discover() override {}
  ChromecastHIDMonitor& hid() override { return hid_; }
  ChromecastLinkStatus status() const override { return ChromecastLinkStatus::Disabled{}; }
  bool supportsHCIButtonChannel() const override { return false; }
  bool hciIdentityReadEnabled() const override { return identityReadEnabled_; }
  void setHciIdentityReadEnabled(bool enabled) override { identityReadEnabled_ = enabled; }

  // The voice session.
  void cancel(std::string_view, lumaro::MonotonicTime, std::int64_t) override {}
  void armIdleTimeout() override {}
  void armTailDrain() override {}

 private:
  DisabledHIDMonitor hid_;
  std::set<lumaro::Uuid> rejected_;
  bool identityReadEnabled_ = false;
};

}  // namespace

std::unique_ptr<ChromecastFeatureIntegration> makeDisabledChromecastFeature() {
  return std::make_unique<DisabledChromecastFeature>();
}

}  // namespace kestrune
