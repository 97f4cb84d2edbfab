#pragma once

// The Chromecast card's and mapping page's port to the coordinator, recording: answers a test
// sets, and every call one line in call order ("syncChromecastRuntimeState",
// "setK4HCIEnabled(true)"). Its published values are the test's to assign.

#include <optional>
#include <set>
#include <string>

#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/settings_window/SettingsChromecastCoordinator.h"
#include "tests/support/settings_window/CoordinatorCallRecorder.h"

namespace kestrune::test {

class RecordingSettingsChromecastCoordinator final : public SettingsChromecastCoordinator,
                                                     public CoordinatorCallRecorder {
 public:
  using CoordinatorCallRecorder::CoordinatorCallRecorder;

  // ---- The connection page's Chromecast card ----
  ChromecastLinkStatus chromecastStatus() const override { return chromecastLink; }
  std::optional<bool> chromecastHIDIsPresent() const override { return chromecastHID; }
  bool selectedRemoteSupportsToggleVoice() const override { return supportsToggleVoice; }
  void syncChromecastRuntimeState() override { record("syncChromecastRuntimeState"); }
  void reconnectChromecast() override { record("reconnectChromecast"); }

  // ---- The Chromecast mapping page ----
  const lumaro::Published<std::set<std::string>>& activeChromecastControlIDs() const override {
    return activeChromecastControls;
  }
  const lumaro::Published<bool>& isChromecastVoiceActive() const override {
    return chromecastVoiceActive;
  }
  const lumaro::Published<K4T4THCIStatus>& k4HCIStatus() const override { return hciStatus; }
  bool hasK4HCICandidate() const override { return hciCandidate; }
  bool canUseK4HCI() const override { return hciUsable; }
  bool hciRequested() const override { return hciStartRequested; }
  void setK4HCIEnabled(bool enabled) override { record("setK4HCIEnabled(" + flag(enabled) + ")"); }
  void authorizeK4HCI() override { record("authorizeK4HCI"); }

  ChromecastLinkStatus chromecastLink;
  std::optional<bool> chromecastHID;
  bool supportsToggleVoice = true;
  lumaro::Published<std::set<std::string>> activeChromecastControls;
  lumaro::Published<bool> chromecastVoiceActive{false};
  lumaro::Published<K4T4THCIStatus> hciStatus{K4T4THCIStatus::disabled};
  bool hciCandidate = false;
  bool hciUsable = false;
  bool hciStartRequested = false;
};

}  // namespace kestrune::test
