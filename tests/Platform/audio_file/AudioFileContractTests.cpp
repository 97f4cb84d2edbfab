// What every audio file system promises: a file made at its location, frames written in any
// batch sizes and a close that completes it; a missing folder refused with a POSIX error; no
// writes or second close after the close. Run against the simulated and the FFmpeg backends;
// the simulated one's fault verbs are tested after.

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "Platform/audio_file/AudioFile.h"
#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;

std::vector<float> audioFileTone(std::size_t count) {
  std::vector<float> frames(count);
  for (std::size_t i = 0; i < count; ++i) {
    frames[i] =
        static_cast<float>(0.5 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / 16000.0));
  }
  return frames;
}

template <class Backend>
class AudioFileContract : public ::testing::Test {
 protected:
  Backend files;
  test::TemporaryFolder folder;
};

using AudioFileBackends = ::testing::Types<SimAudioFileSystem, FfmpegAudioFileSystem>;
TYPED_TEST_SUITE(AudioFileContract, AudioFileBackends);

TYPED_TEST(AudioFileContract, WritesBatchesOfAnySizeAndCompletesTheFile) {
  const fs::path location = this->folder / "voice.m4a";
  auto file = this->files.createForWriting(location, AudioFileSettings{});
  ASSERT_TRUE(file) << file.error().text;
  EXPECT_TRUE(fs::exists(location));
  const std::vector<float> tone = audioFileTone(5000);
  // Smaller than, equal to and larger than the encoder's frame, and an empty batch.
  for (const auto& [offset, count] : {std::pair{0, 100}, {100, 1024}, {1124, 0}, {1124, 3876}}) {
    SCOPED_TRACE(count);
    ASSERT_TRUE((*file)->write(std::span(tone).subspan(offset, count)));
  }
  const auto closed = (*file)->close();
  ASSERT_TRUE(closed) << closed.error().text;
  EXPECT_GT(fs::file_size(location), 0u);

  EXPECT_FALSE((*file)->write(tone));
  EXPECT_FALSE((*file)->close());
}

TYPED_TEST(AudioFileContract, AFileDestroyedOpenIsClosed) {
  const fs::path location = this->folder / "dropped.m4a";
  {
    auto file = this->files.createForWriting(location, AudioFileSettings{});
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->write(audioFileTone(3000)));
  }
  EXPECT_GT(fs::file_size(location), 0u);
}

TYPED_TEST(AudioFileContract, RefusesAMissingFolderWithItsPosixError) {
  auto file =
      this->files.createForWriting(this->folder / "missing" / "voice.m4a", AudioFileSettings{});
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().domain, kPosixErrorDomain);
  EXPECT_EQ(file.error().code, ENOENT);
}

TYPED_TEST(AudioFileContract, RefusesMoreThanOneChannel) {
  EXPECT_FALSE(this->files.createForWriting(this->folder / "stereo.m4a",
                                            AudioFileSettings{.channelCount = 2}));
}

TEST(SimAudioFileSystem, KeepsTheFramesAndFailsWhatItIsTold) {
  test::TemporaryFolder folder;
  SimAudioFileSystem files;
  const SystemError refused{"TestDomain", 7, "refused"};
  files.refuseNextCreation(refused);
  auto none = files.createForWriting(folder / "a.m4a", AudioFileSettings{});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), refused);
  EXPECT_FALSE(fs::exists(folder / "a.m4a"));

  auto file = files.createForWriting(folder / "a.m4a", AudioFileSettings{});
  ASSERT_TRUE(file);
  std::size_t hooked = 0;
  files.setWriteHook([&](std::size_t frames) { hooked += frames; });
  const SystemError full{std::string(kPosixErrorDomain), ENOSPC, "full"};
  files.failWrite(2, full);
  const std::vector<float> first{0.25f, -0.5f};
  ASSERT_TRUE((*file)->write(first));
  const auto failed = (*file)->write(std::vector<float>{1.0f});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), full);
  ASSERT_TRUE((*file)->write(std::vector<float>{0.75f}));
  EXPECT_EQ(hooked, 4u);
  EXPECT_EQ(files.writeCount(), 3);
  EXPECT_EQ(files.framesWritten(folder / "a.m4a"), (std::vector<float>{0.25f, -0.5f, 0.75f}));

  files.failNextClose(full);
  EXPECT_FALSE((*file)->close());
  EXPECT_FALSE(files.isCompleted(folder / "a.m4a"));

  auto second = files.createForWriting(folder / "b.m4a", AudioFileSettings{});
  ASSERT_TRUE(second);
  ASSERT_TRUE((*second)->close());
  EXPECT_TRUE(files.isCompleted(folder / "b.m4a"));
}

}  // namespace
}  // namespace lumaro::platform
