// The recordings surface: playing, pausing and resuming a stored recording, replacing it, the
// failure line and integrity check of a recording that cannot play, a late finish of a replaced
// player, and deletions that stop whatever plays; then the same rows with real files, played by
// the FFmpeg player on the run's private PulseAudio server in real time (skipped without one).

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Uuid.h"
#include "Foundation/files/Files.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Platform/audio_file/AudioFile.h"
#include "Platform/audio_file/linux/FfmpegAudioFileSystem.h"
#include "Platform/audio_file/linux/FfmpegAudioPlayers.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/trash/Trash.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/ToolOutput.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/CoordinatorStates.h"

namespace kestrune {
namespace {

using PlaybackLines = std::vector<std::string>;

class RecordingPlaybackTest : public ::testing::Test {
 protected:
  RecordingPlaybackTest() { bed.makeModel(); }

  // A committed recording of `frames` simulated 16 kHz frames.
  RecordingAssetManifest storedRecording(const char* session, std::size_t frames = 8000) {
    return test::storedRecording(bed, session, frames);
  }
  std::filesystem::path mediaOf(const RecordingAssetManifest& manifest) {
    return *bed.application().recordingAssets().mediaURL(manifest);
  }
  void runQueues() {
    for (int round = 0; round < 4; ++round) {
      bed.workQueues().runDue();
      bed.mainQueue().runDue();
    }
  }
  const BridgeAppModelPublished& published() { return bed.model().published(); }
  PlaybackLines recordingLines() { return log.linesStartingWith("RECORDING ASSET"); }

  test::BridgeAppModelTestbed bed;
  lumaro::ScopedLogCapture log;
};

constexpr const char* kSessionA = "A0000000-0000-4000-8000-00000000000A";
constexpr const char* kSessionB = "B0000000-0000-4000-8000-00000000000B";

TEST_F(RecordingPlaybackTest, theLoadedRecordingPausesAndResumesWithoutReopening) {
  const auto recording = storedRecording(kSessionA);
  bed.model().playRecording(recording);
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), recording.id);
  EXPECT_TRUE(published().isRecordingPlaybackPlaying.get());
  bed.model().playRecording(recording);
  EXPECT_FALSE(published().isRecordingPlaybackPlaying.get());
  bed.model().playRecording(recording);
  EXPECT_TRUE(published().isRecordingPlaybackPlaying.get());
  const std::string id = recording.id.uuidString();
  EXPECT_EQ(recordingLines(), (PlaybackLines{"RECORDING ASSET playback_paused record_id=" + id,
                                             "RECORDING ASSET playback_resumed record_id=" + id}));
  EXPECT_EQ(bed.audioPlayers().calls(),
            (PlaybackLines{"open original.m4a", "prepare", "play", "pause", "play"}));

  // A refused resume stops the recording and says the player is unavailable.
  bed.model().playRecording(recording);
  bed.audioPlayers().refuseNextPlay();
  bed.model().playRecording(recording);
  EXPECT_EQ(published().recordingPlaybackError.get(), RecordingPlaybackFailure::playerUnavailable);
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), std::nullopt);
  EXPECT_EQ(recordingLines().back(), "RECORDING ASSET playback_resume_failed record_id=" + id);
}

TEST_F(RecordingPlaybackTest, anotherRecordingSupersedesTheOneThatPlays) {
  const auto first = storedRecording(kSessionA);
  const auto second = storedRecording(kSessionB);
  bed.model().playRecording(first);
  bed.model().playRecording(second);
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), second.id);
  EXPECT_TRUE(published().isRecordingPlaybackPlaying.get());
  EXPECT_EQ(recordingLines(), PlaybackLines{"RECORDING ASSET playback_stopped reason=superseded"});
  EXPECT_EQ(bed.audioPlayers().calls(),
            (PlaybackLines{"open original.m4a", "prepare", "play", "stop", "open original.m4a",
                           "prepare", "play"}));
}

TEST_F(RecordingPlaybackTest, aMissingFileIsReportedWithItsIntegrityCheck) {
  const auto recording = storedRecording(kSessionA);
  std::filesystem::remove(mediaOf(recording));
  bed.model().playRecording(recording);
  EXPECT_EQ(published().recordingPlaybackError.get(), RecordingPlaybackFailure::missingAsset);
  runQueues();
  const std::string ids =
      "record_id=" + recording.id.uuidString() + " session_id=" + recording.sessionID.uuidString();
  const PlaybackLines lines = recordingLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find(" error_domain=")),
            "RECORDING ASSET playback_failed " + ids +
                " application_key=__unknown__ date=" + recording.localDateKey +
                " reason=missing_asset stage=resolve_asset source=nearby_phone "
                "manifest_format_supported=true manifest_bytes=" +
                std::to_string(recording.byteCount) +
                " manifest_duration_ms=" + std::to_string(recording.durationMilliseconds) +
                " prepare_result=not_attempted player_duration_ms=-1 player_channels=-1 "
                "player_sample_rate_hz=-1");
  EXPECT_TRUE(
      lines[1].starts_with("RECORDING ASSET playback_integrity_failed " + ids + " error_domain="))
      << lines[1];
}

TEST_F(RecordingPlaybackTest, anUnresolvableRequestStopsTheRecordingThatPlays) {
  const auto playing = storedRecording(kSessionA);
  const auto missing = storedRecording(kSessionB);
  std::filesystem::remove(mediaOf(missing));
  bed.model().playRecording(playing);
  bed.model().playRecording(missing);
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), std::nullopt);
  EXPECT_EQ(recordingLines().front(), "RECORDING ASSET playback_stopped reason=user");
}

TEST_F(RecordingPlaybackTest, aRefusedStartMeasuresThePlayerItMade) {
  const auto recording = storedRecording(kSessionA, 24000);
  bed.audioPlayers().refuseNextPlay();
  bed.model().playRecording(recording);
  EXPECT_EQ(published().recordingPlaybackError.get(), RecordingPlaybackFailure::playerUnavailable);
  EXPECT_FALSE(published().isRecordingPlaybackPlaying.get());
  runQueues();
  const PlaybackLines lines = recordingLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "RECORDING ASSET playback_stopped reason=user");
  EXPECT_NE(lines[1].find(" reason=player_unavailable stage=start_playback "), std::string::npos);
  EXPECT_NE(lines[1].find(" prepare_result=true player_duration_ms=1500 player_channels=1 "
                          "player_sample_rate_hz=16000 "),
            std::string::npos)
      << lines[1];
  EXPECT_TRUE(lines[2].starts_with("RECORDING ASSET playback_integrity record_id=")) << lines[2];
  EXPECT_NE(lines[2].find("byte_count_match=true sha256_match=true"), std::string::npos);
}

TEST_F(RecordingPlaybackTest, aFinishEndsPlaybackUnlessThePlayerWasReplaced) {
  const auto first = storedRecording(kSessionA);
  const auto second = storedRecording(kSessionB);
  bed.model().playRecording(first);
  ASSERT_TRUE(bed.audioPlayers().finishPlaying());
  bed.model().playRecording(second);
  runQueues();
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), second.id) << "a late finish is ignored";

  log.clear();
  ASSERT_TRUE(bed.audioPlayers().finishPlaying(true));
  runQueues();
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), std::nullopt);
  EXPECT_FALSE(published().isRecordingPlaybackPlaying.get());
  EXPECT_EQ(recordingLines(), PlaybackLines{"RECORDING ASSET playback_finished success=true"});
}

TEST_F(RecordingPlaybackTest, deletingAnyRecordingStopsTheOneThatPlays) {
  const auto playing = storedRecording(kSessionA);
  const auto other = storedRecording(kSessionB);
  bed.model().playRecording(playing);
  bed.model().deleteRecording(other);
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), std::nullopt);
  runQueues();
  EXPECT_EQ(recordingLines(), PlaybackLines{"RECORDING ASSET playback_stopped reason=deleted"});
  ASSERT_EQ(published().recordingAssets.get().size(), 1u);
  EXPECT_EQ(published().recordingAssets.get().front().id, playing.id);

  bed.model().deleteAllRecordings();
  runQueues();
  EXPECT_TRUE(published().recordingAssets.get().empty());
}

TEST_F(RecordingPlaybackTest, anExportReplacesAnExistingFileAfterTrashingIt) {
  const auto recording = storedRecording(kSessionA);
  const auto& trash = *bed.application().host().trash;
  const std::filesystem::path exports = trash.folder().parent_path() / "exports";
  std::filesystem::create_directories(exports);
  const std::filesystem::path destination = exports / "take.m4a";
  ASSERT_TRUE(lumaro::writeFileAtomically(destination, std::vector<std::uint8_t>{'o', 'l', 'd'}));

  bed.model().exportRecording(recording);  // cancelled: nothing happens
  bed.alerts().answerNextSavePanel(destination);
  bed.model().exportRecording(recording);

  ASSERT_EQ(bed.alerts().savePanels().size(), 2u);
  EXPECT_EQ(bed.alerts().savePanels()[0].allowedExtensions, std::vector<std::string>{"m4a"});
  EXPECT_EQ(bed.alerts().savePanels()[0].proposedName,
            bed.application().localization().formatted("statistics.recordings.export_filename",
                                                       {recording.localDateKey}));
  // An independent byte comparison of the export with the stored recording.
  EXPECT_EQ(lumaro::test::commandOutput("cmp '" + destination.string() + "' '" +
                                        mediaOf(recording).string() + "' 2>&1 && echo same"),
            "same\n");
  EXPECT_EQ(lumaro::readFile(trash.folder() / "files" / "take.m4a"),
            (lumaro::Bytes{'o', 'l', 'd'}));
  EXPECT_TRUE(recordingLines().empty());

  // A destination that cannot be written is logged.
  bed.alerts().answerNextSavePanel(exports / "missing-folder" / "take.m4a");
  bed.model().exportRecording(recording);
  EXPECT_EQ(recordingLines(), PlaybackLines{"RECORDING ASSET export_failed"});
}

TEST_F(RecordingPlaybackTest, transcriptDeletionsRepublishTheArchive) {
  lumaro::platform::SystemRandomSource random;
  auto transcript = [&](const char* session, const char* application) {
    return TranscriptRecord::make(
        *lumaro::Uuid::parse(session), lumaro::Date::fromUnixSeconds(1'700'000'000),
        lumaro::Date::fromUnixSeconds(1'700'000'004), application, "com.example.app",
        UsageEventSource::unknown, "hello", *lumaro::platform::Calendar::gregorian("UTC"), random);
  };
  const TranscriptRecord notes = transcript(kSessionA, "Notes");
  const TranscriptRecord mail = transcript(kSessionB, "Mail");
  TranscriptArchiveStore& archive = bed.model().transcriptArchiveStore();
  ASSERT_TRUE(archive.append(notes));
  ASSERT_TRUE(archive.append(mail));
  bed.model().refreshTranscriptRecords();
  runQueues();
  ASSERT_EQ(published().transcriptRecords->size(), 2u);

  bed.model().deleteTranscriptRecord(notes);
  runQueues();
  EXPECT_EQ(published().transcriptRecords.get(), std::vector<TranscriptRecord>{mail});

  bed.model().deleteAllTranscripts();
  runQueues();
  EXPECT_TRUE(published().transcriptRecords->empty());
}

// --- Real files on the private PulseAudio server ---

// The coordinator with FFmpeg's file system and players in place of the simulated ones; real
// audio plays in real time, so the queues run until what a test waits for has happened.
class RecordingPlaybackOnPulseAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.available()) {
      GTEST_SKIP() << server.skipReason();
    }
    bed.emplace(
        lumaro::platform::EnvironmentVariables{}, lumaro::platform::BundleInformation{},
        [this](Host& host) {
          host.audioFiles.set(std::make_unique<lumaro::platform::FfmpegAudioFileSystem>(),
                              "ffmpeg");
          host.audioPlayers.set(
              std::make_unique<lumaro::platform::FfmpegAudioPlayers>(
                  lumaro::platform::FfmpegAudioPlayers::Options{
                      .server = {.server = server.address(), .timeout = std::chrono::seconds(5)}}),
              "ffmpeg_pulseaudio");
        });
    bed->makeModel();
    // After the application, which sets up its own logging.
    log.emplace();
  }

  // A committed recording of a 440 Hz tone of `seconds`.
  RecordingAssetManifest storedRecording(const char* session, double seconds) {
    RecordingAssetStore& store = bed->application().recordingAssets();
    auto draft = store.begin(*lumaro::Uuid::parse(session), bed->mainQueue().clock().now(),
                             UsageEventSource::nearbyPhone, lumaro::platform::Calendar::current());
    EXPECT_TRUE(draft.has_value());
    std::vector<float> tone(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < tone.size(); ++i) {
      tone[i] = static_cast<float>(
          0.5 * std::sin(2 * std::numbers::pi * 440.0 * static_cast<double>(i) / 16000.0));
    }
    auto file =
        bed->application().host().audioFiles->createForWriting(draft->temporaryMediaURL, {});
    EXPECT_TRUE(file.has_value());
    EXPECT_TRUE((*file)->write(tone).has_value());
    EXPECT_TRUE((*file)->close().has_value());
    auto manifest = store.commit(*draft, bed->mainQueue().clock().now(), draft->temporaryMediaURL,
                                 std::nullopt, std::nullopt);
    EXPECT_TRUE(manifest.has_value());
    return *manifest;
  }
  // Runs the queues until `done` holds, at most 8 s.
  bool runUntil(const std::function<bool()>& done) {
    return lumaro::test::PulseAudioTestServer::eventually(
        [&] {
          bed->workQueues().runDue();
          bed->mainQueue().runDue();
          return done();
        },
        std::chrono::milliseconds(8000));
  }
  const BridgeAppModelPublished& published() { return bed->model().published(); }
  PlaybackLines recordingLines() { return log->linesStartingWith("RECORDING ASSET"); }
  bool finishedLogged() {
    const PlaybackLines lines = recordingLines();
    return !lines.empty() && lines.back().starts_with("RECORDING ASSET playback_finished");
  }

  const lumaro::test::PulseAudioTestServer server;
  std::optional<test::BridgeAppModelTestbed> bed;
  std::optional<lumaro::ScopedLogCapture> log;
};

TEST_F(RecordingPlaybackOnPulseAudioTest, aRecordingPausesResumesAndFinishesAtItsEnd) {
  const auto recording = storedRecording(kSessionA, 0.6);
  bed->model().playRecording(recording);
  EXPECT_TRUE(published().isRecordingPlaybackPlaying.get());
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), recording.id);
  bed->model().playRecording(recording);
  EXPECT_FALSE(published().isRecordingPlaybackPlaying.get());
  bed->model().playRecording(recording);
  EXPECT_TRUE(published().isRecordingPlaybackPlaying.get());

  ASSERT_TRUE(runUntil([this] { return finishedLogged(); }));
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), std::nullopt);
  EXPECT_FALSE(published().isRecordingPlaybackPlaying.get());
  const std::string id = recording.id.uuidString();
  EXPECT_EQ(recordingLines(), (PlaybackLines{"RECORDING ASSET playback_paused record_id=" + id,
                                             "RECORDING ASSET playback_resumed record_id=" + id,
                                             "RECORDING ASSET playback_finished success=true"}));
}

TEST_F(RecordingPlaybackOnPulseAudioTest, anotherRecordingSupersedesTheOneThatPlaysUnreported) {
  const auto first = storedRecording(kSessionA, 0.3);
  const auto second = storedRecording(kSessionB, 0.6);
  bed->model().playRecording(first);
  bed->model().playRecording(second);
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), second.id);
  ASSERT_TRUE(runUntil([this] { return finishedLogged(); }));
  EXPECT_EQ(recordingLines(), (PlaybackLines{"RECORDING ASSET playback_stopped reason=superseded",
                                             "RECORDING ASSET playback_finished success=true"}));
}

TEST_F(RecordingPlaybackOnPulseAudioTest, aRecordingReplacedByTextFailsToInitializeThePlayer) {
  const auto recording = storedRecording(kSessionA, 0.3);
  const std::string text = "not a recording\n";
  ASSERT_TRUE(lumaro::writeFileAtomically(*bed->application().recordingAssets().mediaURL(recording),
                                          lumaro::Bytes(text.begin(), text.end())));
  bed->model().playRecording(recording);
  EXPECT_EQ(published().recordingPlaybackError.get(), RecordingPlaybackFailure::invalidAsset);
  EXPECT_EQ(published().recordingPlaybackAssetID.get(), std::nullopt);
  ASSERT_TRUE(runUntil([this] { return recordingLines().size() == 2; }));
  const PlaybackLines lines = recordingLines();
  EXPECT_NE(lines[0].find(" reason=invalid_asset stage=initialize_player "), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find(" prepare_result=not_attempted player_duration_ms=-1 "),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find(" error_domain=FFmpegErrorDomain "), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("RECORDING ASSET playback_integrity record_id=")) << lines[1];
  EXPECT_NE(lines[1].find(" actual_bytes=" + std::to_string(text.size()) +
                          " byte_count_match=false sha256_match=false"),
            std::string::npos)
      << lines[1];
}

}  // namespace
}  // namespace kestrune
