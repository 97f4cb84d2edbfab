#pragma once

// The level of a companion voice session's audio, accumulated batch by batch: sample counts,
// the peak magnitude and the sum of squared magnitudes, from which the RMS follows. A plain
// value, changed only by append(); used on one thread at a time.

#include <cstdint>
#include <span>

namespace lumaro_mac_remote_core {

class WatchBluetoothAudioSignalMetrics {
 public:
  WatchBluetoothAudioSignalMetrics() = default;

  // Adds a batch in one pass, without allocating; an empty batch changes nothing. The magnitude
  // of -32768 counts as 32768.
  void append(std::span<const std::int16_t> samples);

  std::int64_t sampleCount() const { return sampleCount_; }
  std::int64_t nonZeroSampleCount() const { return nonZeroSampleCount_; }
  // The largest magnitude seen, 0 to 32768.
  std::int64_t peak() const { return peak_; }
  std::uint64_t squaredSampleSum() const { return squaredSampleSum_; }
  // The root of the mean square, truncated toward zero; 0 before the first sample.
  std::int64_t rms() const;

  friend bool operator==(const WatchBluetoothAudioSignalMetrics&,
                         const WatchBluetoothAudioSignalMetrics&) = default;

 private:
  std::int64_t sampleCount_ = 0;
  std::int64_t nonZeroSampleCount_ = 0;
  std::int64_t peak_ = 0;
  std::uint64_t squaredSampleSum_ = 0;
};

}  // namespace lumaro_mac_remote_core
