#pragma once

// The settings window's chromecast port over the application's coordinator: each member answers or
// forwards to the coordinator's own. Main queue only; the coordinator outlives the adapter.

#include "Kestrune/settings_window/SettingsChromecastCoordinator.h"

namespace kestrune {

class BridgeAppModel;

class BridgeAppModelSettingsChromecastCoordinator final : public SettingsChromecastCoordinator {
 public:
  explicit BridgeAppModelSettingsChromecastCoordinator(BridgeAppModel& model) : model_(model) {}

  ChromecastLinkStatus chromecastStatus() const override;
  std::optional<bool> chromecastHIDIsPresent() const override;
  bool selectedRemoteSupportsToggleVoice() const override;
  void syncChromecastRuntimeState() override;
  void reconnectChromecast() override;
  const lumaro::Published<std::set<std::string>>& activeChromecastControlIDs() const override;
  const lumaro::Published<bool>& isChromecastVoiceActive() const override;
  const lumaro::Published<K4T4THCIStatus>& k4HCIStatus() const override;
  bool hasK4HCICandidate() const override;
  bool canUseK4HCI() const override;
  bool hciRequested() const override;
  void setK4HCIEnabled(bool enabled) override;
  void authorizeK4HCI() override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
