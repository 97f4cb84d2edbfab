#pragma once

// The coordinator's Siri Remote voice state: the devices whose voice runs, its stop, and the
// start that waits for the output. Owned by the voice road; main queue only.

#include <set>

#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"

namespace kestrune {

struct SiriRemoteState {
  std::set<SiriRemoteDeviceIdentity> appleRemoteVoiceDevices;
  bool appleRemoteVoiceStopping = false;
  // A Siri Remote voice start waits for the output.
  bool pendingAppleRemoteVoiceStart = false;
};

}  // namespace kestrune
