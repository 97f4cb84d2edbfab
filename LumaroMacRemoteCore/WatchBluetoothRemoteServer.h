#pragma once

// The watch remote's Bluetooth LE server. This build has no watch peripheral: starting it
// reports that no watch is connected; stopping it reports a button reset and the stopped state.
// Owned by the coordinator, which starts and stops it through the nearby remote lifecycle. The
// caller's thread: every operation tells its listener synchronously, in order, on the thread
// that called it.

#include <string_view>

#include "LumaroMacRemoteCore/RemoteEndpointListeners.h"

namespace lumaro_mac_remote_core {

class WatchBluetoothRemoteServer final {
 public:
  // The listener outlives the server.
  explicit WatchBluetoothRemoteServer(NearbyRemoteListener& listener) : listener_(listener) {}
  WatchBluetoothRemoteServer(const WatchBluetoothRemoteServer&) = delete;
  WatchBluetoothRemoteServer& operator=(const WatchBluetoothRemoteServer&) = delete;

  // Logs "WATCH BLE unavailable_public_build", then reports no connection.
  void start();
  // Reports a button reset, then no connection; logs nothing.
  void stop();
  // Accepted and ignored: no watch shows them.
  void updateButtonTitles(const ButtonTitles& titles);
  void notifyVoiceEnded(std::string_view detail);

 private:
  NearbyRemoteListener& listener_;
};

}  // namespace lumaro_mac_remote_core
