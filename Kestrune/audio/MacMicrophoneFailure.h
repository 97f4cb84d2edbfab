#pragma once

// Why the Mac microphone could not start or stopped capturing: the failure vocabulary shared by
// the capture, its session controller and the coordinator. Stored and logged by raw value; a
// text that names no case reads as no failure. Plain values; any thread.

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

// Declaration order is the error code the failure carries as an error (inputUnavailable: 4).
enum class MacMicrophoneFailure {
  busy,
  permission,
  accessibility,
  inputMonitoring,
  inputUnavailable,
  outputUnavailable,
  targetUnavailable,
  capture,
  noAudio,
  interrupted,
  timedOut,
};

// The domain a failure is reported under as an error.
inline constexpr std::string_view kMacMicrophoneFailureErrorDomain =
    "Kestrune.MacMicrophoneFailure";

// The failure's error code: its position in the declaration.
constexpr long long errorCode(MacMicrophoneFailure failure) {
  return static_cast<long long>(failure);
}

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::MacMicrophoneFailure> {
  using K = kestrune::MacMicrophoneFailure;
  static constexpr std::array entries{
      std::pair{K::busy, std::string_view("busy")},
      std::pair{K::permission, std::string_view("permission")},
      std::pair{K::accessibility, std::string_view("accessibility")},
      std::pair{K::inputMonitoring, std::string_view("input_monitoring")},
      std::pair{K::inputUnavailable, std::string_view("input_unavailable")},
      std::pair{K::outputUnavailable, std::string_view("output_unavailable")},
      std::pair{K::targetUnavailable, std::string_view("target_unavailable")},
      std::pair{K::capture, std::string_view("capture")},
      std::pair{K::noAudio, std::string_view("no_audio")},
      std::pair{K::interrupted, std::string_view("interrupted")},
      std::pair{K::timedOut, std::string_view("timed_out")},
  };
};
