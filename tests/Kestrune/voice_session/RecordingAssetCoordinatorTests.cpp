// The recording coordinator over a real store on a temporary root and the simulated audio
// files, on a virtual clock so every time in its log lines is exact: the saved line and its
// counters, the recording switch, a start that supersedes, the application of a session,
// cancelling, each failure with the line it leaves, and what its destruction waits for. Closes
// and commits run on the writers' virtual queues when the test runs them.

#include "Kestrune/voice_session/RecordingAssetCoordinator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Kestrune/voice_session/VoiceRecordingWriter.h"
#include "Platform/audio_file/sim/SimAudioFileSystem.h"
#include "Platform/calendar/Calendar.h"
#include "tests/Kestrune/voice_session/LocalStoreTestSupport.h"
#include "tests/support/VirtualWorkQueueSet.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using lumaro::Date;
using lumaro::SystemError;

lumaro::Uuid recordingCoordinatorSession(int n) {
  char text[40];
  std::snprintf(text, sizeof text, "9B2C7A10-1D2E-4F30-8A41-%012d", n);
  return *lumaro::Uuid::parse(text);
}

// The log lines in the order they came, while it lives.
class RecordingLogLines final : public lumaro::LogSink {
 public:
  RecordingLogLines() : guard_(*this) {}
  void write(std::string line) override { lines_.push_back(std::move(line)); }
  // The `count`-th line (from 1) that starts with the prefix; empty when there is none.
  std::string line(const std::string& prefix, int count = 1) const {
    int seen = 0;
    for (const std::string& line : lines_) {
      if (line.starts_with(prefix) && ++seen == count) {
        return line;
      }
    }
    return {};
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  lumaro::ScopedLogSink guard_;
};

std::vector<std::int16_t> recordingBatch(std::size_t count, std::int16_t value = 1000) {
  return std::vector<std::int16_t>(count, value);
}

// The writer's summary when nothing moved the clock: every uptime is the virtual clock's 1000 s.
std::string stillClockSummary(std::int64_t written, std::int64_t rejected = 0) {
  const std::string firstWrite = written > 0 ? "1000000" : "unknown";
  return "audio_written_samples=" + std::to_string(written) +
         " audio_written_ms=" + std::to_string(written * 1000 / 16000) +
         " writer_rejected_samples=" + std::to_string(rejected) +
         " writer_failures=0 writer_queue_max_wait_ms=0 writer_max_write_ms=0"
         " writer_first_write_uptime_ms=" +
         firstWrite + " writer_last_write_uptime_ms=" + firstWrite +
         " writer_finish_uptime_ms=1000000 writer_basis=av_audio_file_write_returned"
         " error_domain=none error_code=0";
}

// The finish counters, taken at the same still uptime.
std::string stillClockCounters(std::int64_t submitted, std::int64_t disabled) {
  return " writer_submitted_samples=" + std::to_string(submitted) +
         " recorder_disabled_samples=" + std::to_string(disabled) +
         " recorder_finish_requested_uptime_ms=1000000";
}

std::string stillClockTail(std::int64_t written, std::int64_t submitted, std::int64_t disabled) {
  return stillClockSummary(written) + stillClockCounters(submitted, disabled);
}

class RecordingAssetCoordinatorTest : public ::testing::Test {
 protected:
  RecordingAssetCoordinatorTest() { makeCoordinator(); }

  void makeCoordinator() {
    coordinator = std::make_unique<RecordingAssetCoordinator>(
        RecordingAssetCoordinator::Services{store, audioFiles, clock, writerQueues.factory(),
                                            [] { return shanghai(); }},
        [this] { return enabled; },
        [this](const RecordingAssetManifest& manifest) { commits.push_back(manifest); });
  }

  static lumaro::platform::Calendar shanghai() {
    return lumaro::platform::Calendar::gregorian("Asia/Shanghai").value();
  }

  // Starts a session at the clock's wall time.
  void start(int session, std::optional<std::uint64_t> operationID = 7,
             std::optional<FrontmostApplicationMetadata> application = std::nullopt) {
    coordinator->start(recordingCoordinatorSession(session), clock.now(),
                       UsageEventSource::bluetoothRemote, application, operationID);
  }
  void append(std::size_t count, std::int16_t value = 1000) {
    const auto batch = recordingBatch(count, value);
    coordinator->append(batch);
  }
  // Runs the writers' queues: their writes, closes, commits and discards.
  void runWriters() { writerQueues.runDue(); }

  std::vector<RecordingAssetManifest> stored() { return store.loadAll().value(); }
  fs::path sessionFolder(int session) const {
    const auto calendar = shanghai();
    return root / TranscriptRecord::makeLocalDateKey(Date{800000000.0}, calendar) /
           recordingCoordinatorSession(session).lowercaseString();
  }

  localstore_test::LocalStoreHome home;
  fs::path root = *RecordingAssetStore::defaultRootDirectoryURL(home.paths);
  bool failTrash = false;
  lumaro::test::SequenceRandomSource random;
  RecordingAssetStore store{
      {root, home.fileManager,
       [this](const fs::path& path) -> lumaro::Expected<void, lumaro::FileError> {
         if (failTrash) {
           return lumaro::Unexpected<lumaro::FileError>(
               lumaro::FileError{"trash", EIO, path.string()});
         }
         return home.fileManager->trashItem(path);
       }},
      home.storeQueue,
      random};
  lumaro::platform::SimAudioFileSystem audioFiles;
  lumaro::VirtualClock clock;
  lumaro::test::VirtualWorkQueueSet writerQueues{clock};
  bool enabled = true;
  RecordingLogLines log;
  std::vector<RecordingAssetManifest> commits;
  std::unique_ptr<RecordingAssetCoordinator> coordinator;
};

TEST_F(RecordingAssetCoordinatorTest, SavesTwoSecondsWithTheWholeSavedLine) {
  start(1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"RECORDING ASSET started operation_id=7"});
  append(16000);
  append(16000);
  coordinator->finish(clock.now().addingSeconds(2), "session_end");
  runWriters();

  const std::string saved = log.line("RECORDING ASSET saved");
  const auto manifests = stored();
  ASSERT_EQ(manifests.size(), 1u);
  const RecordingAssetManifest& manifest = manifests.front();
  EXPECT_EQ(saved,
            "RECORDING ASSET saved reason=session_end duration_ms=2000 audio_ms=2000 "
            "audio_samples=32000 audio_samples_basis=writer_submitted bytes=" +
                std::to_string(manifest.byteCount) + " operation_id=7 " +
                stillClockTail(32000, 32000, 0));
  EXPECT_EQ(manifest.sessionID, recordingCoordinatorSession(1));
  EXPECT_EQ(manifest.byteCount,
            static_cast<std::int64_t>(fs::file_size(root / manifest.relativeMediaPath)));
  EXPECT_EQ(audioFiles.framesWritten(sessionFolder(1) / "recording.partial.m4a").size(), 32000u);
  EXPECT_TRUE(audioFiles.isCompleted(sessionFolder(1) / "recording.partial.m4a"));
  EXPECT_EQ(commits, manifests);
}

TEST_F(RecordingAssetCoordinatorTest, AudioMillisecondsAreCutToWholeOnes) {
  start(1, std::nullopt);
  append(15999);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  const std::string saved = log.line("RECORDING ASSET saved");
  EXPECT_NE(saved.find(" audio_ms=999 audio_samples=15999 "), std::string::npos) << saved;
  EXPECT_NE(saved.find(" audio_written_ms=999 "), std::string::npos) << saved;
}

TEST_F(RecordingAssetCoordinatorTest, SamplesOutsideASessionOrWithTheSwitchOffAreNotWritten) {
  append(500);  // no session: neither written nor counted
  start(1);
  append(800);
  enabled = false;
  append(300);
  append(200);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  const std::string saved = log.line("RECORDING ASSET saved");
  EXPECT_TRUE(saved.ends_with(stillClockTail(800, 800, 500))) << saved;
  EXPECT_EQ(audioFiles.framesWritten(sessionFolder(1) / "recording.partial.m4a").size(), 800u);
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(RecordingAssetCoordinatorTest, WithTheSwitchOffAStartRecordsNothing) {
  enabled = false;
  start(1);
  start(2, std::nullopt);
  append(100);
  coordinator->finish(clock.now(), "session_end");
  coordinator->cancel("app_stop");
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"RECORDING ASSET skipped reason=disabled operation_id=7"});
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(RecordingAssetCoordinatorTest, AStartWhileRecordingSupersedesTheFirst) {
  start(1, 11);
  append(1600);
  clock.advance(lumaro::fromSeconds(3));
  start(2, 12);
  append(3200);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();

  const std::string first = log.line("RECORDING ASSET saved reason=superseded");
  const std::string second = log.line("RECORDING ASSET saved reason=session_end");
  EXPECT_NE(first.find(" duration_ms=3000 audio_ms=100 audio_samples=1600 "), std::string::npos)
      << first;
  EXPECT_NE(first.find(" operation_id=11 "), std::string::npos) << first;
  EXPECT_NE(second.find(" audio_samples=3200 "), std::string::npos) << second;
  EXPECT_NE(second.find(" operation_id=12 "), std::string::npos) << second;
  EXPECT_EQ(log.line("RECORDING ASSET started", 2), "RECORDING ASSET started operation_id=12");
  EXPECT_EQ(stored().size(), 2u);
}

TEST_F(RecordingAssetCoordinatorTest, TheApplicationOfASessionReachesItsManifest) {
  start(1, 7, FrontmostApplicationMetadata{"Notes", "com.apple.Notes"});
  // While it records, a later application replaces the frontmost one for the manifest.
  coordinator->updateApplication(recordingCoordinatorSession(1), "TextEdit", "com.apple.TextEdit");
  append(160);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  ASSERT_NE(log.line("RECORDING ASSET saved"), "");
  auto manifest = stored().front();
  EXPECT_EQ(manifest.applicationName, "TextEdit");
  EXPECT_EQ(manifest.bundleIdentifier, "com.apple.TextEdit");
  EXPECT_TRUE(manifest.applicationKey.has_value());

  // Once committed, the stored manifest is rewritten.
  coordinator->updateApplication(recordingCoordinatorSession(1), "Mail", "com.apple.mail");
  manifest = stored().front();
  EXPECT_EQ(manifest.applicationName, "Mail");
  EXPECT_EQ(manifest.bundleIdentifier, "com.apple.mail");

  // A session it does not know: nothing changes and nothing is logged.
  const auto linesBefore = log.lines();
  coordinator->updateApplication(recordingCoordinatorSession(99), "Mail", "com.apple.mail");
  EXPECT_EQ(log.lines(), linesBefore);
  EXPECT_EQ(stored().size(), 1u);
}

TEST_F(RecordingAssetCoordinatorTest, AFrontmostApplicationAloneNamesTheRecording) {
  start(1, 7, FrontmostApplicationMetadata{"Notes", "com.apple.Notes"});
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  ASSERT_NE(log.line("RECORDING ASSET saved"), "");
  EXPECT_EQ(stored().front().applicationName, "Notes");
}

TEST_F(RecordingAssetCoordinatorTest, AFailedManifestUpdateIsLogged) {
  start(1);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  ASSERT_NE(log.line("RECORDING ASSET saved"), "");
  home.fileManager->failStep("writeFileAtomically", "manifest.json");
  coordinator->updateApplication(recordingCoordinatorSession(1), "Mail", "com.apple.mail");
  EXPECT_EQ(log.lines().back(), "RECORDING ASSET metadata_update_failed");
}

TEST_F(RecordingAssetCoordinatorTest, CancelMovesTheSessionFolderToTheTrash) {
  coordinator->cancel("app_stop");
  runWriters();
  EXPECT_TRUE(log.lines().empty());

  start(1, 5, FrontmostApplicationMetadata{"Notes", "com.apple.Notes"});
  append(1600);
  coordinator->cancel("app_stop");
  runWriters();
  EXPECT_EQ(log.line("RECORDING ASSET canceled"),
            "RECORDING ASSET canceled reason=app_stop operation_id=5");
  EXPECT_FALSE(fs::exists(sessionFolder(1)));
  EXPECT_TRUE(fs::exists(home.trashed(recordingCoordinatorSession(1).lowercaseString())));
  EXPECT_TRUE(stored().empty());
  EXPECT_TRUE(commits.empty());
}

TEST_F(RecordingAssetCoordinatorTest, AFailedDiscardCarriesErrorFieldsOnlyWithContext) {
  failTrash = true;
  start(1, 5);
  coordinator->cancel("feature_disabled");
  runWriters();
  EXPECT_EQ(log.line("RECORDING ASSET cancel_failed"),
            "RECORDING ASSET cancel_failed reason=feature_disabled operation_id=5 "
            "error_domain=NSPOSIXErrorDomain error_code=5");
  start(2, std::nullopt);
  coordinator->cancel("app_stop");
  runWriters();
  EXPECT_EQ(log.line("RECORDING ASSET cancel_failed", 2),
            "RECORDING ASSET cancel_failed reason=app_stop");
}

TEST_F(RecordingAssetCoordinatorTest, AFailedWriteRejectsLaterBatchesAndFailsTheFinish) {
  audioFiles.failWrite(2, SystemError{"NSPOSIXErrorDomain", 28, "disk full"});
  start(1, 3);
  append(100);
  append(200);
  append(300);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  EXPECT_EQ(log.line("RECORDING ASSET finalize_failed"),
            "RECORDING ASSET finalize_failed reason=writer operation_id=3 "
            "audio_written_samples=100 audio_written_ms=6 writer_rejected_samples=500 "
            "writer_failures=1 writer_queue_max_wait_ms=0 writer_max_write_ms=0 "
            "writer_first_write_uptime_ms=1000000 writer_last_write_uptime_ms=1000000 "
            "writer_finish_uptime_ms=1000000 writer_basis=av_audio_file_write_returned "
            "error_domain=NSPOSIXErrorDomain error_code=28 writer_submitted_samples=600 "
            "recorder_disabled_samples=0 recorder_finish_requested_uptime_ms=1000000");
  EXPECT_EQ(audioFiles.writeCount(), 2);  // the third batch never reached the file
  EXPECT_TRUE(fs::exists(sessionFolder(1) / "recording.partial.m4a"));
  EXPECT_FALSE(fs::exists(sessionFolder(1) / "manifest.json"));
}

TEST_F(RecordingAssetCoordinatorTest, AFailedCloseIsAFailedWriteAndCommitsNothing) {
  audioFiles.failNextClose(SystemError{"FFmpegErrorDomain", -541478725, "trailer"});
  start(1, std::nullopt);
  append(1600);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  const std::string failed = log.line("RECORDING ASSET finalize_failed");
  EXPECT_TRUE(
      failed.starts_with("RECORDING ASSET finalize_failed reason=writer "
                         "audio_written_samples=1600 audio_written_ms=100 "
                         "writer_rejected_samples=0 writer_failures=1 "))
      << failed;
  EXPECT_NE(failed.find(" error_domain=FFmpegErrorDomain error_code=-541478725 "),
            std::string::npos)
      << failed;
  EXPECT_TRUE(fs::exists(sessionFolder(1) / "recording.partial.m4a"));
  EXPECT_TRUE(stored().empty());
}

TEST_F(RecordingAssetCoordinatorTest, AFailedCommitIsLoggedWithTheStoreError) {
  home.fileManager->failStep("writeFileAtomically", "manifest.json");
  start(1, 4);
  append(160);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  EXPECT_EQ(log.line("RECORDING ASSET finalize_failed"),
            "RECORDING ASSET finalize_failed reason=store operation_id=4 "
            "error_domain=NSPOSIXErrorDomain error_code=5" +
                stillClockCounters(160, 0) + " " + stillClockSummary(160));
  EXPECT_TRUE(commits.empty());
}

TEST_F(RecordingAssetCoordinatorTest, AWriterClosedWithoutAWriteHasNoWriteTimes) {
  start(1);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  const std::string saved = log.line("RECORDING ASSET saved");
  EXPECT_TRUE(saved.ends_with(stillClockTail(0, 0, 0))) << saved;
  EXPECT_NE(saved.find("writer_first_write_uptime_ms=unknown writer_last_write_uptime_ms=unknown"),
            std::string::npos);
}

TEST_F(RecordingAssetCoordinatorTest, AStartThatCannotBeginIsLogged) {
  home.fileManager->failStep("createDirectory");
  start(1, std::nullopt);
  start(2, 9);
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"RECORDING ASSET start_failed",
                                      "RECORDING ASSET start_failed operation_id=9 "
                                      "error_domain=NSPOSIXErrorDomain error_code=5"}));
  append(100);
  coordinator->finish(clock.now(), "session_end");
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(RecordingAssetCoordinatorTest, AWriterThatCannotBeMadeDiscardsTheDraft) {
  audioFiles.refuseNextCreation(SystemError{"FFmpegErrorDomain", -1, "no encoder"});
  start(1, 9);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"RECORDING ASSET start_failed operation_id=9 "
                                                  "error_domain=FFmpegErrorDomain error_code=-1"});
  EXPECT_FALSE(fs::exists(sessionFolder(1)));
  EXPECT_TRUE(fs::exists(home.trashed(recordingCoordinatorSession(1).lowercaseString())));
}

TEST_F(RecordingAssetCoordinatorTest, ASessionWithoutAnOperationIdentifierLogsBareLines) {
  start(1, std::nullopt);
  append(160);
  coordinator->finish(clock.now().addingSeconds(1), "session_end");
  runWriters();
  const std::string saved = log.line("RECORDING ASSET saved");
  EXPECT_EQ(log.lines().front(), "RECORDING ASSET started");
  EXPECT_EQ(saved.find("operation_id"), std::string::npos) << saved;
}

TEST_F(RecordingAssetCoordinatorTest, TheLogTextsOfContextAndError) {
  EXPECT_EQ(RecordingAssetCoordinator::diagnosticContext(42), " operation_id=42");
  EXPECT_EQ(RecordingAssetCoordinator::diagnosticContext(std::nullopt), "");
  const lumaro::SystemError error{"NSPOSIXErrorDomain", 2};
  EXPECT_EQ(RecordingAssetCoordinator::diagnosticError(error, 1),
            " error_domain=NSPOSIXErrorDomain error_code=2");
  EXPECT_EQ(RecordingAssetCoordinator::diagnosticError(error, std::nullopt), "");
}

// Destruction ends a recording still in progress, or waits for one already finished, on its
// writer's queue: the batches are written and the file closed before the coordinator is gone,
// but a close that ends once the coordinator is going commits nothing and logs nothing.
TEST_F(RecordingAssetCoordinatorTest, DestructionClosesTheWriterFirstAndCommitsNothing) {
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished ? "finished" : "in progress");
    const int session = finished ? 2 : 1;
    makeCoordinator();
    start(session, 5);
    append(1600);
    if (finished) {
      coordinator->finish(clock.now().addingSeconds(1), "session_end");
    }
    coordinator.reset();
    EXPECT_EQ(writerQueues.runDue(), 0u);
    const fs::path partial = sessionFolder(session) / "recording.partial.m4a";
    EXPECT_EQ(audioFiles.framesWritten(partial).size(), 1600u);
    EXPECT_TRUE(audioFiles.isCompleted(partial));
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(commits.empty());
    EXPECT_EQ(log.lines().back(), "RECORDING ASSET started operation_id=5");
  }
}

TEST_F(RecordingAssetCoordinatorTest, DestructionWaitsForACancelInProgress) {
  start(1, 5);
  append(16000);
  coordinator->cancel("app_stop");
  coordinator.reset();
  // The discard happened before the coordinator went, since it holds the store.
  EXPECT_FALSE(fs::exists(sessionFolder(1)));
  EXPECT_EQ(log.lines().back(), "RECORDING ASSET canceled reason=app_stop operation_id=5");
}

}  // namespace
}  // namespace kestrune
