// The coordinator's members that belong to its Chromecast remote, each forwarding to it.

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"

namespace kestrune {

ChromecastFeatureIntegration& BridgeAppModel::chromecastFeature() {
  return assembly_->roles().chromecastRemote.feature();
}

std::optional<bool> BridgeAppModel::chromecastHIDIsPresent() const {
  return assembly_->roles().chromecastRemote.hidPresent();
}

void BridgeAppModel::reconnectChromecast() {
  assembly_->roles().chromecastRemote.reconnect();
}

void BridgeAppModel::setK4HCIEnabled(bool enabled) {
  assembly_->roles().chromecastRemote.setK4HCIEnabled(enabled);
}

bool BridgeAppModel::canUseK4HCI() const {
  return assembly_->roles().chromecastRemote.canUseK4HCI();
}

void BridgeAppModel::authorizeK4HCI(const std::optional<HIDPermissionSnapshot>& permissions) {
  assembly_->roles().chromecastRemote.authorizeK4HCI(permissions);
}

void BridgeAppModel::syncChromecastRuntimeState() {
  assembly_->roles().chromecastRemote.syncRuntimeState();
}

}  // namespace kestrune
