#pragma once

// The phone remote's server. This build has no phone listener: starting it reports that no
// phone is connected and no invitation exists; stopping it reports a button reset and the
// stopped state. Owned by the coordinator, which fills the slots before it starts anything and
// starts and stops it through the nearby remote lifecycle. The caller's thread: every operation
// calls its slots synchronously, in order, on the thread that called it; an empty slot is
// skipped. The logger may be called from any thread.

#include <string_view>

#include "Foundation/Log.h"
#include "LumaroMacRemoteCore/RemoteEndpointSlots.h"

namespace lumaro_mac_remote_core {

class PhoneRemoteServer final {
 public:
  explicit PhoneRemoteServer(lumaro::LineLogger logger);
  PhoneRemoteServer(const PhoneRemoteServer&) = delete;
  PhoneRemoteServer& operator=(const PhoneRemoteServer&) = delete;

  ApprovalRequestSlot onApprovalRequested;
  std::function<void()> onApprovalCancelled;
  IdentityTrustSlot isIdentityTrusted;
  CommandSlot onCommand;
  ButtonEventSlot onButtonEvent;
  std::function<void()> onButtonEventsReset;
  VoiceStartSlot onVoiceStart;
  VoiceStartResultSlot onVoiceStartResult;
  std::function<void()> onVoiceStop;
  AudioSlot onAudio;
  ConnectionStateSlot onConnectionStateChange;
  InvitationSlot onInvitationChange;

  // Logs "PHONE REMOTE unavailable_public_build", then reports no connection and no invitation.
  void start();
  // Reports a button reset, no connection and no invitation, in that order; logs nothing.
  void stop();
  // Accepted and ignored: no phone shows them.
  void updateButtonTitles(const ButtonTitles& titles);
  void notifyVoiceEnded(std::string_view detail);

 private:
  lumaro::LineLogger logger_;
};

}  // namespace lumaro_mac_remote_core
