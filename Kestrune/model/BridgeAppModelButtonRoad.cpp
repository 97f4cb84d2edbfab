// The coordinator's members that belong to its button road, each forwarding to it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/settings/MacConfigurationBackup.h"

namespace kestrune {

void BridgeAppModel::applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) {
  buttonRoad_->applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
}

void BridgeAppModel::requestAccessibilityPermission() {
  buttonRoad_->requestAccessibilityPermission();
}

void BridgeAppModel::requestInputMonitoringPermission() {
  buttonRoad_->requestInputMonitoringPermission();
}

void BridgeAppModel::enableVoiceFnTapMode() {
  buttonRoad_->enableVoiceFnTapMode();
}

void BridgeAppModel::refreshHIDAfterPermissionChange() {
  buttonRoad_->refreshHIDAfterPermissionChange();
}

void BridgeAppModel::refreshVoiceKeyCompatibilityWarning() {
  buttonRoad_->refreshVoiceKeyCompatibilityWarning();
}

void BridgeAppModel::setAutomaticHIDPermissionRequestsDeferred(bool deferred) {
  buttonRoad_->setAutomaticHIDPermissionRequestsDeferred(deferred);
}

bool BridgeAppModel::automaticHIDPermissionRequestsDeferred() const {
  return buttonRoad_->automaticHIDPermissionRequestsDeferred();
}

ConfigurationResult<void> BridgeAppModel::importConfiguration(std::span<const std::uint8_t> data) {
  return buttonRoad_->importConfiguration(data);
}

ConfigurationResult<void> BridgeAppModel::restoreCompleteConfiguration(
    const MacConfigurationBackup& backup) {
  return buttonRoad_->restoreCompleteConfiguration(backup);
}

bool BridgeAppModel::startButtonGestureLearning() {
  return buttonRoad_->startButtonGestureLearning();
}

void BridgeAppModel::restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                                  XiaomiRemoteModel model) {
  buttonRoad_->restoreButtonGestureLearning(stored, model);
}

void BridgeAppModel::cancelButtonGestureLearning(std::string_view reason) {
  buttonRoad_->cancelButtonGestureLearning(reason);
}

bool BridgeAppModel::claimsButtonGestureLearning(
    const std::optional<lumaro::Uuid>& profileID) const {
  return buttonRoad_->claimsButtonGestureLearning(profileID);
}

void BridgeAppModel::setVoiceKeyMode(VoiceKeyMode mode) {
  buttonRoad_->setVoiceKeyMode(mode);
}

void BridgeAppModel::setVoiceFnTapModeEnabled(bool enabled) {
  buttonRoad_->setVoiceFnTapModeEnabled(enabled);
}

void BridgeAppModel::enableSiriRemoteForOnboarding() {
  buttonRoad_->enableSiriRemoteForOnboarding();
}

}  // namespace kestrune
