#include "Kestrune/audio/MacMicrophoneSessionState.h"

namespace kestrune {

std::string MacMicrophoneSessionState::statusKey() const {
  if (phase_ == Phase::failed) {
    return "audio.mac_microphone.error." + std::string(lumaro::toRaw(failure_));
  }
  return "audio.mac_microphone." + std::string(lumaro::toRaw(phase_));
}

}  // namespace kestrune
