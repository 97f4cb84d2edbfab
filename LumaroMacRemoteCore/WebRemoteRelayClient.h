#pragma once

// The web remote's relay client. This build knows no relay: starting it reports the web remote
// unavailable; stopping it reports a button reset and the disabled state. Owned by the
// coordinator, which fills the slots before it uses it and only ever stops it. The caller's
// thread: every operation calls its slots synchronously, in order, on the thread that called it;
// an empty slot is skipped.

#include <optional>
#include <string>
#include <string_view>

#include "LumaroMacRemoteCore/RemoteEndpointSlots.h"

namespace lumaro_mac_remote_core {

class WebRemoteRelayClient final {
 public:
  WebRemoteRelayClient() = default;
  WebRemoteRelayClient(const WebRemoteRelayClient&) = delete;
  WebRemoteRelayClient& operator=(const WebRemoteRelayClient&) = delete;

  SessionStateSlot onStateChange;
  WebApprovalRequestSlot onApprovalRequested;
  std::function<void()> onApprovalCancelled;
  CommandSlot onCommand;
  ButtonEventSlot onButtonEvent;
  std::function<void()> onButtonEventsReset;
  VoiceStartSlot onVoiceStart;
  std::function<void()> onVoiceStop;
  AudioSlot onAudio;

  // Reports the state unavailable; the arguments are not used and nothing is logged.
  void start(const WebRemoteSessionAuthorization& authorization, std::string_view macName,
             const std::optional<std::string>& appVersion, const ButtonTitles& buttonTitles);
  // Reports a button reset, then the state disabled.
  void stop();
  // Accepted and ignored: no web page shows them.
  void updateButtonTitles(const ButtonTitles& titles);
  void notifyVoiceEnded(std::string_view detail);
};

}  // namespace lumaro_mac_remote_core
