#include "LumaroMacRemoteCore/WebRemoteRelayClient.h"

namespace lumaro_mac_remote_core {

void WebRemoteRelayClient::start(const WebRemoteSessionAuthorization&, std::string_view,
                                 const std::optional<std::string>&, const ButtonTitles&) {
  listener_.stateChanged(WebRemoteSessionState{WebRemoteSessionState::Unavailable{}});
}

void WebRemoteRelayClient::stop() {
  listener_.buttonEventsReset();
  listener_.stateChanged(WebRemoteSessionState{WebRemoteSessionState::Disabled{}});
}

void WebRemoteRelayClient::updateButtonTitles(const ButtonTitles&) {}

void WebRemoteRelayClient::notifyVoiceEnded(std::string_view) {}

}  // namespace lumaro_mac_remote_core
