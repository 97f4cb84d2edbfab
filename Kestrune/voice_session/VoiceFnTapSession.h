#pragma once

// The plain values of the voice-key tap session: its failures, its timing, its phases and the
// voice held for the next stream. Plain values; any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"

namespace kestrune {

// Logged by raw value; the coordinator falls back to the hardware voice key on either.
enum class VoiceFnTapFailure {
  startTapFailed,
  stopTapFailed,
};

// The session's timing; the coordinator uses these values.
struct VoiceFnTapTiming {
  double startDelay = 0.15;   // between an immediately ready destination and the start tap
  double tapDuration = 0.12;  // between key down and key up of one tap
  std::size_t maximumPreRollSampleCount = 80000;  // 5 s of 16 kHz mono, per buffer
};

// Every phase but idle carries the generation of its session.
struct VoiceFnTapPhase {
  struct Idle {
    friend bool operator==(const Idle&, const Idle&) = default;
  };
  struct Starting {
    std::uint64_t generation;
    friend bool operator==(const Starting&, const Starting&) = default;
  };
  struct Active {
    std::uint64_t generation;
    friend bool operator==(const Active&, const Active&) = default;
  };
  struct Draining {
    std::uint64_t generation;
    friend bool operator==(const Draining&, const Draining&) = default;
  };
  struct Stopping {
    std::uint64_t generation;
    friend bool operator==(const Stopping&, const Stopping&) = default;
  };

  std::variant<Idle, Starting, Active, Draining, Stopping> value;

  template <class Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  friend bool operator==(const VoiceFnTapPhase&, const VoiceFnTapPhase&) = default;
};

// The next stream, begun while the current one drains or stops.
struct VoiceFnTapPendingVoice {
  std::vector<std::int16_t> samples;
  bool ended = false;  // the remote already stopped that stream
  friend bool operator==(const VoiceFnTapPendingVoice&, const VoiceFnTapPendingVoice&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VoiceFnTapFailure> {
  using F = kestrune::VoiceFnTapFailure;
  static constexpr std::array entries{
      std::pair{F::startTapFailed, std::string_view("start_tap_failed")},
      std::pair{F::stopTapFailed, std::string_view("stop_tap_failed")},
  };
};
