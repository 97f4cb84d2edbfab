// The Bluetooth voice tail: which samples it keeps, its snapshot's counts, levels and age, the
// log fields, and, as an independent check, sox's peak and RMS of the same samples.

#include "Kestrune/model/BluetoothVoiceTailDiagnostics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"

namespace kestrune {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

lumaro::MonotonicTime tailUptime(lumaro::Duration sinceOrigin) {
  return lumaro::uptimeAt(sinceOrigin);
}

// Sample i carries i modulo 30 000, so a kept range shows where it began.
std::vector<std::int16_t> numberedTail(std::size_t count, std::size_t first = 0) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>((first + i) % 30000);
  }
  return samples;
}

TEST(BluetoothVoiceTailDiagnostics, KeepsTheNewest4800Samples) {
  BluetoothVoiceTailDiagnostics large;
  large.append(numberedTail(6000), tailUptime(seconds(1)));
  EXPECT_EQ(large.recentSamples, numberedTail(4800, 1200));

  BluetoothVoiceTailDiagnostics batches;
  batches.append(numberedTail(4000), tailUptime(seconds(1)));
  batches.append(numberedTail(1000, 4000), tailUptime(seconds(2)));
  EXPECT_EQ(batches.recentSamples, numberedTail(4800, 200));
  EXPECT_EQ(batches.lastAudioUptime, tailUptime(seconds(2)));

  // An empty batch is no audio: the uptime of the last one stays.
  batches.append({}, tailUptime(seconds(3)));
  EXPECT_EQ(batches.lastAudioUptime, tailUptime(seconds(2)));
  EXPECT_EQ(batches.recentSamples.size(), 4800U);
}

TEST(BluetoothVoiceTailDiagnostics, SnapshotBeforeAnyAudio) {
  const BluetoothVoiceTailSnapshot snapshot =
      BluetoothVoiceTailDiagnostics().snapshot(tailUptime(seconds(5)));
  EXPECT_EQ(snapshot, BluetoothVoiceTailSnapshot());
  EXPECT_TRUE(snapshot.lastAudioMissing);
  EXPECT_EQ(snapshot.lastAudioAgeMilliseconds, 0);
  EXPECT_EQ(snapshot.logFields(),
            "tail_samples=0 tail_ms=0 tail_nonzero=0 tail_peak=0 tail_rms=0 "
            "final_window_samples=0 final_window_ms=0 final_window_nonzero=0 final_window_peak=0 "
            "final_window_rms=0 last_audio_age_ms=none");
}

TEST(BluetoothVoiceTailDiagnostics, ShortTailIsItsOwnFinalWindow) {
  BluetoothVoiceTailDiagnostics tail;
  std::vector<std::int16_t> samples(1000, 0);
  samples[10] = -32768;
  samples[20] = 5;
  tail.append(samples, tailUptime(seconds(1)));
  const BluetoothVoiceTailSnapshot snapshot = tail.snapshot(tailUptime(milliseconds(1250)));
  EXPECT_EQ(snapshot.tailSampleCount, 1000);
  EXPECT_EQ(snapshot.tailMilliseconds, 62);
  EXPECT_EQ(snapshot.finalWindowSampleCount, 1000);
  EXPECT_EQ(snapshot.finalWindowMilliseconds, 62);
  EXPECT_EQ(snapshot.tailNonZeroSampleCount, 2);
  EXPECT_EQ(snapshot.tailPeak, 32768);
  EXPECT_EQ(snapshot.finalWindowPeak, 32768);
  EXPECT_FALSE(snapshot.lastAudioMissing);
  EXPECT_EQ(snapshot.logFields(),
            "tail_samples=1000 tail_ms=62 tail_nonzero=2 tail_peak=32768 tail_rms=1036 "
            "final_window_samples=1000 final_window_ms=62 final_window_nonzero=2 "
            "final_window_peak=32768 final_window_rms=1036 last_audio_age_ms=250");
}

TEST(BluetoothVoiceTailDiagnostics, FinalWindowIsTheLast1600Samples) {
  BluetoothVoiceTailDiagnostics tail;
  std::vector<std::int16_t> samples(3200, -32768);
  for (std::size_t i = 0; i < 1600; ++i) {
    samples.push_back(i % 2 == 0 ? 100 : -100);
  }
  tail.append(samples, tailUptime(seconds(1)));
  const BluetoothVoiceTailSnapshot snapshot = tail.snapshot(tailUptime(seconds(1)));
  EXPECT_EQ(snapshot.tailSampleCount, 4800);
  EXPECT_EQ(snapshot.tailMilliseconds, 300);
  EXPECT_EQ(snapshot.tailNonZeroSampleCount, 4800);
  EXPECT_EQ(snapshot.tailPeak, 32768);
  // floor(sqrt((3200 * 32768² + 1600 * 100²) / 4800))
  EXPECT_EQ(snapshot.tailRMS, 26755);
  EXPECT_EQ(snapshot.finalWindowSampleCount, 1600);
  EXPECT_EQ(snapshot.finalWindowMilliseconds, 100);
  EXPECT_EQ(snapshot.finalWindowNonZeroSampleCount, 1600);
  EXPECT_EQ(snapshot.finalWindowPeak, 100);
  EXPECT_EQ(snapshot.finalWindowRMS, 100);
  EXPECT_EQ(snapshot.lastAudioAgeMilliseconds, 0);
}

TEST(BluetoothVoiceTailDiagnostics, AgeIsRoundedHalfAwayFromZeroAndNeverNegative) {
  BluetoothVoiceTailDiagnostics tail;
  const lumaro::MonotonicTime arrival = tailUptime(seconds(10));
  tail.append(numberedTail(10), arrival);
  const struct {
    lumaro::Duration after;
    std::int64_t age;
  } cases[] = {
      {nanoseconds(0), 0},         {nanoseconds(499'999), 0},   {nanoseconds(500'000), 1},
      {nanoseconds(1'499'999), 1}, {nanoseconds(1'500'000), 2}, {milliseconds(2500), 2500},
      {nanoseconds(-1), 0},        {milliseconds(-1500), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after.count());
    EXPECT_EQ(tail.snapshot(arrival + c.after).lastAudioAgeMilliseconds, c.age);
  }
}

double tailSoxValue(const std::string& stat, const std::string& label) {
  const auto value = lumaro::test::numberAfter(stat, label);
  EXPECT_TRUE(value) << label << " missing from:\n" << stat;
  return value.value_or(NAN);
}

// sox reads the samples as s16le and gives its amplitudes as fractions of full scale: the peak
// is the larger magnitude of its maximum and minimum.
void expectSoxAgrees(const std::filesystem::path& file, const std::vector<std::int16_t>& samples,
                     std::int64_t peak, std::int64_t rms) {
  {
    std::ofstream out(file, std::ios::binary);
    for (const std::int16_t sample : samples) {
      const auto bits = static_cast<std::uint16_t>(sample);
      out.put(static_cast<char>(bits & 0xFF)).put(static_cast<char>(bits >> 8));
    }
  }
  const std::string stat = lumaro::test::commandOutput(
      "sox -t raw -e signed-integer -b 16 -L -r 16000 -c 1 '" + file.string() + "' -n stat 2>&1");
  const double maximum = tailSoxValue(stat, "Maximum amplitude:");
  const double minimum = tailSoxValue(stat, "Minimum amplitude:");
  const double soxRms = tailSoxValue(stat, "RMS     amplitude:");
  EXPECT_EQ(std::llround(std::max(std::abs(maximum), std::abs(minimum)) * 32768.0), peak) << stat;
  EXPECT_NEAR(soxRms * 32768.0, static_cast<double>(rms), 1.0) << stat;
}

TEST(BluetoothVoiceTailDiagnostics, SoxMeasuresTheSamePeakAndRms) {
  // A noisy tail that fades out, with one full-scale negative sample in its loud part.
  std::vector<std::int16_t> samples;
  std::uint32_t state = 12345;
  for (std::size_t i = 0; i < 5200; ++i) {
    state = state * 1664525U + 1013904223U;
    const double noise = static_cast<double>(static_cast<std::int16_t>(state >> 16)) / 32768.0;
    const double envelope = i < 3600 ? 0.9 : 0.05;
    samples.push_back(static_cast<std::int16_t>(std::lround(noise * envelope * 32767.0)));
  }
  samples[1000] = -32768;
  BluetoothVoiceTailDiagnostics tail;
  tail.append(std::span(samples).first(2000), tailUptime(seconds(1)));
  tail.append(std::span(samples).subspan(2000), tailUptime(seconds(2)));
  const BluetoothVoiceTailSnapshot snapshot = tail.snapshot(tailUptime(seconds(2)));
  ASSERT_EQ(tail.recentSamples, std::vector<std::int16_t>(samples.begin() + 400, samples.end()));
  ASSERT_EQ(snapshot.tailPeak, 32768);

  lumaro::test::TemporaryFolder folder;
  expectSoxAgrees(folder / "tail.s16", tail.recentSamples, snapshot.tailPeak, snapshot.tailRMS);
  expectSoxAgrees(
      folder / "final_window.s16",
      std::vector<std::int16_t>(tail.recentSamples.end() - 1600, tail.recentSamples.end()),
      snapshot.finalWindowPeak, snapshot.finalWindowRMS);
}

}  // namespace
}  // namespace kestrune
