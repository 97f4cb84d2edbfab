// The virtual audio output on the PulseAudio engine and hardware of the run's private server:
// spoken voice played through it into the Dunsalo null sink is recorded back from the sink's
// monitor with parecord, and after trimming leading and trailing silence it has the length and
// level of what was played, as sox measures them. Real audio takes real time, so this waits on
// the server's clock (bounded), and skips when no private server runs. The output's engine queue
// is a virtual one that the test's thread runs: the engine's own threads are the server's.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "Platform/bluetooth/sim/WavAudio.h"
#include "Platform/text/NumericCollator.h"
#include "tests/support/SinkRecording.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/WavFile.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(VirtualAudioOutputOnPulseAudio, spokenVoiceIsRecordedBackFromTheVirtualDevice) {
  const char* server = std::getenv("LUMARO_TEST_PULSE_SERVER");
  if (server == nullptr) {
    GTEST_SKIP() << "no private PulseAudio server: LUMARO_TEST_PULSE_SERVER is not set "
                    "(scripts/test.sh starts one with scripts/pulseaudio-server.sh)";
  }
  lumaro::platform::PulseAudioHardware hardware({.server = server, .timeout = 5s});
  lumaro::platform::PulseAudioOutputEngineFactory engines({.server = server, .timeout = 5s});
  lumaro::platform::text::NumericCollator collator;
  CoreAudioDeviceCatalog catalog(hardware, collator);
  lumaro::VirtualMainQueue mainQueue;
  lumaro::VirtualWorkQueue engineQueue{mainQueue.virtualClock()};
  VirtualAudioOutput output({catalog, engines, engineQueue, mainQueue, mainQueue.clock()});

  std::optional<bool> configured;
  output.configureAsync("Dunsalo2ch_UID", [&](bool ready) { configured = ready; });
  engineQueue.runDue();
  ASSERT_EQ(configured, true) << output.diagnosticState();
  const VirtualAudioOutputDiagnosticSnapshot bound = output.diagnosticSnapshot(std::nullopt);
  EXPECT_EQ(bound.boundToSelectedDevice, true);
  EXPECT_EQ(bound.actualDeviceKind, VirtualAudioDeviceDiagnosticKind::dunsalo2ch);

  const auto speech = lumaro::platform::readWav(lumaro::test::speechFixturePath());
  ASSERT_TRUE(speech.has_value());
  lumaro::test::TemporaryFolder folder;
  const fs::path recorded = folder.path() / "recorded.wav";
  lumaro::test::MonitorRecording recording(server, recorded);
  ASSERT_TRUE(recording.started());
  ASSERT_TRUE(recording.waitUntilRecording(20s)) << "parecord never recorded";

  // Half a second of silence first: the null sink's monitor gives the recorder nothing while
  // the sink is idle, and the recorder misses the start of what wakes it.
  const std::vector<std::int16_t> silence(8000, 0);
  ASSERT_TRUE(output.enqueue(silence, 0));
  // The voice in the 20 ms batches a remote delivers.
  const std::span<const std::int16_t> samples(speech->samples);
  for (std::size_t at = 0; at < samples.size(); at += 320) {
    ASSERT_TRUE(
        output.enqueue(samples.subspan(at, std::min<std::size_t>(320, samples.size() - at)), 1));
  }
  // The engine queue hands the batches to the player, and then runs what the engine's notices
  // queue there while the voice plays.
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  engineQueue.runDue();
  while (output.pendingVoiceBuffers() > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
    engineQueue.runDue();
  }
  EXPECT_EQ(output.pendingVoiceBuffers(), 0);
  // What the sink played last reaches the recording.
  EXPECT_TRUE(recording.waitForMoreAudio(600ms, 20s)) << "parecord stopped recording";
  recording.stop();
  output.stop();
  engineQueue.runDue();

  const VirtualAudioPlaybackCounters counters = output.diagnosticSnapshot(1).counters;
  EXPECT_EQ(counters.playedSamples, static_cast<std::int64_t>(samples.size()));
  EXPECT_EQ(counters.interruptedBuffers, 0);

  const fs::path reference = folder.path() / "played.wav";
  fs::copy_file(lumaro::test::speechFixturePath(), reference);
  const lumaro::test::TrimmedAudioFigures played = lumaro::test::trimmedAudioFigures(reference);
  const lumaro::test::TrimmedAudioFigures heard = lumaro::test::trimmedAudioFigures(recorded);
  lumaro::test::expectSameVoice(heard, played, 0.05, 0.3);
  EXPECT_NEAR(heard.voicedRmsAmplitude / played.voicedRmsAmplitude, 1.0, 0.05);
  EXPECT_NEAR(heard.maximumAmplitude / played.maximumAmplitude, 1.0, 0.1);
}

}  // namespace
}  // namespace kestrune
