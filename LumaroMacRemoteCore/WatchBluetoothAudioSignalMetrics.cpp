#include "LumaroMacRemoteCore/WatchBluetoothAudioSignalMetrics.h"

#include <cmath>

namespace lumaro_mac_remote_core {

void WatchBluetoothAudioSignalMetrics::append(std::span<const std::int16_t> samples) {
  for (const std::int16_t sample : samples) {
    if (sample != 0) {
      ++nonZeroSampleCount_;
    }
    // Widened before negating, so -32768 gives 32768.
    const std::int64_t magnitude = sample < 0 ? -std::int64_t{sample} : std::int64_t{sample};
    squaredSampleSum_ += static_cast<std::uint64_t>(magnitude * magnitude);
    if (magnitude > peak_) {
      peak_ = magnitude;
    }
  }
  sampleCount_ += static_cast<std::int64_t>(samples.size());
}

std::int64_t WatchBluetoothAudioSignalMetrics::rms() const {
  if (sampleCount_ < 1) {
    return 0;
  }
  const double meanSquare =
      static_cast<double>(squaredSampleSum_) / static_cast<double>(sampleCount_);
  return static_cast<std::int64_t>(std::sqrt(meanSquare));
}

}  // namespace lumaro_mac_remote_core
