// The recording writer on a virtual queue: how samples become the file's floats, how its
// counters time the writing on a virtual clock, what it does after its close and when it goes,
// and, against FFmpeg's file and independent tools (ffprobe, ffmpeg and sox), that a two-second
// tone comes out as 16 kHz mono AAC of that tone and that the player's length of a recording is
// what the writer was fed.

#include "Kestrune/voice_session/VoiceRecordingWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"
#include "Platform/audio_file/linux/FfmpegAudioPlayers.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"
#include "tests/support/VirtualWorkQueueSet.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

// A writer's world: the simulated audio files, a virtual clock and the writers' queues on it.
struct WriterBench {
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::SimAudioFileSystem files;
  lumaro::VirtualClock clock;  // uptime 1000 s
  lumaro::test::VirtualWorkQueueSet queues{clock};

  std::shared_ptr<VoiceRecordingWriter> create(const std::string& name) {
    auto writer = VoiceRecordingWriter::create(folder / name, files, clock, queues.factory());
    EXPECT_TRUE(writer);
    return writer.value_or(nullptr);
  }
  // Finishes the writer and runs its queue: the completion's flag, nothing when it never came.
  std::optional<bool> finish(VoiceRecordingWriter& writer) {
    std::optional<bool> healthy;
    writer.finish([&healthy](bool flag) { healthy = flag; });
    queues.runDue();
    return healthy;
  }
};

TEST(VoiceRecordingWriter, SamplesBecomeFloatsOverThirtyTwoThousandSevenHundredSixtySeven) {
  WriterBench bench;
  auto writer = bench.create("recording.partial.m4a");
  ASSERT_TRUE(writer);
  EXPECT_EQ(bench.queues.labels(), std::vector<std::string>{"Kestrune.voiceRecordingWriter"});
  const std::vector<std::int16_t> samples{0, 1, -1, 16384, 32767, -32767, -32768};
  writer->append(samples);
  writer->append(std::vector<std::int16_t>{});  // nothing
  EXPECT_TRUE(bench.files.framesWritten(bench.folder / "recording.partial.m4a").empty())
      << "written before the queue ran";
  EXPECT_EQ(bench.finish(*writer), true);

  const std::vector<float> frames =
      bench.files.framesWritten(bench.folder / "recording.partial.m4a");
  ASSERT_EQ(frames.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(samples[i]);
    EXPECT_FLOAT_EQ(frames[i], static_cast<float>(samples[i] / 32767.0));
  }
  EXPECT_FLOAT_EQ(frames.back(), -1.0000305f);
  EXPECT_EQ(bench.files.writeCount(), 1);
}

TEST(VoiceRecordingWriter, CountsTheLongestWaitAndWriteOnTheClock) {
  WriterBench bench;
  std::shared_ptr<VoiceRecordingWriter> writer;
  const std::vector<std::int16_t> batch(160, 5);
  int writes = 0;
  // The first write takes 27 ms; 7 ms into it the second batch is handed over, and waits.
  bench.files.setWriteHook([&](std::size_t) {
    if (++writes == 1) {
      bench.clock.advance(std::chrono::milliseconds(7));
      writer->append(batch);
      bench.clock.advance(std::chrono::milliseconds(20));
    }
  });
  writer = bench.create("timed.m4a");
  ASSERT_TRUE(writer);
  writer->append(batch);
  bench.queues.runDue();
  EXPECT_EQ(bench.finish(*writer), true);

  EXPECT_EQ(writer->diagnosticSummary(),
            "audio_written_samples=320 audio_written_ms=20 writer_rejected_samples=0 "
            "writer_failures=0 writer_queue_max_wait_ms=20 writer_max_write_ms=27 "
            "writer_first_write_uptime_ms=1000027 writer_last_write_uptime_ms=1000027 "
            "writer_finish_uptime_ms=1000027 writer_basis=av_audio_file_write_returned "
            "error_domain=none error_code=0");
}

TEST(VoiceRecordingWriter, BatchesAfterTheCloseAreRejected) {
  WriterBench bench;
  auto writer = bench.create("closed.m4a");
  ASSERT_TRUE(writer);
  EXPECT_EQ(bench.finish(*writer), true);
  writer->append(std::vector<std::int16_t>(50, 1));
  EXPECT_EQ(bench.finish(*writer), false);  // already closed
  EXPECT_TRUE(writer->diagnosticSummary().starts_with(
      "audio_written_samples=0 audio_written_ms=0 writer_rejected_samples=50 writer_failures=0 "))
      << writer->diagnosticSummary();
}

// Work on the writer's queue holds it weakly: a writer let go with work still posted runs that
// work as it goes, and the work finds it gone, so the batches are not written and the close
// reports failure.
TEST(VoiceRecordingWriter, AWriterLetGoRunsWhatWasPostedWhichFindsItGone) {
  WriterBench bench;
  auto writer = bench.create("dropped.m4a");
  ASSERT_TRUE(writer);
  writer->append(std::vector<std::int16_t>(80, 1));
  std::optional<bool> healthy;
  writer->finish([&healthy](bool flag) { healthy = flag; });
  writer.reset();
  EXPECT_EQ(healthy, false);
  EXPECT_EQ(bench.files.writeCount(), 0);
  EXPECT_EQ(bench.queues.runDue(), 0u);
}

TEST(VoiceRecordingWriter, ACreationFailureCarriesTheFileSystemsErrorAndMakesNoQueue) {
  WriterBench bench;
  auto writer = VoiceRecordingWriter::create(bench.folder / "missing" / "x.m4a", bench.files,
                                             bench.clock, bench.queues.factory());
  ASSERT_FALSE(writer);
  EXPECT_EQ(logtext::errorFields(logError(writer.error())),
            "error_domain=NSPOSIXErrorDomain error_code=2");
  EXPECT_TRUE(bench.queues.labels().empty());
  EXPECT_EQ(logtext::errorFields(
                logError(VoiceRecordingWriter::Error(RecordingAssetStoreError::unsupportedFormat))),
            "error_domain=Kestrune.RecordingAssetStoreError error_code=1");
}

// --- Independent check: FFmpeg's file read back by ffprobe, ffmpeg and sox ---

TEST(VoiceRecordingWriterFfmpegCheck, ATwoSecondToneIsSixteenKilohertzMonoAacOfThatTone) {
  for (const char* tool : {"/usr/bin/ffprobe", "/usr/bin/ffmpeg", "/usr/bin/sox"}) {
    ASSERT_TRUE(fs::exists(tool)) << tool << " is needed for this check";
  }
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::FfmpegAudioFileSystem files;
  lumaro::VirtualClock clock;
  lumaro::test::VirtualWorkQueueSet queues{clock};
  const fs::path location = folder / "tone.m4a";
  auto writer = VoiceRecordingWriter::create(location, files, clock, queues.factory());
  ASSERT_TRUE(writer) << logtext::errorFields(logError(writer.error()));

  // 2 s of a 1 kHz sine at half scale, in batches of 320 samples as a remote delivers them.
  constexpr double kAmplitude = 16384;
  std::vector<std::int16_t> tone(32000);
  for (std::size_t i = 0; i < tone.size(); ++i) {
    tone[i] = static_cast<std::int16_t>(std::lround(
        kAmplitude * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / 16000.0)));
  }
  for (std::size_t offset = 0; offset < tone.size(); offset += 320) {
    (*writer)->append(std::span(tone).subspan(offset, 320));
  }
  std::optional<bool> healthy;
  (*writer)->finish([&healthy](bool flag) { healthy = flag; });
  queues.runDue();
  ASSERT_EQ(healthy, true);

  const std::string probe = lumaro::test::commandOutput(
      "/usr/bin/ffprobe -v error -show_entries stream=codec_name,sample_rate,channels "
      "-show_entries format=duration -of default=noprint_wrappers=1 '" +
      location.string() + "' 2>&1");
  EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
  EXPECT_NE(probe.find("sample_rate=16000"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=1"), std::string::npos) << probe;
  const auto duration = lumaro::test::numberAfter(probe, "duration=");
  ASSERT_TRUE(duration) << probe;
  EXPECT_NEAR(*duration, 2.0, 0.15) << probe;

  const fs::path decoded = folder / "tone.raw";
  lumaro::test::commandOutput("/usr/bin/ffmpeg -v error -y -i '" + location.string() +
                              "' -f s16le -ac 1 -ar 16000 '" + decoded.string() + "' 2>&1");
  ASSERT_TRUE(fs::exists(decoded));
  // sox stat of the decoded samples, and of the input for its RMS.
  const std::string stat = lumaro::test::commandOutput(
      "/usr/bin/sox -t raw -r 16000 -e signed -b 16 -c 1 '" + decoded.string() + "' -n stat 2>&1");
  const auto frequency = lumaro::test::numberAfter(stat, "Rough   frequency:");
  const auto rms = lumaro::test::numberAfter(stat, "RMS     amplitude:");
  ASSERT_TRUE(frequency && rms) << stat;
  EXPECT_NEAR(*frequency, 1000.0, 30.0) << stat;
  // The input's RMS is A / sqrt(2) of full scale; the encoder's priming and padding add a
  // little silence, which lowers it by a few per cent at most.
  const double inputRms = kAmplitude / 32768.0 / std::numbers::sqrt2;
  EXPECT_NEAR(*rms, inputRms, inputRms * 0.08) << stat;
}

// The player's length of a recording against what was fed to the writer (ffprobe reads the file
// through the same libavformat, so it confirms only the channels and the rate).
TEST(VoiceRecordingWriterFfmpegCheck, ThePlayersLengthIsWhatTheWriterWasFed) {
  ASSERT_TRUE(fs::exists("/usr/bin/ffprobe")) << "/usr/bin/ffprobe is needed for this check";
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::FfmpegAudioFileSystem files;
  lumaro::VirtualClock clock;
  lumaro::test::VirtualWorkQueueSet queues{clock};
  lumaro::platform::FfmpegAudioPlayers players({});
  // Lengths that end on, just after and well inside an AAC frame of 1024 samples.
  for (const std::size_t fed : {std::size_t{16384}, std::size_t{16385}, std::size_t{27777}}) {
    SCOPED_TRACE(fed);
    const fs::path location = folder / ("take-" + std::to_string(fed) + ".m4a");
    auto writer = VoiceRecordingWriter::create(location, files, clock, queues.factory());
    ASSERT_TRUE(writer);
    const std::vector<std::int16_t> samples(fed, 3000);
    for (std::size_t offset = 0; offset < fed; offset += 320) {
      (*writer)->append(
          std::span(samples).subspan(offset, std::min<std::size_t>(320, fed - offset)));
    }
    std::optional<bool> healthy;
    (*writer)->finish([&healthy](bool flag) { healthy = flag; });
    queues.runDue();
    ASSERT_EQ(healthy, true);

    auto player = players.open(location);
    ASSERT_TRUE(player) << player.error().detail.text;
    // Within one AAC frame plus the encoder's priming of as many samples.
    EXPECT_NEAR(lumaro::toSeconds((*player)->duration()), static_cast<double>(fed) / 16000.0,
                2048.0 / 16000.0);
    EXPECT_EQ((*player)->channelCount(), 1);
    EXPECT_EQ((*player)->sampleRate(), 16000.0);
    const std::string probe = lumaro::test::commandOutput(
        "/usr/bin/ffprobe -v error -show_entries stream=sample_rate,channels "
        "-of default=noprint_wrappers=1 '" +
        location.string() + "' 2>&1");
    EXPECT_EQ(probe, "sample_rate=16000\nchannels=1\n");
  }
}

}  // namespace
}  // namespace kestrune
