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

// ---- The about page's permission requests ----

void BridgeAppModelSettingsCoordinator::setAutomaticHIDPermissionRequestsDeferred(bool deferred) {
  model_.setAutomaticHIDPermissionRequestsDeferred(deferred);
}

void BridgeAppModelSettingsCoordinator::requestInputMonitoringPermission() {
  model_.requestInputMonitoringPermission();
}

void BridgeAppModelSettingsCoordinator::requestAccessibilityPermission() {
  model_.requestAccessibilityPermission();
}

}  // namespace kestrune
