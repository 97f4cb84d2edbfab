#pragma once

// The phone remote's server. This build has no phone listener: starting it reports that no
// phone is connected and no invitation exists; stopping it reports a button reset and the
// stopped state. Owned by the coordinator, which starts and stops it through the nearby remote
// lifecycle. The caller's thread: every operation tells its listener synchronously, in order, on
// the thread that called it.

#include <string_view>

#include "LumaroMacRemoteCore/RemoteEndpointListeners.h"

namespace lumaro_mac_remote_core {

class PhoneRemoteServer final {
 public:
  // The listener outlives the server.
  explicit PhoneRemoteServer(PhoneRemoteListener& listener) : listener_(listener) {}
  PhoneRemoteServer(const PhoneRemoteServer&) = delete;
  PhoneRemoteServer& operator=(const PhoneRemoteServer&) = delete;

  // Logs "PHONE REMOTE unavailable_public_build", then reports no connection and no invitation.
  void start();
  // Reports a button reset, no connection and no invitation, in that order; logs nothing.
  void stop();
  // Accepted and ignored: no phone shows them.
  void updateButtonTitles(const ButtonTitles& titles);
  void notifyVoiceEnded(std::string_view detail);

 private:
  PhoneRemoteListener& listener_;
};

}  // namespace lumaro_mac_remote_core
