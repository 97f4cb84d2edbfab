// The recording writer: how samples become the file's floats, how its counters time the
// writing on a virtual clock, and, against FFmpeg's file and independent tools (ffprobe,
// ffmpeg and sox), that a two-second tone comes out as 16 kHz mono AAC of that tone.

#include "Kestrune/voice_session/VoiceRecordingWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <latch>
#include <mutex>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::seconds kWriterPatience{60};

// Finishes the writer and waits for its completion's flag.
bool finishAndWait(VoiceRecordingWriter& writer) {
  std::promise<bool> finished;
  auto flag = finished.get_future();
  writer.finish([&finished](bool healthy) { finished.set_value(healthy); });
  EXPECT_EQ(flag.wait_for(kWriterPatience), std::future_status::ready);
  return flag.get();
}

TEST(VoiceRecordingWriter, SamplesBecomeFloatsOverThirtyTwoThousandSevenHundredSixtySeven) {
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::SimAudioFileSystem files;
  lumaro::VirtualClock clock;
  const fs::path location = folder / "recording.partial.m4a";
  auto writer = VoiceRecordingWriter::create(location, files, clock);
  ASSERT_TRUE(writer);
  const std::vector<std::int16_t> samples{0, 1, -1, 16384, 32767, -32767, -32768};
  (*writer)->append(samples);
  (*writer)->append(std::vector<std::int16_t>{});  // nothing
  EXPECT_TRUE(finishAndWait(**writer));

  const std::vector<float> frames = files.framesWritten(location);
  ASSERT_EQ(frames.size(), samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(samples[i]);
    EXPECT_FLOAT_EQ(frames[i], static_cast<float>(samples[i] / 32767.0));
  }
  EXPECT_FLOAT_EQ(frames.back(), -1.0000305f);
  EXPECT_EQ(files.writeCount(), 1);
}

TEST(VoiceRecordingWriter, CountsTheLongestWaitAndWriteOnTheClock) {
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::SimAudioFileSystem files;
  lumaro::VirtualClock clock;  // uptime 1000 s
  std::latch inFirstWrite(1);
  std::latch releaseFirstWrite(1);
  int writes = 0;
  // The first write takes 7 ms and then holds the queue until the test lets it go.
  files.setWriteHook([&](std::size_t) {
    if (++writes == 1) {
      clock.advance(std::chrono::milliseconds(7));
      inFirstWrite.count_down();
      releaseFirstWrite.wait();
    }
  });
  auto writer = VoiceRecordingWriter::create(folder / "timed.m4a", files, clock);
  ASSERT_TRUE(writer);
  const std::vector<std::int16_t> batch(160, 5);
  (*writer)->append(batch);
  inFirstWrite.wait();
  (*writer)->append(batch);  // waits behind the first from 1000.007 s
  clock.advance(std::chrono::milliseconds(20));
  releaseFirstWrite.count_down();
  EXPECT_TRUE(finishAndWait(**writer));

  EXPECT_EQ((*writer)->diagnosticSummary(),
            "audio_written_samples=320 audio_written_ms=20 writer_rejected_samples=0 "
            "writer_failures=0 writer_queue_max_wait_ms=20 writer_max_write_ms=27 "
            "writer_first_write_uptime_ms=1000027 writer_last_write_uptime_ms=1000027 "
            "writer_finish_uptime_ms=1000027 writer_basis=av_audio_file_write_returned "
            "error_domain=none error_code=0");
}

TEST(VoiceRecordingWriter, BatchesAfterTheCloseAreRejected) {
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::SimAudioFileSystem files;
  lumaro::VirtualClock clock;
  auto writer = VoiceRecordingWriter::create(folder / "closed.m4a", files, clock);
  ASSERT_TRUE(writer);
  EXPECT_TRUE(finishAndWait(**writer));
  (*writer)->append(std::vector<std::int16_t>(50, 1));
  EXPECT_FALSE(finishAndWait(**writer));  // already closed
  EXPECT_TRUE((*writer)->diagnosticSummary().starts_with(
      "audio_written_samples=0 audio_written_ms=0 writer_rejected_samples=50 writer_failures=0 "))
      << (*writer)->diagnosticSummary();
}

TEST(VoiceRecordingWriter, ACreationFailureCarriesTheFileSystemsError) {
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::SimAudioFileSystem files;
  lumaro::VirtualClock clock;
  auto writer = VoiceRecordingWriter::create(folder / "missing" / "x.m4a", files, clock);
  ASSERT_FALSE(writer);
  EXPECT_EQ(logError(writer.error()).fields(), "error_domain=NSPOSIXErrorDomain error_code=2");
  EXPECT_EQ(
      logError(VoiceRecordingWriter::Error(RecordingAssetStoreError::unsupportedFormat)).fields(),
      "error_domain=Kestrune.RecordingAssetStoreError error_code=1");
}

// --- Independent check: FFmpeg's file read back by ffprobe, ffmpeg and sox ---

std::string writerCommandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
      output.append(buffer, read);
    }
    ::pclose(pipe);
  }
  return output;
}

// The number after `label` in a tool's output.
std::optional<double> writerNumberAfter(const std::string& text, const std::string& label) {
  const std::size_t at = text.find(label);
  if (at == std::string::npos) {
    return std::nullopt;
  }
  return std::strtod(text.c_str() + at + label.size(), nullptr);
}

TEST(VoiceRecordingWriterFfmpegCheck, ATwoSecondToneIsSixteenKilohertzMonoAacOfThatTone) {
  for (const char* tool : {"/usr/bin/ffprobe", "/usr/bin/ffmpeg", "/usr/bin/sox"}) {
    ASSERT_TRUE(fs::exists(tool)) << tool << " is needed for this check";
  }
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::FfmpegAudioFileSystem files;
  lumaro::SystemClock clock;
  const fs::path location = folder / "tone.m4a";
  auto writer = VoiceRecordingWriter::create(location, files, clock);
  ASSERT_TRUE(writer) << logError(writer.error()).fields();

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
  ASSERT_TRUE(finishAndWait(**writer));

  const std::string probe = writerCommandOutput(
      "/usr/bin/ffprobe -v error -show_entries stream=codec_name,sample_rate,channels "
      "-show_entries format=duration -of default=noprint_wrappers=1 '" +
      location.string() + "' 2>&1");
  EXPECT_NE(probe.find("codec_name=aac"), std::string::npos) << probe;
  EXPECT_NE(probe.find("sample_rate=16000"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=1"), std::string::npos) << probe;
  const auto duration = writerNumberAfter(probe, "duration=");
  ASSERT_TRUE(duration) << probe;
  EXPECT_NEAR(*duration, 2.0, 0.15) << probe;

  const fs::path decoded = folder / "tone.raw";
  writerCommandOutput("/usr/bin/ffmpeg -v error -y -i '" + location.string() +
                      "' -f s16le -ac 1 -ar 16000 '" + decoded.string() + "' 2>&1");
  ASSERT_TRUE(fs::exists(decoded));
  // sox stat of the decoded samples, and of the input for its RMS.
  const std::string stat = writerCommandOutput(
      "/usr/bin/sox -t raw -r 16000 -e signed -b 16 -c 1 '" + decoded.string() + "' -n stat 2>&1");
  const auto frequency = writerNumberAfter(stat, "Rough   frequency:");
  const auto rms = writerNumberAfter(stat, "RMS     amplitude:");
  ASSERT_TRUE(frequency && rms) << stat;
  EXPECT_NEAR(*frequency, 1000.0, 30.0) << stat;
  // The input's RMS is A / sqrt(2) of full scale; the encoder's priming and padding add a
  // little silence, which lowers it by a few per cent at most.
  const double inputRms = kAmplitude / 32768.0 / std::numbers::sqrt2;
  EXPECT_NEAR(*rms, inputRms, inputRms * 0.08) << stat;
}

}  // namespace
}  // namespace kestrune
