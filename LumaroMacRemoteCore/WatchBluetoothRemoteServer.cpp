#include "LumaroMacRemoteCore/WatchBluetoothRemoteServer.h"

#include "Foundation/Log.h"

namespace lumaro_mac_remote_core {

void WatchBluetoothRemoteServer::start() {
  lumaro::writeLog("WATCH BLE unavailable_public_build");
  listener_.connectionStateChanged(false);
}

void WatchBluetoothRemoteServer::stop() {
  listener_.buttonEventsReset();
  listener_.connectionStateChanged(false);
}

void WatchBluetoothRemoteServer::updateButtonTitles(const ButtonTitles&) {}

void WatchBluetoothRemoteServer::notifyVoiceEnded(std::string_view) {}

}  // namespace lumaro_mac_remote_core
