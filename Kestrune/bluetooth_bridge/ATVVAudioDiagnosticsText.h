#pragma once

// The numbers and texts the voice-stream diagnostics share between their recording and their
// summary. Used by ATVVAudioDiagnostics's own sources only.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"

namespace kestrune::atvv_diagnostics {

// Callback gaps are counted from these lengths on, in milliseconds.
inline constexpr std::array<std::int64_t, 4> kGapThresholds = {20, 50, 100, 250};

// Seconds as whole milliseconds, halves away from zero.
inline std::int64_t ms(double seconds) {
  return std::llround(seconds * 1000);
}

// The milliseconds from `from` to `to`. The two instants are taken to seconds of uptime and
// subtracted there, so each logged number is rounded from exactly the seconds it always was.
inline std::int64_t ms(lumaro::MonotonicTime from, lumaro::MonotonicTime to) {
  return ms(lumaro::uptimeSeconds(to) - lumaro::uptimeSeconds(from));
}

// The instant as milliseconds of uptime.
inline std::int64_t uptimeMilliseconds(lumaro::MonotonicTime time) {
  return ms(lumaro::uptimeSeconds(time));
}

inline std::string number(std::int64_t value) {
  return std::to_string(value);
}

// b − a in milliseconds, or "unknown" when either is missing.
inline std::string interval(const std::optional<lumaro::MonotonicTime>& a,
                            const std::optional<lumaro::MonotonicTime>& b) {
  return a && b ? number(ms(*a, *b)) : "unknown";
}

inline std::string oneDecimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// Decoded samples per millisecond over the span, as a percentage of a live 16 kHz stream.
inline double coveragePercent(std::int64_t samples, std::int64_t spanMilliseconds) {
  return spanMilliseconds >= 1
             ? (static_cast<double>(samples) / 16.0) / static_cast<double>(spanMilliseconds) * 100
             : 0.0;
}

// Appends the piece, after the separator unless the text is empty.
inline void append(std::string& text, std::string_view piece, char separator) {
  if (!text.empty()) {
    text += separator;
  }
  text += piece;
}

}  // namespace kestrune::atvv_diagnostics
