// What every audio player promises: a file written by the matching file system opens with its
// duration, channels and sample rate, prepares, plays, pauses and stops; a missing file and one
// that is not audio are refused with their reasons. Each backend joins the typed suite with the
// file system that writes its files; the simulated one's verbs are tested after.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "Foundation/files/Files.h"
#include "Platform/audio_file/AudioFile.h"
#include "Platform/audio_file/AudioPlayer.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "Platform/audio_file/sim/SimAudioPlayers.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;

// A player backend with the file system whose files it plays.
struct SimPlayerBackend {
  SimAudioFileSystem files;
  SimAudioPlayers players;
};

template <class Backend>
class AudioPlayerContract : public ::testing::Test {
 protected:
  // A 16 kHz mono file of `frames` frames.
  fs::path writtenFile(const char* name, std::size_t frames) {
    const fs::path location = folder / name;
    auto file = backend.files.createForWriting(location, AudioFileSettings{});
    EXPECT_TRUE(file);
    EXPECT_TRUE((*file)->write(std::vector<float>(frames, 0.125f)));
    EXPECT_TRUE((*file)->close());
    return location;
  }

  Backend backend;
  test::TemporaryFolder folder;
};

using AudioPlayerBackends = ::testing::Types<SimPlayerBackend>;
TYPED_TEST_SUITE(AudioPlayerContract, AudioPlayerBackends);

TYPED_TEST(AudioPlayerContract, OpensAWrittenFileAndPlaysPausesAndStopsIt) {
  auto player = this->backend.players.open(this->writtenFile("take.m4a", 24000));
  ASSERT_TRUE(player);
  AudioPlayer& take = **player;
  EXPECT_EQ(std::chrono::round<std::chrono::milliseconds>(take.duration()).count(), 1500);
  EXPECT_EQ(take.channelCount(), 1);
  EXPECT_EQ(take.sampleRate(), 16000.0);
  EXPECT_TRUE(take.prepareToPlay());
  EXPECT_TRUE(take.play());
  take.pause();
  EXPECT_TRUE(take.play());
  take.stop();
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

}  // namespace
}  // namespace lumaro::platform
