#pragma once

// The web remote's relay client. This build knows no relay: starting it reports the web remote
// unavailable; stopping it reports a button reset and the disabled state. Owned by the
// coordinator, which only ever stops it. The caller's thread: every operation tells its listener
// synchronously, in order, on the thread that called it.

#include <optional>
#include <string>
#include <string_view>

#include "LumaroMacRemoteCore/RemoteEndpointListeners.h"

namespace lumaro_mac_remote_core {

class WebRemoteRelayClient final {
 public:
  // The listener outlives the client.
  explicit WebRemoteRelayClient(WebRemoteRelayListener& listener) : listener_(listener) {}
  WebRemoteRelayClient(const WebRemoteRelayClient&) = delete;
  WebRemoteRelayClient& operator=(const WebRemoteRelayClient&) = delete;

  // Reports the state unavailable; the arguments are not used and nothing is logged.
  void start(const WebRemoteSessionAuthorization& authorization, std::string_view macName,
             const std::optional<std::string>& appVersion, const ButtonTitles& buttonTitles);
  // Reports a button reset, then the state disabled.
  void stop();
  // Accepted and ignored: no web page shows them.
  void updateButtonTitles(const ButtonTitles& titles);
  void notifyVoiceEnded(std::string_view detail);

 private:
  WebRemoteRelayListener& listener_;
};

}  // namespace lumaro_mac_remote_core
