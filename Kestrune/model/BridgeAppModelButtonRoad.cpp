// The coordinator's members that belong to its button road, each forwarding to it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/settings/MacConfigurationBackup.h"

namespace kestrune {

void BridgeAppModel::applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) {
  assembly_->roles().buttonRoad.applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
}

void BridgeAppModel::requestAccessibilityPermission() {
  assembly_->roles().buttonRoad.requestAccessibilityPermission();
}

void BridgeAppModel::requestInputMonitoringPermission() {
  assembly_->roles().buttonRoad.requestInputMonitoringPermission();
}

void BridgeAppModel::enableVoiceFnTapMode() {
  assembly_->roles().buttonRoad.enableVoiceFnTapMode();
}

void BridgeAppModel::refreshHIDAfterPermissionChange() {
  assembly_->roles().buttonRoad.refreshHIDAfterPermissionChange();
}

void BridgeAppModel::refreshVoiceKeyCompatibilityWarning() {
  assembly_->roles().buttonRoad.refreshVoiceKeyCompatibilityWarning();
}

void BridgeAppModel::setAutomaticHIDPermissionRequestsDeferred(bool deferred) {
  assembly_->roles().buttonRoad.setAutomaticHIDPermissionRequestsDeferred(deferred);
}

bool BridgeAppModel::automaticHIDPermissionRequestsDeferred() const {
  return assembly_->roles().buttonRoad.automaticHIDPermissionRequestsDeferred();
}

ConfigurationResult<void> BridgeAppModel::importConfiguration(std::span<const std::uint8_t> data) {
  return assembly_->roles().buttonRoad.importConfiguration(data);
}

ConfigurationResult<void> BridgeAppModel::restoreCompleteConfiguration(
    const MacConfigurationBackup& backup) {
  return assembly_->roles().buttonRoad.restoreCompleteConfiguration(backup);
}

bool BridgeAppModel::startButtonGestureLearning() {
  return assembly_->roles().buttonRoad.startButtonGestureLearning();
}

void BridgeAppModel::restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                                  XiaomiRemoteModel model) {
  assembly_->roles().buttonRoad.restoreButtonGestureLearning(stored, model);
}

void BridgeAppModel::cancelButtonGestureLearning(std::string_view reason) {
  assembly_->roles().buttonRoad.cancelButtonGestureLearning(reason);
}

bool BridgeAppModel::claimsButtonGestureLearning(
    const std::optional<lumaro::Uuid>& profileID) const {
  return assembly_->roles().buttonRoad.claimsButtonGestureLearning(profileID);
}

void BridgeAppModel::setVoiceKeyMode(VoiceKeyMode mode) {
  assembly_->roles().buttonRoad.setVoiceKeyMode(mode);
}

void BridgeAppModel::setVoiceFnTapModeEnabled(bool enabled) {
  assembly_->roles().buttonRoad.setVoiceFnTapModeEnabled(enabled);
}

void BridgeAppModel::enableSiriRemoteForOnboarding() {
  assembly_->roles().buttonRoad.enableSiriRemoteForOnboarding();
}

}  // namespace kestrune
