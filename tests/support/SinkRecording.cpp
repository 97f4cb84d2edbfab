#include "tests/support/SinkRecording.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <thread>
#include <vector>

#include "tests/support/ToolOutput.h"

extern char** environ;

namespace lumaro::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

MonitorRecording::MonitorRecording(const std::string& server, const fs::path& file)
    : server_(server), file_(file) {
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

MonitorRecording::~MonitorRecording() {
  stop();
}

bool MonitorRecording::waitUntilRecording(std::chrono::milliseconds bound) const {
  // parecord's file holds more than its header once the monitor's first audio reached it.
  constexpr std::uintmax_t kWavHeaderBytes = 44;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file_, error);
    if (!error && size > kWavHeaderBytes) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
}

bool MonitorRecording::waitForMoreAudio(std::chrono::milliseconds audio,
                                        std::chrono::milliseconds bound) const {
  // 16 kHz, one channel of 16 bits.
  constexpr std::uintmax_t kBytesPerMillisecond = 32;
  std::error_code error;
  const std::uintmax_t from = fs::file_size(file_, error);
  const std::uintmax_t wanted =
      (error ? 0 : from) + static_cast<std::uintmax_t>(audio.count()) * kBytesPerMillisecond;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    const std::uintmax_t size = fs::file_size(file_, error);
    if (!error && size >= wanted) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(10ms);
  }
}

void MonitorRecording::stop() {
  if (pid_ == 0) {
    return;
  }
  ::kill(pid_, SIGINT);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = 0;
}

namespace {

// One figure of `sox <file> -n stat`, such as "Length (seconds)" or "RMS     amplitude".
double soxFigure(const std::string& report, const std::string& figure) {
  const auto value = numberAfter(report, figure + ":");
  EXPECT_TRUE(value) << figure << " missing from sox's report:\n" << report;
  return value.value_or(-1);
}

}  // namespace

TrimmedAudioFigures trimmedAudioFigures(const fs::path& file) {
  fs::path trimmed = file;
  trimmed.replace_extension(".trimmed.wav");
  const std::string trimming =
      commandOutput("sox '" + file.string() + "' '" + trimmed.string() +
                    "' silence 1 0.01 1% reverse silence 1 0.01 1% reverse 2>&1");
  EXPECT_TRUE(trimming.empty()) << trimming;
  const std::string report = commandOutput("sox '" + trimmed.string() + "' -n stat 2>&1");
  fs::path voiced = file;
  voiced.replace_extension(".voiced.wav");
  const std::string cutting = commandOutput("sox '" + trimmed.string() + "' '" + voiced.string() +
                                            "' silence 1 0.01 1% -1 0.05 1% 2>&1");
  EXPECT_TRUE(cutting.empty()) << cutting;
  const std::string voicedReport = commandOutput("sox '" + voiced.string() + "' -n stat 2>&1");
  return {soxFigure(report, "Length (seconds)"), soxFigure(voicedReport, "Length (seconds)"),
          soxFigure(report, "RMS     amplitude"), soxFigure(voicedReport, "RMS     amplitude"),
          soxFigure(report, "Maximum amplitude")};
}

void expectSameVoice(const TrimmedAudioFigures& heard, const TrimmedAudioFigures& meant,
                     double toleranceSeconds, double gapSeconds) {
  EXPECT_NEAR(heard.voicedSeconds, meant.voicedSeconds, toleranceSeconds)
      << "voiced audio lost or repeated";
  EXPECT_LE(heard.lengthSeconds - heard.voicedSeconds,
            meant.lengthSeconds - meant.voicedSeconds + gapSeconds)
      << "silence added inside the voice: " << heard.lengthSeconds << " s heard, "
      << meant.lengthSeconds << " s meant";
  // The loudness of the voiced part: silence added inside the phrase lowers the whole's.
  ASSERT_GT(heard.voicedRmsAmplitude, 0);
  EXPECT_NEAR(20 * std::log10(heard.voicedRmsAmplitude / meant.voicedRmsAmplitude), 0.0, 1.0)
      << heard.voicedRmsAmplitude << " heard, " << meant.voicedRmsAmplitude << " meant";
}

}  // namespace lumaro::test
