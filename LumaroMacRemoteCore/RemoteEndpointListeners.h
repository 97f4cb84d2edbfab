#pragma once

// What the companion endpoints tell the application and ask of it: one listener each, given to
// the endpoint when it is made and outliving it. An endpoint calls its listener synchronously,
// in order, on the thread that drives it; a call whose arguments end in a completion is answered
// exactly once by the listener, at once or later.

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
using VoiceStartResultCompletion = std::function<void(RemoteVoiceStartResult)>;

// Button raw value to the title the remote shows for it.
using ButtonTitles = std::map<std::string, std::string>;

// What every companion endpoint reports: the buttons and the voice of its device, and the end of
// an approval the device asked for.
class CompanionRemoteListener {
 public:
  // The device gave up asking to be allowed.
  virtual void approvalCancelled() = 0;
  // A button's command; the completion answers whether it was carried out.
  virtual void command(RemoteButton button, BoolCompletion completion) = 0;
  // A button's press or release; the completion answers whether it was handled.
  virtual void buttonEvent(RemoteButton button, RemoteButtonPhase phase,
                           BoolCompletion completion) = 0;
  // Every button the device held counts as released.
  virtual void buttonEventsReset() = 0;
  virtual void voiceStopped() = 0;
  // A batch of 16 kHz mono 16-bit voice samples.
  virtual void audioReceived(std::vector<std::int16_t> samples) = 0;

 protected:
  ~CompanionRemoteListener() = default;
};

// The listener of a nearby (watch or phone) server.
class NearbyRemoteListener : public CompanionRemoteListener {
 public:
  // Whether a device that presents this identity is trusted without asking; answers at once.
  virtual bool isIdentityTrusted(const std::string& identityFingerprint) = 0;
  // A device asks to be allowed; the completion answers true when the user allows it.
  virtual void approvalRequested(const std::string& deviceName, const std::string& pairingCode,
                                 const std::optional<std::string>& identityFingerprint,
                                 BoolCompletion completion) = 0;
  // The device asks to start its voice.
  virtual void voiceStartRequested(VoiceStartResultCompletion completion) = 0;
  virtual void connectionStateChanged(bool connected) = 0;

 protected:
  ~NearbyRemoteListener() = default;
};

// The phone server's listener: a nearby server's, and the invitation a phone finds it by.
class PhoneRemoteListener : public NearbyRemoteListener {
 public:
  virtual void invitationChanged(const std::optional<PhoneRemoteInvitation>& invitation) = 0;

 protected:
  ~PhoneRemoteListener() = default;
};

// The web relay client's listener. Its approval request carries no identity, and its voice start
// needs to know only whether the voice started.
class WebRemoteRelayListener : public CompanionRemoteListener {
 public:
  virtual void stateChanged(const WebRemoteSessionState& state) = 0;
  virtual void approvalRequested(const std::string& deviceName, const std::string& pairingCode,
                                 BoolCompletion completion) = 0;
  virtual void voiceStartRequested(BoolCompletion completion) = 0;

 protected:
  ~WebRemoteRelayListener() = default;
};

}  // namespace lumaro_mac_remote_core
