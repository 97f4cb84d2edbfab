#pragma once

// The settings window's mapping port over the application's coordinator: each member answers or
// forwards to the coordinator's own. Main queue only; the coordinator outlives the adapter.

#include "Kestrune/settings_window/SettingsMappingCoordinator.h"

namespace kestrune {

class BridgeAppModel;

class BridgeAppModelSettingsMappingCoordinator final : public SettingsMappingCoordinator {
 public:
  explicit BridgeAppModelSettingsMappingCoordinator(BridgeAppModel& model) : model_(model) {}

  const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const override;
  const lumaro::Published<RemoteButtonGestureLearningStatus>& buttonGestureLearningStatus()
      const override;
  const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
  buttonGestureLearningResult() const override;
  bool isButtonGestureLearningActive() const override;
  bool startButtonGestureLearning() override;
  void cancelButtonGestureLearning(std::string_view reason) override;
  void restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                    XiaomiRemoteModel model) override;
  SelectedRemoteVoiceCapabilities selectedRemoteVoiceCapabilities() const override;
  void setVoiceKeyMode(VoiceKeyMode mode) override;
  void setVoiceFnTapModeEnabled(bool enabled) override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
