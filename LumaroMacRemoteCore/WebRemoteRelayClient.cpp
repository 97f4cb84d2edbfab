#include "LumaroMacRemoteCore/WebRemoteRelayClient.h"

namespace lumaro_mac_remote_core {

void WebRemoteRelayClient::start(const WebRemoteSessionAuthorization&, std::string_view,
                                 const std::optional<std::string>&, const ButtonTitles&) {
  if (onStateChange) {
    onStateChange(WebRemoteSessionState{WebRemoteSessionState::Unavailable{}});
  }
}

void WebRemoteRelayClient::stop() {
  if (onButtonEventsReset) {
    onButtonEventsReset();
  }
  if (onStateChange) {
    onStateChange(WebRemoteSessionState{WebRemoteSessionState::Disabled{}});
  }
}

void WebRemoteRelayClient::updateButtonTitles(const ButtonTitles&) {}

void WebRemoteRelayClient::notifyVoiceEnded(std::string_view) {}

}  // namespace lumaro_mac_remote_core
