#include "Kestrune/model/BluetoothVoiceTailDiagnostics.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "LumaroMacRemoteCore/WatchBluetoothAudioSignalMetrics.h"

namespace kestrune {

namespace {

constexpr std::int64_t kTailSampleRate = 16000;

std::int64_t tailMillisecondsOf(std::int64_t sampleCount) {
  return sampleCount * 1000 / kTailSampleRate;
}

// Whole milliseconds from `from` to `to`, rounded half away from zero; 0 when `to` is not later.
std::int64_t tailAgeMilliseconds(lumaro::MonotonicTime from, lumaro::MonotonicTime to) {
  if (to <= from) {
    return 0;
  }
  // The difference of two signed instants always fits unsigned once `to` is the later one.
  const std::uint64_t nanoseconds = static_cast<std::uint64_t>(to.time_since_epoch().count()) -
                                    static_cast<std::uint64_t>(from.time_since_epoch().count());
  constexpr std::uint64_t kPerMillisecond = 1'000'000;
  const std::uint64_t whole = nanoseconds / kPerMillisecond;
  return static_cast<std::int64_t>(nanoseconds % kPerMillisecond >= kPerMillisecond / 2 ? whole + 1
                                                                                        : whole);
}

}  // namespace

std::string BluetoothVoiceTailSnapshot::logFields() const {
  std::string line;
  const auto field = [&line](const char* key, std::int64_t value) {
    line.append(line.empty() ? "" : " ").append(key).append(std::to_string(value));
  };
  field("tail_samples=", tailSampleCount);
  field("tail_ms=", tailMilliseconds);
  field("tail_nonzero=", tailNonZeroSampleCount);
  field("tail_peak=", tailPeak);
  field("tail_rms=", tailRMS);
  field("final_window_samples=", finalWindowSampleCount);
  field("final_window_ms=", finalWindowMilliseconds);
  field("final_window_nonzero=", finalWindowNonZeroSampleCount);
  field("final_window_peak=", finalWindowPeak);
  field("final_window_rms=", finalWindowRMS);
  if (lastAudioMissing) {
    line.append(" last_audio_age_ms=none");
  } else {
    field("last_audio_age_ms=", lastAudioAgeMilliseconds);
  }
  return line;
}

void BluetoothVoiceTailDiagnostics::append(std::span<const std::int16_t> samples,
                                           lumaro::MonotonicTime uptime) {
  if (samples.empty()) {
    return;
  }
  lastAudioUptime = uptime;
  if (samples.size() >= kMaximumRecentSamples) {
    recentSamples.assign(samples.end() - static_cast<std::ptrdiff_t>(kMaximumRecentSamples),
                         samples.end());
    return;
  }
  const std::size_t total = recentSamples.size() + samples.size();
  if (total > kMaximumRecentSamples) {
    recentSamples.erase(
        recentSamples.begin(),
        recentSamples.begin() + static_cast<std::ptrdiff_t>(total - kMaximumRecentSamples));
  }
  recentSamples.insert(recentSamples.end(), samples.begin(), samples.end());
}

BluetoothVoiceTailSnapshot BluetoothVoiceTailDiagnostics::snapshot(
    lumaro::MonotonicTime uptime) const {
  const std::span<const std::int16_t> tail(recentSamples);
  const std::span<const std::int16_t> finalWindow =
      tail.last(std::min(tail.size(), kFinalWindowSamples));
  lumaro_mac_remote_core::WatchBluetoothAudioSignalMetrics tailMetrics;
  tailMetrics.append(tail);
  lumaro_mac_remote_core::WatchBluetoothAudioSignalMetrics windowMetrics;
  windowMetrics.append(finalWindow);

  BluetoothVoiceTailSnapshot snapshot;
  snapshot.tailSampleCount = tailMetrics.sampleCount();
  snapshot.tailMilliseconds = tailMillisecondsOf(tailMetrics.sampleCount());
  snapshot.tailNonZeroSampleCount = tailMetrics.nonZeroSampleCount();
  snapshot.tailPeak = tailMetrics.peak();
  snapshot.tailRMS = tailMetrics.rms();
  snapshot.finalWindowSampleCount = windowMetrics.sampleCount();
  snapshot.finalWindowMilliseconds = tailMillisecondsOf(windowMetrics.sampleCount());
  snapshot.finalWindowNonZeroSampleCount = windowMetrics.nonZeroSampleCount();
  snapshot.finalWindowPeak = windowMetrics.peak();
  snapshot.finalWindowRMS = windowMetrics.rms();
  snapshot.lastAudioMissing = !lastAudioUptime.has_value();
  snapshot.lastAudioAgeMilliseconds =
      lastAudioUptime ? tailAgeMilliseconds(*lastAudioUptime, uptime) : 0;
  return snapshot;
}

}  // namespace kestrune
