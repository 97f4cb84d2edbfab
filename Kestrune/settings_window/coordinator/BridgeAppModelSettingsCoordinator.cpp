#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsCoordinator.h"

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

lumaro::Signal<>& BridgeAppModelSettingsCoordinator::objectWillChange() {
  return model_.objectWillChange();
}

void BridgeAppModelSettingsCoordinator::noteMappingPageVisibility(bool visible) {
  model_.noteMappingPageVisibility(visible);
}

void BridgeAppModelSettingsCoordinator::noteMappingPageEntered() {
  model_.noteMappingPageEntered();
}

void BridgeAppModelSettingsCoordinator::refreshRemoteDeviceNamesForPage() {
  model_.refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::page);
}

bool BridgeAppModelSettingsCoordinator::isButtonGestureLearningActive() const {
  return model_.published().buttonGestureLearningStatus.get().isActive();
}

void BridgeAppModelSettingsCoordinator::cancelButtonGestureLearning(std::string_view reason) {
  model_.cancelButtonGestureLearning(reason);
}

void BridgeAppModelSettingsCoordinator::applyHIDSettings(bool allowVoiceKeyModeFallback,
                                                         bool restartSiriRemote) {
  model_.applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
}

bool BridgeAppModelSettingsCoordinator::registerMacMicrophoneShortcutAgain() {
  return model_.registerMacMicrophoneShortcutAgain();
}

// ---- The hardware mapping page ----

const lumaro::Published<std::set<RemoteButton>>&
BridgeAppModelSettingsCoordinator::activeRemoteButtons() const {
  return model_.published().activeRemoteButtons;
}

const lumaro::Published<bool>& BridgeAppModelSettingsCoordinator::isStreaming() const {
  return model_.published().isStreaming;
}

const lumaro::Published<RemoteButtonGestureLearningStatus>&
BridgeAppModelSettingsCoordinator::buttonGestureLearningStatus() const {
  return model_.published().buttonGestureLearningStatus;
}

const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
BridgeAppModelSettingsCoordinator::buttonGestureLearningResult() const {
  return model_.published().buttonGestureLearningResult;
}

void BridgeAppModelSettingsCoordinator::restoreButtonGestureLearning(
    const StoredButtonGestureLearning& stored, XiaomiRemoteModel model) {
  model_.restoreButtonGestureLearning(stored, model);
}

}  // namespace kestrune
