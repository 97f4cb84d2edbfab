#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsMappingCoordinator.h"

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

const lumaro::Published<std::set<RemoteButton>>&
BridgeAppModelSettingsMappingCoordinator::activeRemoteButtons() const {
  return model_.published().activeRemoteButtons;
}

const lumaro::Published<RemoteButtonGestureLearningStatus>&
BridgeAppModelSettingsMappingCoordinator::buttonGestureLearningStatus() const {
  return model_.published().buttonGestureLearningStatus;
}

const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
BridgeAppModelSettingsMappingCoordinator::buttonGestureLearningResult() const {
  return model_.published().buttonGestureLearningResult;
}

bool BridgeAppModelSettingsMappingCoordinator::isButtonGestureLearningActive() const {
  return model_.published().buttonGestureLearningStatus.get().isActive();
}

bool BridgeAppModelSettingsMappingCoordinator::startButtonGestureLearning() {
  return model_.startButtonGestureLearning();
}

void BridgeAppModelSettingsMappingCoordinator::cancelButtonGestureLearning(
    std::string_view reason) {
  model_.cancelButtonGestureLearning(reason);
}

void BridgeAppModelSettingsMappingCoordinator::restoreButtonGestureLearning(
    const StoredButtonGestureLearning& stored, XiaomiRemoteModel model) {
  model_.restoreButtonGestureLearning(stored, model);
}

SelectedRemoteVoiceCapabilities
BridgeAppModelSettingsMappingCoordinator::selectedRemoteVoiceCapabilities() const {
  const RemoteVoiceCapabilities capabilities = model_.selectedRemoteVoiceCapabilities();
  return {capabilities.supportsToggleVoice, capabilities.hasTouchSurface};
}

void BridgeAppModelSettingsMappingCoordinator::setVoiceKeyMode(VoiceKeyMode mode) {
  model_.setVoiceKeyMode(mode);
}

void BridgeAppModelSettingsMappingCoordinator::setVoiceFnTapModeEnabled(bool enabled) {
  model_.setVoiceFnTapModeEnabled(enabled);
}

}  // namespace kestrune
