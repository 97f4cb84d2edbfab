// The coordinator's members that belong to its Bluetooth remotes, each forwarding to them.

#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"

namespace kestrune {

void BridgeAppModel::refreshBluetoothDiscovery(bool manual) {
  bluetoothRemotes_->refreshBluetoothDiscovery(manual);
}

void BridgeAppModel::toggleBluetoothDiscovery() {
  bluetoothRemotes_->toggleBluetoothDiscovery();
}

bool BridgeAppModel::isBluetoothDiscoveryActive() const {
  return bluetoothRemotes_->isBluetoothDiscoveryActive();
}

std::optional<LocalizedMessage> BridgeAppModel::bluetoothConnectionBlock() const {
  return bluetoothRemotes_->bluetoothConnectionBlock();
}

void BridgeAppModel::reconnect() {
  bluetoothRemotes_->reconnect();
}

void BridgeAppModel::connectRemoteProfile(const lumaro::Uuid& profileID) {
  bluetoothRemotes_->connectRemoteProfile(profileID);
}

bool BridgeAppModel::canConnectRemoteProfile(const lumaro::Uuid& profileID) const {
  return bluetoothRemotes_->canConnectRemoteProfile(profileID);
}

bool BridgeAppModel::siriRemoteActivationNeeded() const {
  return bluetoothRemotes_->siriRemoteActivationNeeded();
}

void BridgeAppModel::activateSiriRemoteFromCard() {
  bluetoothRemotes_->activateSiriRemoteFromCard();
}

void BridgeAppModel::openBluetoothPrivacySettings() {
  bluetoothRemotes_->openBluetoothPrivacySettings();
}

std::string BridgeAppModel::connectionStatusText(const LocalizationStore& localization) const {
  return bluetoothRemotes_->connectionStatusText(localization);
}

int BridgeAppModel::readyBluetoothBridgeCount() const {
  return bluetoothRemotes_->readyBluetoothBridgeCount();
}

XiaomiBluetoothBridge* BridgeAppModel::selectedBluetoothBridge() const {
  return bluetoothRemotes_->selectedBluetoothBridge();
}

void BridgeAppModel::connectBluetoothIdentifier(const lumaro::Uuid& identifier, bool manual) {
  bluetoothRemotes_->connectBluetoothIdentifier(identifier, manual);
}

void BridgeAppModel::cancelRemoteConnection(const lumaro::Uuid& profileID) {
  bluetoothRemotes_->cancelRemoteConnection(profileID);
}

void BridgeAppModel::startBluetoothDiscoveryIfNeeded(bool manual) {
  bluetoothRemotes_->startBluetoothDiscoveryIfNeeded(manual);
}

void BridgeAppModel::refreshBluetoothPresentation() {
  bluetoothRemotes_->refreshBluetoothPresentation();
}

void BridgeAppModel::applyDefaultMappingRemoteAfterConnectionChange() {
  bluetoothRemotes_->applyDefaultMappingRemoteAfterConnectionChange();
}

RemoteDeviceCardStatus BridgeAppModel::remoteCardStatus(const RemoteDeviceProfile& profile,
                                                        bool history) {
  return bluetoothRemotes_->remoteCardStatus(profile, history);
}

std::optional<RemoteDeviceCardStatusDisplay> BridgeAppModel::remoteCardStatusDisplayOverride(
    const lumaro::Uuid& profileID) const {
  return bluetoothRemotes_->remoteCardStatusDisplayOverride(profileID);
}

void BridgeAppModel::openRemoteBluetoothSettings() {
  bluetoothRemotes_->openRemoteBluetoothSettings();
}

SiriRemoteComponentDiagnosticState BridgeAppModel::siriRemoteComponentDiagnosticState() const {
  return bluetoothRemotes_->siriRemoteComponentDiagnosticState();
}

void BridgeAppModel::logSiriRemoteComponentState(std::string_view trigger, bool force) {
  bluetoothRemotes_->logSiriRemoteComponentState(trigger, force);
}

void BridgeAppModel::installSiriRemoteComponent(std::string_view source) {
  bluetoothRemotes_->installSiriRemoteComponent(source);
}

BluetoothConnectionDiagnostic BridgeAppModel::publicBluetoothConnectionState(
    const BluetoothBridgeState& state) {
  return BluetoothRemotes::publicBluetoothConnectionState(state);
}

void BridgeAppModel::noteManualRemoteProfileSelection() {
  bluetoothRemotes_->noteManualRemoteProfileSelection();
}

void BridgeAppModel::noteMappingPageVisibility(bool visible) {
  bluetoothRemotes_->noteMappingPageVisibility(visible);
}

void BridgeAppModel::noteMappingPageEntered() {
  bluetoothRemotes_->noteMappingPageEntered();
}

std::optional<std::string> BridgeAppModel::systemDeviceName(
    const RemoteDeviceProfile& profile) const {
  return bluetoothRemotes_->systemDeviceName(profile);
}

void BridgeAppModel::refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason reason) {
  bluetoothRemotes_->refreshRemoteDeviceNames(reason);
}

void BridgeAppModel::openPrivacyPane(std::string_view anchor) {
  bluetoothRemotes_->openPrivacyPane(anchor);
}

void BridgeAppModel::openDoubaoDriverInstructions(const LocalizationStore& texts) {
  bluetoothRemotes_->openDoubaoDriverInstructions(texts);
}

void BridgeAppModel::selectRemoteProfile(const lumaro::Uuid& profileID) {
  bluetoothRemotes_->selectRemoteProfile(profileID);
}

std::optional<bool> BridgeAppModel::screenshotSiriComponentInstalled() const {
  return bluetoothRemotes_->screenshotSiriComponentInstalled();
}

XiaomiBluetoothBridge* BridgeAppModel::discoveryBluetoothBridge() const {
  return bluetoothRemotes_->discoveryBluetoothBridge();
}

}  // namespace kestrune
