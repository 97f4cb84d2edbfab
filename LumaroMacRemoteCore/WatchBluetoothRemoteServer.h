#pragma once

// The watch remote's Bluetooth LE server. This build has no watch peripheral: starting it
// reports that no watch is connected; stopping it reports a button reset and the stopped state.
// Owned by the coordinator, which fills the slots before it starts anything and starts and stops
// it through the nearby remote lifecycle. The caller's thread: every operation calls its slots
// synchronously, in order, on the thread that called it; an empty slot is skipped. The logger
// may be called from any thread.

#include <string_view>

#include "Foundation/Log.h"
#include "LumaroMacRemoteCore/RemoteEndpointSlots.h"

namespace lumaro_mac_remote_core {

class WatchBluetoothRemoteServer final {
 public:
  explicit WatchBluetoothRemoteServer(lumaro::LineLogger logger);
  WatchBluetoothRemoteServer(const WatchBluetoothRemoteServer&) = delete;
  WatchBluetoothRemoteServer& operator=(const WatchBluetoothRemoteServer&) = delete;

  ApprovalRequestSlot onApprovalRequested;
  std::function<void()> onApprovalCancelled;
  IdentityTrustSlot isIdentityTrusted;
  CommandSlot onCommand;
  ButtonEventSlot onButtonEvent;
  std::function<void()> onButtonEventsReset;
  // Declared for the watch's voice start, which the coordinator answers through
  // onVoiceStartResult instead; it leaves this one empty.
  VoiceStartSlot onVoiceStart;
  VoiceStartResultSlot onVoiceStartResult;
  std::function<void()> onVoiceStop;
  AudioSlot onAudio;
  ConnectionStateSlot onConnectionStateChange;

  // Logs "WATCH BLE unavailable_public_build", then reports no connection.
  void start();
  // Reports a button reset, then no connection; logs nothing.
  void stop();
  // Accepted and ignored: no watch shows them.
  void updateButtonTitles(const ButtonTitles& titles);
  void notifyVoiceEnded(std::string_view detail);

 private:
  lumaro::LineLogger logger_;
};

}  // namespace lumaro_mac_remote_core
