#include "Kestrune/audio/MacMicrophoneSessionState.h"

namespace kestrune {

std::string MacMicrophoneSessionState::statusKey() const {
  if (phase_ == Phase::failed) {
    return "audio.mac_microphone.error." + std::string(lumaro::toRaw(failure_));
  }
  return "audio.mac_microphone." + std::string(lumaro::toRaw(phase_));
}

bool isMacMicrophoneSessionRunning(const MacMicrophoneSessionState& state) {
  using Phase = MacMicrophoneSessionState::Phase;
  return state.phase() == Phase::preparing || state.phase() == Phase::recording ||
         state.phase() == Phase::stopping;
}

}  // namespace kestrune
