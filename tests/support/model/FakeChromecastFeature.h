#pragma once

// A Chromecast facade a test scripts: it reports the link status, HCI support and candidate flag
// it is given, records each call made on it by name, and leaves its signals for the test to
// raise and the native input it was made over for the test to call.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"

namespace kestrune::test {

class FakeChromecastFeature final : public ChromecastFeatureIntegration,
                                    ChromecastBluetoothBridge,
                                    ChromecastVoiceSession {
 public:
  explicit FakeChromecastFeature(ChromecastNativeInput& nativeInput) : nativeInput_(nativeInput) {}
  // A facade whose native input nothing hears: for a test that never reaches it.
  FakeChromecastFeature() : nativeInput_(unheardNativeInput_) {}

  // What the HID monitor of a real facade would ask to silence and give back the native keys.
  ChromecastNativeInput& nativeInput() { return nativeInput_; }
  void setStatus(ChromecastLinkStatus status) { status_ = std::move(status); }
  void setSupportsHCIButtonChannel(bool supports) { supportsHCI_ = supports; }
  void setHasK4HCICandidate(bool candidate) { candidate_ = candidate; }
  void setRunning(bool running) { hid_.running_ = running; }
  // The bridge is started, or still winding down a stop.
  void setBridgeEnabled(bool enabled) { bridgeEnabled_ = enabled; }
  void setStopping(bool stopping) { stopping_ = stopping; }
  // "bridge.start", "bridge.stop", "hci.start", "hci.stop", "voice.cancel host_stop 3" ...
  const std::vector<std::string>& calls() const { return calls_; }
  ChromecastHIDMonitor& hidMonitor() { return hid_; }

  ChromecastBluetoothBridge& feature() override { return *this; }
  ChromecastHCIController& k4HCI() override { return hci_; }
  ChromecastVoiceSession& voiceSession() override { return *this; }
  bool hasK4HCICandidate() const override { return candidate_; }
  void refreshHCIIdentity(const ChromecastLinkStatus&) override {
    calls_.push_back("refreshHCIIdentity");
  }
  void reconnect() override { calls_.push_back("reconnect"); }

  void start() override {
    calls_.push_back("bridge.start");
    bridgeEnabled_ = true;
  }
  void stop() override {
    calls_.push_back("bridge.stop");
    bridgeEnabled_ = false;
  }
  bool enabled() const override { return bridgeEnabled_; }
  bool stopping() const override { return stopping_; }
  std::set<lumaro::Uuid>& rejected() override { return rejected_; }
  void discover() override { calls_.push_back("bridge.discover"); }
  ChromecastHIDMonitor& hid() override { return hid_; }
  ChromecastLinkStatus status() const override { return status_; }
  bool supportsHCIButtonChannel() const override { return supportsHCI_; }
  bool hciIdentityReadEnabled() const override { return identityRead_; }
  void setHciIdentityReadEnabled(bool enabled) override { identityRead_ = enabled; }

  void cancel(std::string_view reason, lumaro::MonotonicTime,
              std::int64_t interruptedSamples) override {
    calls_.push_back("voice.cancel " + std::string(reason) + " " +
                     std::to_string(interruptedSamples));
  }
  void armIdleTimeout() override { calls_.push_back("voice.armIdleTimeout"); }
  void armTailDrain() override { calls_.push_back("voice.armTailDrain"); }

 private:
  class UnheardNativeInput final : public ChromecastNativeInput {
   public:
    bool prepareNativeInput(const std::vector<std::uint64_t>&) override { return false; }
    void restoreNativeInput() override {}
  };
  class Monitor final : public ChromecastHIDMonitor {
   public:
    explicit Monitor(std::vector<std::string>& calls) : calls_(calls) {}
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    bool running() const override { return running_; }
    void updateNativeInput() override { calls_.push_back("hid.updateNativeInput"); }

    std::vector<std::string>& calls_;
    bool enabled_ = false;
    bool running_ = false;
  };
  class Controller final : public ChromecastHCIController {
   public:
    explicit Controller(std::vector<std::string>& calls) : calls_(calls) {}
    void start() override { calls_.push_back("hci.start"); }
    void stop() override { calls_.push_back("hci.stop"); }

    std::vector<std::string>& calls_;
  };

  UnheardNativeInput unheardNativeInput_;
  ChromecastNativeInput& nativeInput_;
  std::vector<std::string> calls_;
  Monitor hid_{calls_};
  Controller hci_{calls_};
  ChromecastLinkStatus status_ = ChromecastLinkStatus::Disabled{};
  bool supportsHCI_ = false;
  bool candidate_ = false;
  bool identityRead_ = false;
  bool bridgeEnabled_ = false;
  bool stopping_ = false;
  std::set<lumaro::Uuid> rejected_;
};

}  // namespace kestrune::test
