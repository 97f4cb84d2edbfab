#pragma once

// The coordinator's one way to the Chromecast voice remote: it owns the Bluetooth bridge (with
// its HID monitor and voice session) and the HCI button channel, forwards their signals to
// its own and arbitrates between the two button paths. While the HCI channel is
// requested, the HID edges of the jieli and automatic layouts give way to the trace's edges;
// the facade also decides from the link status whether the channel may look for the remote's
// serial number, and reports the channel's state. Main queue only.

#include <memory>
#include <vector>

#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast_driver/K4T4TBluetoothBridge.h"
#include "Kestrune/chromecast_driver/K4T4THCIController.h"

namespace kestrune {

class K4T4TChromecastFeature final : public ChromecastFeatureIntegration {
 public:
  struct Environment {
    lumaro::platform::BluetoothLowEnergy& bluetooth;
    lumaro::platform::UserDefaults& defaults;
    lumaro::platform::HidManagerSystem& hid;
    // Where the HID monitor has the remote's native keys silenced.
    ChromecastNativeInput& nativeInput;
    // The bundle's "K4T4THCICandidate" flag.
    bool hciCandidate = false;
    K4T4THCIController::Environment hci;
  };

  explicit K4T4TChromecastFeature(Environment environment);
  // Releases the components without raising anything; stops neither (the coordinator does at
  // shutdown).
  ~K4T4TChromecastFeature() override;

  ChromecastBluetoothBridge& feature() override { return *bridge_; }
  ChromecastHCIController& k4HCI() override { return *controller_; }
  ChromecastVoiceSession& voiceSession() override;
  bool hasK4HCICandidate() const override { return hciCandidate_; }
  void refreshHCIIdentity(const ChromecastLinkStatus& status) override;
  void reconnect() override;

  K4T4TBluetoothBridge& bridge() { return *bridge_; }
  K4T4THCIController& controller() { return *controller_; }

 private:
  class VoiceSessionView;

  // The channel ends: the controller stops, the identity reads end, the status is reported.
  void stopHCI(K4T4THCIStatus status);
  // The channel waits: the target is gone and the reads end; the status is reported only when
  // the stream is ready.
  void idleHCI(K4T4THCIStatus status);
  void reportHCI(K4T4THCIStatus status);

  bool hciCandidate_;
  std::unique_ptr<K4T4THCIController> controller_;
  std::unique_ptr<K4T4TBluetoothBridge> bridge_;
  std::unique_ptr<VoiceSessionView> voice_;
  // To the components' signals; declared after them, so they end first.
  std::vector<lumaro::Subscription> subscriptions_;
};

}  // namespace kestrune
