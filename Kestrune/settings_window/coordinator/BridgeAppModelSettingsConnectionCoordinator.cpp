#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsConnectionCoordinator.h"

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"

namespace kestrune {

std::set<lumaro::Uuid> BridgeAppModelSettingsConnectionCoordinator::connectedRemoteProfileIDs()
    const {
  return model_.published().connectedRemoteProfileIDs.get();
}

std::map<lumaro::Uuid, int> BridgeAppModelSettingsConnectionCoordinator::remoteBatteryLevels()
    const {
  return model_.published().remoteBatteryLevels.get();
}

std::map<lumaro::Uuid, RemotePowerState>
BridgeAppModelSettingsConnectionCoordinator::remotePowerStates() const {
  return model_.published().remotePowerStates.get();
}

bool BridgeAppModelSettingsConnectionCoordinator::isConnected() const {
  return model_.published().isConnected.get();
}

const lumaro::Published<bool>& BridgeAppModelSettingsConnectionCoordinator::isStreaming() const {
  return model_.published().isStreaming;
}

std::optional<OnboardingControlSource>
BridgeAppModelSettingsConnectionCoordinator::activePhysicalVoiceControlSource() const {
  return model_.activePhysicalVoiceControlSource();
}

LocalizedMessage BridgeAppModelSettingsConnectionCoordinator::voiceShortcutStatus() const {
  return model_.published().voiceShortcutStatus.get();
}

bool BridgeAppModelSettingsConnectionCoordinator::siriRemoteActivationNeeded() const {
  return model_.siriRemoteActivationNeeded();
}

std::optional<LocalizedMessage>
BridgeAppModelSettingsConnectionCoordinator::bluetoothConnectionBlock() const {
  return model_.bluetoothConnectionBlock();
}

bool BridgeAppModelSettingsConnectionCoordinator::isBluetoothDiscoveryActive() const {
  return model_.isBluetoothDiscoveryActive();
}

std::string BridgeAppModelSettingsConnectionCoordinator::connectionStatusText(
    const LocalizationStore& localization) const {
  return model_.connectionStatusText(localization);
}

std::optional<std::string> BridgeAppModelSettingsConnectionCoordinator::systemDeviceName(
    const RemoteDeviceProfile& profile) const {
  return model_.systemDeviceName(profile);
}

RemoteDeviceCardStatus BridgeAppModelSettingsConnectionCoordinator::remoteCardStatus(
    const RemoteDeviceProfile& profile, bool history) const {
  return model_.remoteCardStatus(profile, history);
}

std::optional<RemoteDeviceCardStatusDisplay>
BridgeAppModelSettingsConnectionCoordinator::remoteCardStatusDisplayOverride(
    const lumaro::Uuid& profileID) const {
  return model_.remoteCardStatusDisplayOverride(profileID);
}

bool BridgeAppModelSettingsConnectionCoordinator::canConnectRemoteProfile(
    const lumaro::Uuid& profileID) const {
  return model_.canConnectRemoteProfile(profileID);
}

void BridgeAppModelSettingsConnectionCoordinator::noteManualRemoteProfileSelection() {
  model_.noteManualRemoteProfileSelection();
}

void BridgeAppModelSettingsConnectionCoordinator::selectRemoteProfile(
    const lumaro::Uuid& profileID) {
  model_.selectRemoteProfile(profileID);
}

void BridgeAppModelSettingsConnectionCoordinator::activateSiriRemoteFromCard() {
  model_.activateSiriRemoteFromCard();
}

void BridgeAppModelSettingsConnectionCoordinator::connectRemoteProfile(
    const lumaro::Uuid& profileID) {
  model_.connectRemoteProfile(profileID);
}

void BridgeAppModelSettingsConnectionCoordinator::cancelRemoteConnection(
    const lumaro::Uuid& profileID) {
  model_.cancelRemoteConnection(profileID);
}

void BridgeAppModelSettingsConnectionCoordinator::openBluetoothPrivacySettings() {
  model_.openBluetoothPrivacySettings();
}

void BridgeAppModelSettingsConnectionCoordinator::toggleBluetoothDiscovery() {
  model_.toggleBluetoothDiscovery();
}

void BridgeAppModelSettingsConnectionCoordinator::reconnect() {
  model_.reconnect();
}

bool BridgeAppModelSettingsConnectionCoordinator::isStarted() const {
  return model_.isStarted();
}

void BridgeAppModelSettingsConnectionCoordinator::refreshBluetoothDiscovery(bool manual) {
  model_.refreshBluetoothDiscovery(manual);
}

std::optional<ConnectionVoiceKeyWarning>
BridgeAppModelSettingsConnectionCoordinator::voiceKeyCompatibilityWarning() const {
  const auto& warning = model_.published().voiceKeyCompatibilityWarning.get();
  if (!warning) {
    return std::nullopt;
  }
  switch (*warning) {
    case VoiceKeyCompatibilityWarning::karabiner:
      return ConnectionVoiceKeyWarning::karabiner;
    case VoiceKeyCompatibilityWarning::otherInputTool:
      return ConnectionVoiceKeyWarning::otherInputTool;
  }
  return std::nullopt;
}

void BridgeAppModelSettingsConnectionCoordinator::refreshVoiceKeyCompatibilityWarning() {
  model_.refreshVoiceKeyCompatibilityWarning();
}

}  // namespace kestrune
