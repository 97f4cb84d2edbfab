#pragma once

// The tail of the latest Bluetooth voice audio, kept for the stop log of a Bluetooth voice
// session: the newest 300 ms of samples from any remote, across sessions, and when the latest
// batch arrived. Never cleared; the snapshot's age tells how old the audio is. Plain value; main
// queue only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Time.h"

namespace kestrune {

// The tail's counts and levels, and those of its final window (its last 100 ms), as the stop's
// "ATVV STREAM tail" line writes them.
struct BluetoothVoiceTailSnapshot {
  std::int64_t tailSampleCount = 0;
  std::int64_t tailMilliseconds = 0;
  std::int64_t tailNonZeroSampleCount = 0;
  std::int64_t tailPeak = 0;
  std::int64_t tailRMS = 0;
  std::int64_t finalWindowSampleCount = 0;
  std::int64_t finalWindowMilliseconds = 0;
  std::int64_t finalWindowNonZeroSampleCount = 0;
  std::int64_t finalWindowPeak = 0;
  std::int64_t finalWindowRMS = 0;
  // From the latest batch to the snapshot, rounded half away from zero, never below 0; 0 when
  // no batch ever arrived.
  std::int64_t lastAudioAgeMilliseconds = 0;
  bool lastAudioMissing = true;

  // "tail_samples=… tail_ms=… … final_window_rms=… last_audio_age_ms=…", the age written
  // "none" when no batch ever arrived.
  std::string logFields() const;

  friend bool operator==(const BluetoothVoiceTailSnapshot&,
                         const BluetoothVoiceTailSnapshot&) = default;
};

struct BluetoothVoiceTailDiagnostics {
  static constexpr std::size_t kMaximumRecentSamples = 4800;  // 300 ms at 16 kHz
  static constexpr std::size_t kFinalWindowSamples = 1600;    // 100 ms at 16 kHz

  // The latest samples, oldest first; at most kMaximumRecentSamples.
  std::vector<std::int16_t> recentSamples;
  // When the latest non-empty batch arrived.
  std::optional<lumaro::MonotonicTime> lastAudioUptime;

  // An empty batch changes nothing.
  void append(std::span<const std::int16_t> samples, lumaro::MonotonicTime uptime);
  BluetoothVoiceTailSnapshot snapshot(lumaro::MonotonicTime uptime) const;

  friend bool operator==(const BluetoothVoiceTailDiagnostics&,
                         const BluetoothVoiceTailDiagnostics&) = default;
};

}  // namespace kestrune
