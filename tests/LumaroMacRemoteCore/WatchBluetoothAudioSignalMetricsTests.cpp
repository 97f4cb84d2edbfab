// The companion audio meter: counts, peak, squared sum and RMS over batches, at the edges of the
// 16-bit range and across several batches.

#include "LumaroMacRemoteCore/WatchBluetoothAudioSignalMetrics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace lumaro_mac_remote_core {
namespace {

struct MeteredBatches {
  const char* name;
  std::vector<std::vector<std::int16_t>> batches;
  std::int64_t sampleCount;
  std::int64_t nonZeroSampleCount;
  std::int64_t peak;
  std::uint64_t squaredSampleSum;
  std::int64_t rms;
};

TEST(WatchBluetoothAudioSignalMetrics, AccumulatesEveryBatch) {
  const MeteredBatches cases[] = {
      {"nothing appended", {}, 0, 0, 0, 0, 0},
      {"an empty batch", {{}}, 0, 0, 0, 0, 0},
      {"silence", {{0, 0}}, 2, 0, 0, 0, 0},
      {"the most negative sample", {{-32768}}, 1, 1, 32768, 1073741824, 32768},
      {"the rms truncates", {{3, -4}}, 2, 2, 4, 25, 3},
      {"batches add up", {{3}, {}, {-4, 0}}, 3, 2, 4, 25, 2},
      // A full second of the loudest samples: the squared sum passes 32 bits many times over.
      {"a loud second",
       {std::vector<std::int16_t>(16000, -32768)},
       16000,
       16000,
       32768,
       17179869184000ULL,
       32768},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WatchBluetoothAudioSignalMetrics metrics;
    for (const auto& batch : c.batches) {
      metrics.append(batch);
    }
    EXPECT_EQ(metrics.sampleCount(), c.sampleCount);
    EXPECT_EQ(metrics.nonZeroSampleCount(), c.nonZeroSampleCount);
    EXPECT_EQ(metrics.peak(), c.peak);
    EXPECT_EQ(metrics.squaredSampleSum(), c.squaredSampleSum);
    EXPECT_EQ(metrics.rms(), c.rms);
  }
}

TEST(WatchBluetoothAudioSignalMetrics, PeakKeepsTheLargestMagnitude) {
  WatchBluetoothAudioSignalMetrics metrics;
  metrics.append(std::vector<std::int16_t>{-900, 20});
  metrics.append(std::vector<std::int16_t>{500, 32767});
  metrics.append(std::vector<std::int16_t>{-7});
  EXPECT_EQ(metrics.peak(), 32767);
}

}  // namespace
}  // namespace lumaro_mac_remote_core
