// What every audio player promises: a file written by the matching file system opens with its
// duration, channels and sample rate, prepares, plays, pauses and stops; its end is reported once
// with success, also to a handler that releases the player; a pause holds the end back until the
// play resumes; a stopped or released player reports nothing; a missing file and one that is not
// audio are refused with their reasons. Each backend joins the typed suite with the file system
// that writes its files: the simulated one ends a play when told, the FFmpeg one plays on the
// run's private PulseAudio server in real time (skipped without one). The simulated player's
// verbs are tested after, then the FFmpeg player's bad files, its decoding failure, a refusing
// server, and what the server's sink played, recorded back with parecord and measured by sox.

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/files/Files.h"
#include "Platform/audio_file/AudioFile.h"
#include "Platform/audio_file/AudioPlayer.h"
#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"
#include "Platform/audio_file/linux/FfmpegAudioPlayers.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "Platform/audio_file/sim/SimAudioPlayers.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/SinkRecording.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"
#include "tests/support/WavFile.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A player backend with the file system whose files it plays.
struct SimPlayerBackend {
  // Its length is its frames at 16 kHz, to the millisecond.
  static constexpr double kDurationToleranceSeconds = 0.0005;

  std::string skipReason() const { return {}; }
  // Ends what plays; whether `reported` then holds.
  bool runToTheEnd(const std::function<bool()>& reported, Duration) {
    players.finishPlaying();
    return reported();
  }

  SimAudioFileSystem files;
  SimAudioPlayers players;
};

// The server's address, or nothing without one.
std::optional<std::string> privatePulseServer() {
  const char* server = std::getenv("LUMARO_TEST_PULSE_SERVER");
  return server != nullptr && *server != '\0' ? std::optional<std::string>(server) : std::nullopt;
}

FfmpegAudioPlayers::Options privateServerPlayers() {
  return {.server = {.server = privatePulseServer(), .timeout = 5s}};
}

struct FfmpegPlayerBackend {
  // The container's length is the samples written, within one AAC frame of 1024 samples plus
  // the encoder's priming of as many.
  static constexpr double kDurationToleranceSeconds = 2048 / 16000.0;

  std::string skipReason() const { return test::PulseAudioTestServer().skipReason(); }
  // Real audio plays in real time: waits for the end, at most the bound.
  bool runToTheEnd(const std::function<bool()>& reported, Duration bound) {
    return test::PulseAudioTestServer::eventually(
        reported, std::chrono::duration_cast<std::chrono::milliseconds>(bound));
  }

  FfmpegAudioFileSystem files;
  FfmpegAudioPlayers players{privateServerPlayers()};
};

template <class Backend>
class AudioPlayerContract : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string reason = backend.skipReason(); !reason.empty()) {
      GTEST_SKIP() << reason;
    }
  }

  // A 16 kHz mono file of `frames` frames.
  fs::path writtenFile(const char* name, std::size_t frames) {
    const fs::path location = folder / name;
    auto file = backend.files.createForWriting(location, AudioFileSettings{});
    EXPECT_TRUE(file);
    EXPECT_TRUE((*file)->write(std::vector<float>(frames, 0.125f)));
    EXPECT_TRUE((*file)->close());
    return location;
  }
  std::unique_ptr<AudioPlayer> openedPlayer(const fs::path& location) {
    auto player = backend.players.open(location);
    EXPECT_TRUE(player);
    return player ? std::move(*player) : nullptr;
  }

  Backend backend;
  test::TemporaryFolder folder;
};

using AudioPlayerBackends = ::testing::Types<SimPlayerBackend, FfmpegPlayerBackend>;
TYPED_TEST_SUITE(AudioPlayerContract, AudioPlayerBackends);

TYPED_TEST(AudioPlayerContract, OpensAWrittenFileAndPlaysPausesAndStopsIt) {
  auto player = this->backend.players.open(this->writtenFile("take.m4a", 24000));
  ASSERT_TRUE(player);
  AudioPlayer& take = **player;
  EXPECT_NEAR(toSeconds(take.duration()), 1.5, TypeParam::kDurationToleranceSeconds);
  EXPECT_EQ(take.channelCount(), 1);
  EXPECT_EQ(take.sampleRate(), 16000.0);
  EXPECT_TRUE(take.prepareToPlay());
  EXPECT_TRUE(take.play());
  take.pause();
  EXPECT_TRUE(take.play());
  take.stop();
}

TYPED_TEST(AudioPlayerContract, ReportsTheEndOnceToAHandlerThatMayReleaseThePlayer) {
  // Before the player: its handler may still run while it goes.
  std::atomic<int> finishes = 0;
  std::atomic<bool> lastSuccess = false;
  std::unique_ptr<AudioPlayer> player = this->openedPlayer(this->writtenFile("short.m4a", 4000));
  ASSERT_TRUE(player);
  player->setFinishedHandler([&](bool successfully) {
    lastSuccess = successfully;
    // Releasing the player from its own handler neither deadlocks nor crashes.
    player.reset();
    ++finishes;
  });
  ASSERT_TRUE(player->play());
  EXPECT_TRUE(this->backend.runToTheEnd([&] { return finishes == 1; }, 5s));
  EXPECT_TRUE(lastSuccess);
}

TYPED_TEST(AudioPlayerContract, APauseHoldsTheEndBackUntilThePlayResumes) {
  std::atomic<int> finishes = 0;
  std::unique_ptr<AudioPlayer> player = this->openedPlayer(this->writtenFile("held.m4a", 4000));
  ASSERT_TRUE(player);
  player->setFinishedHandler([&](bool successfully) { finishes += successfully ? 1 : 100; });
  ASSERT_TRUE(player->prepareToPlay());
  ASSERT_TRUE(player->play());
  player->pause();
  EXPECT_FALSE(this->backend.runToTheEnd([&] { return finishes != 0; }, 1s)) << "paused";
  ASSERT_TRUE(player->play());
  EXPECT_TRUE(this->backend.runToTheEnd([&] { return finishes != 0; }, 5s));
  EXPECT_EQ(finishes, 1);
}

TYPED_TEST(AudioPlayerContract, AStoppedOrReleasedPlayerReportsNothing) {
  const fs::path location = this->writtenFile("cut.m4a", 4000);
  std::atomic<int> finishes = 0;
  std::unique_ptr<AudioPlayer> stopped = this->openedPlayer(location);
  std::unique_ptr<AudioPlayer> released = this->openedPlayer(location);
  ASSERT_TRUE(stopped && released);
  for (AudioPlayer* player : {stopped.get(), released.get()}) {
    player->setFinishedHandler([&](bool) { ++finishes; });
    ASSERT_TRUE(player->play());
    if (player == stopped.get()) {
      player->stop();
    } else {
      released.reset();
    }
  }
  EXPECT_FALSE(this->backend.runToTheEnd([&] { return finishes != 0; }, 1s));
}

TYPED_TEST(AudioPlayerContract, RefusesAMissingFileAndOneThatIsNotAudio) {
  auto missing = this->backend.players.open(this->folder / "gone.m4a");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().reason, AudioFileError::Reason::missing);
  EXPECT_EQ(missing.error().detail.domain, kPosixErrorDomain);
  EXPECT_EQ(missing.error().detail.code, ENOENT);

  const fs::path text = this->folder / "notes.m4a";
  ASSERT_TRUE(writeFileAtomically(text, Bytes{'h', 'e', 'l', 'l', 'o'}));
  auto unreadable = this->backend.players.open(text);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().reason, AudioFileError::Reason::unreadable);
}

TEST(SimAudioPlayers, FinishesThePlayingPlayerOnTheCallersThreadAndRefusesAsTold) {
  test::TemporaryFolder folder;
  SimAudioFileSystem files;
  const fs::path location = folder / "take.m4a";
  {
    auto file = files.createForWriting(location, AudioFileSettings{});
    ASSERT_TRUE(file && (*file)->close());
  }
  SimAudioPlayers players;
  auto player = players.open(location);
  ASSERT_TRUE(player);
  std::vector<bool> finishes;
  (*player)->setFinishedHandler([&](bool successfully) { finishes.push_back(successfully); });
  EXPECT_FALSE(players.finishPlaying()) << "nothing plays yet";
  players.failNextPrepare();
  EXPECT_FALSE((*player)->prepareToPlay());
  players.refuseNextPlay();
  EXPECT_FALSE((*player)->play());
  ASSERT_TRUE((*player)->play());
  std::thread other([&] { EXPECT_TRUE(players.finishPlaying(false)); });
  other.join();
  EXPECT_EQ(finishes, std::vector{false});
  EXPECT_FALSE(players.finishPlaying()) << "a finished player no longer plays";
  ASSERT_TRUE((*player)->play());
  (*player)->stop();
  EXPECT_FALSE(players.finishPlaying()) << "a stop reports no finish";
  EXPECT_EQ(players.calls(),
            (std::vector<std::string>{"open take.m4a", "prepare", "play", "play", "play", "stop"}));
}

// --- The FFmpeg player ---

// A mono 16 kHz tone of `seconds` at `amplitude` of full scale.
std::vector<float> tone(double seconds, double amplitude) {
  std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<float>(
        amplitude * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / 16000.0));
  }
  return samples;
}

fs::path ffmpegFile(const fs::path& location, const std::vector<float>& samples) {
  FfmpegAudioFileSystem files;
  auto file = files.createForWriting(location, AudioFileSettings{});
  EXPECT_TRUE(file && (*file)->write(samples) && (*file)->close());
  return location;
}

TEST(FfmpegAudioPlayers, RefusesFilesThatAreNotMpeg4AudioAtOpen) {
  test::TemporaryFolder folder;
  const Bytes recording = *readFile(ffmpegFile(folder / "whole.m4a", tone(1, 0.5)));
  const struct {
    const char* name;
    std::function<void(const fs::path&)> write;
  } cases[] = {
      {"an empty file", [](const fs::path& at) { ASSERT_TRUE(writeFileAtomically(at, Bytes{})); }},
      {"a recording cut short",
       [&](const fs::path& at) {
         ASSERT_TRUE(writeFileAtomically(
             at, Bytes(recording.begin(),
                       recording.begin() + static_cast<std::ptrdiff_t>(recording.size() / 2))));
       }},
      {"a WAV file named .m4a",
       [](const fs::path& at) {
         ASSERT_TRUE(test::writeWav(at, 16000, std::vector<std::int16_t>(16000, 1000)));
       }},
      {"a text file",
       [](const fs::path& at) {
         const std::string text = "Shopping list: milk, bread\n";
         ASSERT_TRUE(writeFileAtomically(at, Bytes(text.begin(), text.end())));
       }},
  };
  FfmpegAudioPlayers players({});
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad.name);
    const fs::path location = folder / "bad.m4a";
    bad.write(location);
    const auto player = players.open(location);
    ASSERT_FALSE(player);
    EXPECT_EQ(player.error().reason, AudioFileError::Reason::unreadable);
    EXPECT_EQ(player.error().detail.domain, kFfmpegErrorDomain) << player.error().detail.text;
  }
  const auto missing = players.open(folder / "gone.m4a");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().reason, AudioFileError::Reason::missing);
  EXPECT_EQ(missing.error().detail.domain, kPosixErrorDomain);
  EXPECT_EQ(missing.error().detail.code, ENOENT);
}

TEST(FfmpegAudioPlayers, APlayerTheServerRefusesOpensButNeitherPreparesNorPlays) {
  test::TemporaryFolder folder;
  FfmpegAudioPlayers players(
      {.server = {.server = "unix:" + (folder / "no-server").string(), .timeout = 2s}});
  auto player = players.open(ffmpegFile(folder / "take.m4a", tone(0.5, 0.5)));
  ASSERT_TRUE(player);
  EXPECT_NEAR(toSeconds((*player)->duration()), 0.5,
              FfmpegPlayerBackend::kDurationToleranceSeconds);
  EXPECT_FALSE((*player)->prepareToPlay());
  EXPECT_FALSE((*player)->play());
  (*player)->pause();
  (*player)->stop();
}

TEST(FfmpegAudioPlayers, ADecodingErrorHalfwayFinishesThePlayWithFalse) {
  const test::PulseAudioTestServer server;
  if (!server.available()) {
    GTEST_SKIP() << server.skipReason();
  }
  test::TemporaryFolder folder;
  const fs::path location = ffmpegFile(folder / "damaged.m4a", tone(1, 0.5));
  // Zeroes over the middle third of the encoded audio: its index stays whole, so the file
  // opens, but the decoder meets frames it cannot read.
  Bytes bytes = *readFile(location);
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t mdat = text.find("mdat");
  const std::size_t moov = text.find("moov");
  ASSERT_NE(mdat, std::string::npos);
  ASSERT_NE(moov, std::string::npos);
  ASSERT_LT(mdat, moov) << "the audio comes before the index";
  const std::size_t third = (moov - mdat) / 3;
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(mdat + third),
            bytes.begin() + static_cast<std::ptrdiff_t>(mdat + 2 * third), 0);
  ASSERT_TRUE(writeFileAtomically(location, bytes));

  FfmpegAudioPlayers players(privateServerPlayers());
  auto player = players.open(location);
  ASSERT_TRUE(player) << player.error().detail.text;
  std::atomic<int> finishes = 0;
  std::atomic<bool> success = true;
  (*player)->setFinishedHandler([&](bool successfully) {
    success = successfully;
    ++finishes;
  });
  ASSERT_TRUE((*player)->play());
  EXPECT_TRUE(test::PulseAudioTestServer::eventually([&] { return finishes != 0; }, 5000ms));
  EXPECT_EQ(finishes, 1);
  EXPECT_FALSE(success);
}

// The played audio, recorded from the sink's monitor, against the file decoded by ffmpeg: both
// trimmed of their leading and trailing silence, as long within 0.1 s, as loud within 1 dB.
TEST(FfmpegAudioPlayers, TheSinkPlaysTheDecodedFile) {
  const test::PulseAudioTestServer server;
  if (!server.available()) {
    GTEST_SKIP() << server.skipReason();
  }
  for (const char* tool : {"/usr/bin/ffmpeg", "/usr/bin/sox", "/usr/bin/parecord"}) {
    ASSERT_TRUE(fs::exists(tool)) << tool << " is needed for this check";
  }
  test::TemporaryFolder folder;
  const fs::path location = ffmpegFile(folder / "tone.m4a", tone(1.5, 0.5));
  const fs::path decoded = folder / "decoded.wav";
  test::commandOutput("/usr/bin/ffmpeg -v error -y -i '" + location.string() +
                      "' -ac 1 -ar 16000 -c:a pcm_s16le '" + decoded.string() + "' 2>&1");
  ASSERT_TRUE(fs::exists(decoded));

  FfmpegAudioPlayers players(privateServerPlayers());
  auto player = players.open(location);
  ASSERT_TRUE(player);
  std::atomic<bool> finished = false;
  (*player)->setFinishedHandler([&](bool successfully) { finished = successfully; });
  ASSERT_TRUE((*player)->prepareToPlay());
  const fs::path played = folder / "played.wav";
  {
    test::MonitorRecording recording(server.address(), played);
    ASSERT_TRUE(recording.started());
    ASSERT_TRUE(recording.waitUntilRecording(5000ms)) << "parecord never recorded";
    ASSERT_TRUE((*player)->play());
    EXPECT_TRUE(test::PulseAudioTestServer::eventually([&] { return finished.load(); }, 8000ms));
    // What the sink still held when the stream drained.
    EXPECT_TRUE(recording.waitForMoreAudio(300ms, 20s)) << "parecord stopped recording";
    recording.stop();
  }
  const test::TrimmedAudioFigures expected = test::trimmedAudioFigures(decoded);
  const test::TrimmedAudioFigures actual = test::trimmedAudioFigures(played);
  test::expectSameVoice(actual, expected, 0.1, 0.3);
}

}  // namespace
}  // namespace lumaro::platform
