#pragma once

// The small terms the voice test's roles share: how its log lines print a flag, an unknown flag
// and a duration that may be missing, when a transcript counts as blank, and how long ago an
// uptime was. Pure functions; any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Platform/text/TextServices.h"

namespace kestrune::voice_test {

inline std::string_view flagText(bool value) {
  return value ? "true" : "false";
}

// "unknown" for an absent flag.
inline std::string_view flagText(std::optional<bool> value) {
  return value ? flagText(*value) : "unknown";
}

// "unavailable" for an absent duration.
inline std::string millisecondsText(std::optional<std::int64_t> milliseconds) {
  return milliseconds ? std::to_string(*milliseconds) : "unavailable";
}

// Nothing but whitespace and line breaks.
inline bool isBlank(std::string_view text) {
  return lumaro::platform::text::trimmingWhitespaceAndNewlines(text).empty();
}

// Whole milliseconds from `since` to `now`, truncated; 0 when `now` is earlier.
inline std::int64_t millisecondsBetween(lumaro::MonotonicTime since, lumaro::MonotonicTime now) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count();
  return elapsed > 0 ? elapsed : 0;
}

// The session's voice played to the end on the selected device.
inline bool isDelivered(const VoiceAudioDeliveryDiagnostic& delivery) {
  return VoiceAudioDeliveryPolicy::result(delivery) ==
         VoiceAudioDeliveryResult::deliveredToSelectedDevice;
}

}  // namespace kestrune::voice_test
