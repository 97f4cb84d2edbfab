#pragma once

// Whether the input-source session a voice key opened is kept when the input-source monitor
// stops: only a modifier voice key, held or still waiting to go down, keeps it; the Fn key
// never does. Pure; any thread.

#include <optional>

#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

struct VoiceKeySessionPreservationPolicy {
  static bool shouldPreserveInputSourceSession(bool latchHeld, std::optional<VoiceKeyMode> heldMode,
                                               std::optional<VoiceKeyMode> pendingMode) {
    const auto isModifier = [](std::optional<VoiceKeyMode> mode) {
      return mode && *mode != VoiceKeyMode::function;
    };
    return (latchHeld && isModifier(heldMode)) || isModifier(pendingMode);
  }
};

}  // namespace kestrune
