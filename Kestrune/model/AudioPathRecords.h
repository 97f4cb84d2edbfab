#pragma once

// The coordinator's records of the audio path: the system default input it moved away from the
// virtual device, the hardware events folded into the next recovery attempt, and the retries of
// the current recovery series. Plain values; main queue only.

#include <cstdint>
#include <string>
#include <vector>

namespace lumaro::platform {
enum class AudioHardwareProperty : std::uint32_t;
}  // namespace lumaro::platform

namespace kestrune {

// The names of the hardware properties a listener was told of, joined by ",": "default_input",
// "default_output", "default_system_output", "devices", else "selector_" and the selector in
// decimal; "none" for none.
std::string audioHardwarePropertyNames(
    const std::vector<lumaro::platform::AudioHardwareProperty>& changed);

// Set while the application keeps the system default input on a fallback device.
struct ManagedDefaultInputTransition {
  // The virtual device that was the default input.
  std::string virtualUID;
  // The input the application put in its place.
  std::string fallbackUID;

  friend bool operator==(const ManagedDefaultInputTransition&,
                         const ManagedDefaultInputTransition&) = default;
};

struct AudioRecoveryCoalescingState {
  // Events folded into the next attempt.
  std::int64_t pendingEventCount = 0;
  bool includesHardwareChange = false;

  friend bool operator==(const AudioRecoveryCoalescingState&,
                         const AudioRecoveryCoalescingState&) = default;
};

struct AudioRecoveryBackoffState {
  // Retries scheduled since the last success or reset.
  std::int64_t retryCount = 0;

  friend bool operator==(const AudioRecoveryBackoffState&,
                         const AudioRecoveryBackoffState&) = default;
};

}  // namespace kestrune
