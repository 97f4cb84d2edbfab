#include "LumaroMacRemoteCore/WatchBluetoothRemoteServer.h"

#include <utility>

namespace lumaro_mac_remote_core {

WatchBluetoothRemoteServer::WatchBluetoothRemoteServer(lumaro::LineLogger logger)
    : logger_(std::move(logger)) {}

void WatchBluetoothRemoteServer::start() {
  if (logger_) {
    logger_("WATCH BLE unavailable_public_build");
  }
  if (onConnectionStateChange) {
    onConnectionStateChange(false);
  }
}

void WatchBluetoothRemoteServer::stop() {
  if (onButtonEventsReset) {
    onButtonEventsReset();
  }
  if (onConnectionStateChange) {
    onConnectionStateChange(false);
  }
}

void WatchBluetoothRemoteServer::updateButtonTitles(const ButtonTitles&) {}

void WatchBluetoothRemoteServer::notifyVoiceEnded(std::string_view) {}

}  // namespace lumaro_mac_remote_core
