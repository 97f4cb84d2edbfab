#pragma once

// The coordinator's Siri Remote voice state: the devices whose voice runs, its stop, and the
// audio and start that wait for the output. Owned by the voice road; main queue only.

#include <cstddef>
#include <set>

#include "Kestrune/model/CommandVoiceActivationAudioBuffer.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"

namespace kestrune {

struct SiriRemoteState {
  static constexpr std::size_t kPendingVoiceSamples = 32000;

  std::set<SiriRemoteDeviceIdentity> appleRemoteVoiceDevices;
  bool appleRemoteVoiceStopping = false;
  // Siri Remote audio that arrives before its voice start completes.
  CommandVoiceActivationAudioBuffer pendingAppleRemoteVoiceAudio{kPendingVoiceSamples};
  // A Siri Remote voice start waits for the output.
  bool pendingAppleRemoteVoiceStart = false;
};

}  // namespace kestrune
