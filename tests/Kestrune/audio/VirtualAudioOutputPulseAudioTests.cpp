// The virtual audio output on the PulseAudio engine and hardware of the run's private server:
// spoken voice played through it into the Dunsalo null sink is recorded back from the sink's
// monitor with parecord, and after trimming leading and trailing silence it has the length and
// level of what was played, as sox measures them. Real audio takes real time, so this waits on
// the server's clock (bounded), and skips when no private server runs. The output's engine queue
// is a virtual one that the test's thread runs: the engine's own threads are the server's.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"
#include "tests/support/WavFile.h"

extern char** environ;

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One figure of `sox <file> -n stat`, such as "Length (seconds)" or "RMS     amplitude".
double soxStat(const fs::path& file, const std::string& figure) {
  const std::string stat = lumaro::test::commandOutput("sox '" + file.string() + "' -n stat 2>&1");
  const auto value = lumaro::test::numberAfter(stat, figure + ":");
  EXPECT_TRUE(value) << stat;
  return value.value_or(-1);
}

// The file without its leading and trailing silence (below 1 % for 10 ms).
fs::path trimmed(const fs::path& file) {
  fs::path result = file;
  result.replace_extension(".trimmed.wav");
  const std::string output =
      lumaro::test::commandOutput("sox '" + file.string() + "' '" + result.string() +
                                  "' silence 1 0.01 1% reverse silence 1 0.01 1% reverse 2>&1");
  EXPECT_TRUE(output.empty()) << output;
  return result;
}

// parecord from the Dunsalo sink's monitor into a 16 kHz mono WAV file until stopped.
class MonitorRecording {
 public:
  MonitorRecording(const std::string& server, const fs::path& file) {
    const std::vector<std::string> arguments{
        "parecord",          "--server=" + server, "--device=lumaro_dunsalo_2ch.monitor",
        "--rate=16000",      "--channels=1",       "--format=s16le",
        "--file-format=wav", file.string()};
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "parecord", nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = 0;
    }
  }
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;
  ~MonitorRecording() { stop(); }

  bool started() const { return pid_ != 0; }

  // Ends the recording; parecord finishes the file on SIGINT.
  void stop() {
    if (pid_ == 0) {
      return;
    }
    ::kill(pid_, SIGINT);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
};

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
  VirtualAudioOutput output(
      {catalog, engines, engineQueue, mainQueue, mainQueue.clock(), [](std::string) {}});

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
  MonitorRecording recording(server, recorded);
  ASSERT_TRUE(recording.started());
  // The voice starts once parecord records (its stream is listed), however long it takes to
  // start on a loaded machine.
  const auto recordingDeadline = std::chrono::steady_clock::now() + 20s;
  while (lumaro::test::commandOutput("pactl --server=" + std::string(server) +
                                     " list source-outputs short 2>&1")
             .empty() &&
         std::chrono::steady_clock::now() < recordingDeadline) {
    std::this_thread::sleep_for(20ms);
  }
  std::this_thread::sleep_for(200ms);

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
  std::this_thread::sleep_for(600ms);
  recording.stop();
  output.stop();
  engineQueue.runDue();

  const VirtualAudioPlaybackCounters counters = output.diagnosticSnapshot(1).counters;
  EXPECT_EQ(counters.playedSamples, static_cast<std::int64_t>(samples.size()));
  EXPECT_EQ(counters.interruptedBuffers, 0);

  const fs::path reference = folder.path() / "played.wav";
  fs::copy_file(lumaro::test::speechFixturePath(), reference);
  const fs::path played = trimmed(reference);
  const fs::path heard = trimmed(recorded);
  const double playedLength = soxStat(played, "Length (seconds)");
  const double heardLength = soxStat(heard, "Length (seconds)");
  EXPECT_NEAR(heardLength, playedLength, 0.05);
  const double playedLevel = soxStat(played, "RMS     amplitude");
  const double heardLevel = soxStat(heard, "RMS     amplitude");
  EXPECT_NEAR(heardLevel / playedLevel, 1.0, 0.05);
  const double playedPeak = soxStat(played, "Maximum amplitude");
  const double heardPeak = soxStat(heard, "Maximum amplitude");
  EXPECT_NEAR(heardPeak / playedPeak, 1.0, 0.1);
}

}  // namespace
}  // namespace kestrune
