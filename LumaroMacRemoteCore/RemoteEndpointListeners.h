#pragma once

// The shapes of the callback slots that the companion endpoints share. A slot whose arguments end
// in a completion is answered exactly once by whoever fills it.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LumaroMacRemoteCore/PhoneRemoteInvitation.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"

namespace lumaro_mac_remote_core {

using BoolCompletion = std::function<void(bool)>;

// A device asks to be allowed; the completion answers true when the user allows it.
using ApprovalRequestSlot = std::function<void(
    const std::string& deviceName, const std::string& pairingCode,
    const std::optional<std::string>& identityFingerprint, BoolCompletion completion)>;
// The web remote's approval request, which carries no identity.
using WebApprovalRequestSlot = std::function<void(
    const std::string& deviceName, const std::string& pairingCode, BoolCompletion completion)>;
using IdentityTrustSlot = std::function<bool(const std::string& identityFingerprint)>;
using CommandSlot = std::function<void(RemoteButton button, BoolCompletion completion)>;
using ButtonEventSlot =
    std::function<void(RemoteButton button, RemoteButtonPhase phase, BoolCompletion completion)>;
using VoiceStartSlot = std::function<void(BoolCompletion completion)>;
using VoiceStartResultSlot =
    std::function<void(std::function<void(RemoteVoiceStartResult)> completion)>;
// A batch of 16 kHz mono 16-bit voice samples.
using AudioSlot = std::function<void(std::vector<std::int16_t> samples)>;
using ConnectionStateSlot = std::function<void(bool connected)>;
using InvitationSlot = std::function<void(const std::optional<PhoneRemoteInvitation>& invitation)>;
using SessionStateSlot = std::function<void(const WebRemoteSessionState& state)>;

// Button raw value to the title the remote shows for it.
using ButtonTitles = std::map<std::string, std::string>;

}  // namespace lumaro_mac_remote_core
