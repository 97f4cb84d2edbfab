// The coordinator's members that belong to its Chromecast remote, each forwarding to it.

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"

namespace kestrune {

ChromecastFeatureIntegration& BridgeAppModel::chromecastFeature() {
  return chromecastRemote_->feature();
}

std::optional<bool> BridgeAppModel::chromecastHIDIsPresent() const {
  return chromecastRemote_->hidPresent();
}

void BridgeAppModel::reconnectChromecast() {
  chromecastRemote_->reconnect();
}

void BridgeAppModel::setK4HCIEnabled(bool enabled) {
  chromecastRemote_->setK4HCIEnabled(enabled);
}

bool BridgeAppModel::canUseK4HCI() const {
  return chromecastRemote_->canUseK4HCI();
}

void BridgeAppModel::authorizeK4HCI(const std::optional<HIDPermissionSnapshot>& permissions) {
  chromecastRemote_->authorizeK4HCI(permissions);
}

void BridgeAppModel::syncChromecastRuntimeState() {
  chromecastRemote_->syncRuntimeState();
}

}  // namespace kestrune
