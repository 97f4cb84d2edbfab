#pragma once

// A Chromecast facade a test scripts: it reports the link status, HCI support and candidate flag
// it is given, records each call made on it by name, and leaves the callback slots for the test
// to fire.

#include <cstdint>
#include <string>
#include <vector>

#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"

namespace kestrune::test {

class FakeChromecastFeature final : public ChromecastFeatureIntegration,
                                    ChromecastBluetoothBridge,
                                    ChromecastHIDMonitor,
                                    ChromecastHCIController,
                                    ChromecastVoiceSession {
 public:
  void setStatus(ChromecastLinkStatus status) { status_ = std::move(status); }
  void setSupportsHCIButtonChannel(bool supports) { supportsHCI_ = supports; }
  void setHasK4HCICandidate(bool candidate) { candidate_ = candidate; }
  void setRunning(bool running) { running_ = running; }
  // "bridge.start", "hci.stop", "voice.cancel host_stop 3" ...
  const std::vector<std::string>& calls() const { return calls_; }
  ChromecastHIDMonitor& hidMonitor() { return *this; }

  ChromecastBluetoothBridge& feature() override { return *this; }
  ChromecastHCIController& k4HCI() override { return *this; }
  ChromecastVoiceSession& voiceSession() override { return *this; }
  bool hasK4HCICandidate() const override { return candidate_; }
  void refreshHCIIdentity(const ChromecastLinkStatus&) override {
    calls_.push_back("refreshHCIIdentity");
  }
  void reconnect() override { calls_.push_back("reconnect"); }

  void start() override { calls_.push_back("bridge.start"); }
  // The bridge's and the HCI controller's stop are one call here.
  void stop() override { calls_.push_back("stop"); }
  void discover() override { calls_.push_back("bridge.discover"); }
  ChromecastHIDMonitor& hid() override { return *this; }
  ChromecastLinkStatus status() const override { return status_; }
  bool supportsHCIButtonChannel() const override { return supportsHCI_; }
  bool hciIdentityReadEnabled() const override { return identityRead_; }
  void setHciIdentityReadEnabled(bool enabled) override { identityRead_ = enabled; }

  bool enabled() const override { return monitorEnabled_; }
  void setEnabled(bool enabled) override { monitorEnabled_ = enabled; }
  bool running() const override { return running_; }
  void updateNativeInput() override { calls_.push_back("hid.updateNativeInput"); }

  void cancel(std::string_view reason, lumaro::MonotonicTime,
              std::int64_t interruptedSamples) override {
    calls_.push_back("voice.cancel " + std::string(reason) + " " +
                     std::to_string(interruptedSamples));
  }
  void armIdleTimeout() override { calls_.push_back("voice.armIdleTimeout"); }
  void armTailDrain() override { calls_.push_back("voice.armTailDrain"); }

 private:
  ChromecastLinkStatus status_ = ChromecastLinkStatus::Disabled{};
  bool supportsHCI_ = false;
  bool candidate_ = false;
  bool running_ = false;
  bool identityRead_ = false;
  bool monitorEnabled_ = false;
  std::vector<std::string> calls_;
};

}  // namespace kestrune::test
