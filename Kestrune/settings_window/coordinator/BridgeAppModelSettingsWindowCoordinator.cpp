#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsWindowCoordinator.h"

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"

namespace kestrune {

lumaro::Signal<>& BridgeAppModelSettingsWindowCoordinator::objectWillChange() {
  return model_.objectWillChange();
}

void BridgeAppModelSettingsWindowCoordinator::noteMappingPageVisibility(bool visible) {
  model_.noteMappingPageVisibility(visible);
}

void BridgeAppModelSettingsWindowCoordinator::noteMappingPageEntered() {
  model_.noteMappingPageEntered();
}

void BridgeAppModelSettingsWindowCoordinator::refreshRemoteDeviceNamesForPage() {
  model_.refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::page);
}

void BridgeAppModelSettingsWindowCoordinator::applyHIDSettings(bool allowVoiceKeyModeFallback,
                                                               bool restartSiriRemote) {
  model_.applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
}

void BridgeAppModelSettingsWindowCoordinator::setAutomaticHIDPermissionRequestsDeferred(
    bool deferred) {
  model_.setAutomaticHIDPermissionRequestsDeferred(deferred);
}

void BridgeAppModelSettingsWindowCoordinator::requestInputMonitoringPermission() {
  model_.requestInputMonitoringPermission();
}

void BridgeAppModelSettingsWindowCoordinator::requestAccessibilityPermission() {
  model_.requestAccessibilityPermission();
}

ConfigurationResult<void> BridgeAppModelSettingsWindowCoordinator::importConfiguration(
    std::span<const std::uint8_t> data) {
  return model_.importConfiguration(data);
}

ConfigurationResult<void> BridgeAppModelSettingsWindowCoordinator::restoreCompleteConfiguration(
    const MacConfigurationBackup& backup) {
  return model_.restoreCompleteConfiguration(backup);
}

}  // namespace kestrune
