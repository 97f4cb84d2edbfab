// The coordinator's members that belong to its Bluetooth remotes, each forwarding to them.

#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"

namespace kestrune {

void BridgeAppModel::refreshBluetoothDiscovery(bool manual) {
  assembly_->roles().bluetoothRemotes.refreshBluetoothDiscovery(manual);
}

void BridgeAppModel::toggleBluetoothDiscovery() {
  assembly_->roles().bluetoothRemotes.toggleBluetoothDiscovery();
}

bool BridgeAppModel::isBluetoothDiscoveryActive() const {
  return assembly_->roles().bluetoothRemotes.isBluetoothDiscoveryActive();
}

std::optional<LocalizedMessage> BridgeAppModel::bluetoothConnectionBlock() const {
  return assembly_->roles().bluetoothRemotes.bluetoothConnectionBlock();
}

void BridgeAppModel::reconnect() {
  assembly_->roles().bluetoothRemotes.reconnect();
}

void BridgeAppModel::connectRemoteProfile(const lumaro::Uuid& profileID) {
  assembly_->roles().bluetoothRemotes.connectRemoteProfile(profileID);
}

bool BridgeAppModel::canConnectRemoteProfile(const lumaro::Uuid& profileID) const {
  return assembly_->roles().bluetoothRemotes.canConnectRemoteProfile(profileID);
}

bool BridgeAppModel::siriRemoteActivationNeeded() const {
  return assembly_->roles().bluetoothRemotes.siriRemoteActivationNeeded();
}

void BridgeAppModel::activateSiriRemoteFromCard() {
  assembly_->roles().bluetoothRemotes.activateSiriRemoteFromCard();
}

void BridgeAppModel::openBluetoothPrivacySettings() {
  assembly_->roles().bluetoothRemotes.openBluetoothPrivacySettings();
}

std::string BridgeAppModel::connectionStatusText(const LocalizationStore& localization) const {
  return assembly_->roles().bluetoothRemotes.connectionStatusText(localization);
}

int BridgeAppModel::readyBluetoothBridgeCount() const {
  return assembly_->roles().bluetoothRemotes.readyBluetoothBridgeCount();
}

XiaomiBluetoothBridge* BridgeAppModel::selectedBluetoothBridge() const {
  return assembly_->roles().bluetoothRemotes.selectedBluetoothBridge();
}

void BridgeAppModel::connectBluetoothIdentifier(const lumaro::Uuid& identifier, bool manual) {
  assembly_->roles().bluetoothRemotes.connectBluetoothIdentifier(identifier, manual);
}

void BridgeAppModel::cancelRemoteConnection(const lumaro::Uuid& profileID) {
  assembly_->roles().bluetoothRemotes.cancelRemoteConnection(profileID);
}

void BridgeAppModel::startBluetoothDiscoveryIfNeeded(bool manual) {
  assembly_->roles().bluetoothRemotes.startBluetoothDiscoveryIfNeeded(manual);
}

void BridgeAppModel::refreshBluetoothPresentation() {
  assembly_->roles().bluetoothRemotes.refreshBluetoothPresentation();
}

void BridgeAppModel::applyDefaultMappingRemoteAfterConnectionChange() {
  assembly_->roles().bluetoothRemotes.applyDefaultMappingRemoteAfterConnectionChange();
}

RemoteDeviceCardStatus BridgeAppModel::remoteCardStatus(const RemoteDeviceProfile& profile,
                                                        bool history) {
  return assembly_->roles().bluetoothRemotes.remoteCardStatus(profile, history);
}

std::optional<RemoteDeviceCardStatusDisplay> BridgeAppModel::remoteCardStatusDisplayOverride(
    const lumaro::Uuid& profileID) const {
  return assembly_->roles().bluetoothRemotes.remoteCardStatusDisplayOverride(profileID);
}

void BridgeAppModel::openRemoteBluetoothSettings() {
  assembly_->roles().bluetoothRemotes.openRemoteBluetoothSettings();
}

SiriRemoteComponentDiagnosticState BridgeAppModel::siriRemoteComponentDiagnosticState() const {
  return assembly_->roles().bluetoothRemotes.siriRemoteComponentDiagnosticState();
}

void BridgeAppModel::logSiriRemoteComponentState(std::string_view trigger, bool force) {
  assembly_->roles().bluetoothRemotes.logSiriRemoteComponentState(trigger, force);
}

void BridgeAppModel::installSiriRemoteComponent(std::string_view source) {
  assembly_->roles().bluetoothRemotes.installSiriRemoteComponent(source);
}

BluetoothConnectionDiagnostic BridgeAppModel::publicBluetoothConnectionState(
    const BluetoothBridgeState& state) {
  return BluetoothRemotes::publicBluetoothConnectionState(state);
}

void BridgeAppModel::noteManualRemoteProfileSelection() {
  assembly_->roles().bluetoothRemotes.noteManualRemoteProfileSelection();
}

void BridgeAppModel::noteMappingPageVisibility(bool visible) {
  assembly_->roles().bluetoothRemotes.noteMappingPageVisibility(visible);
}

void BridgeAppModel::noteMappingPageEntered() {
  assembly_->roles().bluetoothRemotes.noteMappingPageEntered();
}

std::optional<std::string> BridgeAppModel::systemDeviceName(
    const RemoteDeviceProfile& profile) const {
  return assembly_->roles().bluetoothRemotes.systemDeviceName(profile);
}

void BridgeAppModel::refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason reason) {
  assembly_->roles().bluetoothRemotes.refreshRemoteDeviceNames(reason);
}

void BridgeAppModel::openPrivacyPane(std::string_view anchor) {
  assembly_->roles().bluetoothRemotes.openPrivacyPane(anchor);
}

void BridgeAppModel::openDoubaoDriverInstructions(const LocalizationStore& texts) {
  assembly_->roles().bluetoothRemotes.openDoubaoDriverInstructions(texts);
}

void BridgeAppModel::selectRemoteProfile(const lumaro::Uuid& profileID) {
  assembly_->roles().bluetoothRemotes.selectRemoteProfile(profileID);
}

std::optional<bool> BridgeAppModel::screenshotSiriComponentInstalled() const {
  return assembly_->roles().bluetoothRemotes.screenshotSiriComponentInstalled();
}

XiaomiBluetoothBridge* BridgeAppModel::discoveryBluetoothBridge() const {
  return assembly_->roles().bluetoothRemotes.discoveryBluetoothBridge();
}

}  // namespace kestrune
