// The coordinator's transcripts and recordings on the simulated host: what construction does
// with the two switches, how the switches are followed afterwards, the reloads of the published
// lists, and what a captured transcript changes.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Uuid.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/BridgeAppModelRoles.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/CapturedTranscript.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/crypto/RandomSource.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

constexpr std::string_view kArchiveQueue = "Kestrune.transcriptArchive.operations";
constexpr std::string_view kRecordingReloadQueue = "Kestrune.recordingAssets.reload";

const lumaro::Uuid kSessionID = *lumaro::Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// Runs what is due on the coordinator's queue of that label; answers how much ran.
std::size_t runQueueNamed(test::BridgeAppModelTestbed& bed, std::string_view label) {
  const auto labels = bed.workQueues().labels();
  const auto queues = bed.workQueues().queues();
  std::size_t ran = 0;
  for (std::size_t index = 0; index < labels.size(); ++index) {
    if (labels[index] == label) {
      ran += queues[index]->runDue();
    }
  }
  return ran;
}

CapturedTranscript capturedIntoNotes(std::string text) {
  CapturedTranscript transcript;
  transcript.sessionID = kSessionID;
  transcript.startedAt = lumaro::Date::fromUnixSeconds(1'700'000'000);
  transcript.endedAt = lumaro::Date::fromUnixSeconds(1'700'000'004);
  transcript.applicationName = "Notes";
  transcript.bundleIdentifier = "com.example.notes";
  transcript.text = std::move(text);
  return transcript;
}

TEST(BridgeAppModelTranscriptsTest, constructionFollowsBothSwitchesOnce) {
  struct Case {
    bool history;
    bool recording;
    bool captureMadeToCancel;
    bool recordingMadeToCancel;
    std::size_t transcriptReloads;
  };
  for (const Case& c : {Case{false, false, true, true, 0}, Case{true, false, false, true, 1},
                        Case{false, true, false, false, 1}, Case{true, true, false, false, 1}}) {
    SCOPED_TRACE(testing::Message() << c.history << " " << c.recording);
    test::BridgeAppModelTestbed bed;
    bed.settings().voiceAudio().localTranscriptHistoryEnabled = c.history;
    bed.settings().voiceAudio().localOriginalAudioRecordingEnabled = c.recording;
    bed.makeModel();
    EXPECT_EQ(bed.roles().recordingsAndTranscripts.transcriptCaptureMade(), c.captureMadeToCancel);
    EXPECT_EQ(bed.roles().recordingsAndTranscripts.recordingMade(), c.recordingMadeToCancel);
    EXPECT_EQ(runQueueNamed(bed, kArchiveQueue), c.transcriptReloads);
    // The recordings are reloaded once whatever the switches say.
    EXPECT_EQ(runQueueNamed(bed, kRecordingReloadQueue), 1u);
  }
}

TEST(BridgeAppModelTranscriptsTest, switchesActOnChangesOnlyAndKeepTheCaptureForRecordings) {
  test::BridgeAppModelTestbed bed;
  bed.settings().voiceAudio().localTranscriptHistoryEnabled = true;
  bed.settings().voiceAudio().localOriginalAudioRecordingEnabled = true;
  bed.makeModel();
  bed.workQueues().runDue();

  // Assigning the value the switch already has does nothing.
  bed.settings().voiceAudio().localTranscriptHistoryEnabled = true;
  bed.settings().voiceAudio().localOriginalAudioRecordingEnabled = true;
  EXPECT_EQ(runQueueNamed(bed, kArchiveQueue), 0u);
  EXPECT_EQ(runQueueNamed(bed, kRecordingReloadQueue), 0u);

  // History off while recordings stay on: the list is reloaded and the capture is kept.
  bed.settings().voiceAudio().localTranscriptHistoryEnabled = false;
  EXPECT_EQ(runQueueNamed(bed, kArchiveQueue), 1u);
  EXPECT_FALSE(bed.roles().recordingsAndTranscripts.transcriptCaptureMade());

  // Recordings off: the recording is cancelled and the list reloaded; with both off the
  // capture is cancelled too.
  bed.settings().voiceAudio().localOriginalAudioRecordingEnabled = false;
  EXPECT_TRUE(bed.roles().recordingsAndTranscripts.recordingMade());
  EXPECT_EQ(runQueueNamed(bed, kRecordingReloadQueue), 1u);
  bed.settings().voiceAudio().localTranscriptHistoryEnabled = true;
  bed.settings().voiceAudio().localTranscriptHistoryEnabled = false;
  EXPECT_TRUE(bed.roles().recordingsAndTranscripts.transcriptCaptureMade());
}

TEST(BridgeAppModelTranscriptsTest, reloadsPublishAChangedListOnlyOnce) {
  test::BridgeAppModelTestbed bed;
  BridgeAppModel& model = bed.makeModel();
  bed.workQueues().runDue();
  bed.mainQueue().runDue();

  lumaro::platform::SystemRandomSource random;
  const TranscriptRecord record = TranscriptRecord::make(
      kSessionID, lumaro::Date::fromUnixSeconds(1'700'000'000),
      lumaro::Date::fromUnixSeconds(1'700'000'004), "Notes", "com.example.notes",
      UsageEventSource::unknown, "hello", *lumaro::platform::Calendar::gregorian("UTC"), random);
  ASSERT_TRUE(model.transcriptArchiveStore().append(record));

  int transcriptPublications = 0;
  int recordingPublications = 0;
  auto transcripts = model.published().transcriptRecords.onDidChange(
      [&](const auto&) { ++transcriptPublications; });
  auto recordings =
      model.published().recordingAssets.onDidChange([&](const auto&) { ++recordingPublications; });
  for (int round = 0; round < 2; ++round) {
    model.refreshTranscriptRecords();
    model.refreshRecordingAssets();
    bed.workQueues().runDue();
    bed.mainQueue().runDue();
  }
  EXPECT_EQ(transcriptPublications, 1);
  EXPECT_EQ(model.published().transcriptRecords.get(), std::vector<TranscriptRecord>{record});
  // The store holds no recording: the empty list is the one already published.
  EXPECT_EQ(recordingPublications, 0);
}

TEST(BridgeAppModelTranscriptsTest, aFailedArchiveLoadLogsOnceAndKeepsTheList) {
  test::BridgeAppModelTestbed bed;
  BridgeAppModel& model = bed.makeModel();
  bed.workQueues().runDue();
  bed.mainQueue().runDue();
  // A file where the archive's folder belongs cannot be listed.
  const auto root = model.transcriptArchiveStore().rootDirectoryURL();
  ASSERT_TRUE(root);
  std::filesystem::create_directories(root->parent_path());
  std::ofstream(*root) << "not a folder";

  lumaro::ScopedLogCapture log;
  model.refreshTranscriptRecords();
  bed.workQueues().runDue();
  bed.mainQueue().runDue();
  const auto failures = log.linesStartingWith("TRANSCRIPT ARCHIVE load_failed reason=load_all ");
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find(" error_domain="), std::string::npos);
  EXPECT_NE(failures[0].find(" error_code="), std::string::npos);
  EXPECT_TRUE(model.published().transcriptRecords->empty());
}

TEST(BridgeAppModelTranscriptsTest, aBlankTranscriptIsObservedAndNamesTheRecordingButIsNotKept) {
  test::BridgeAppModelTestbed bed;
  bed.settings().voiceAudio().localTranscriptHistoryEnabled = true;
  bed.settings().voiceAudio().localOriginalAudioRecordingEnabled = true;
  BridgeAppModel& model = bed.makeModel();
  auto peer = bed.peer();
  bed.workQueues().runDue();
  bed.mainQueue().runDue();
  peer.bluetooth().transcriptDiagnosticOperations = {{kSessionID, 7}, {kSessionID, 8}};

  RecordingAssetCoordinator& recording = bed.roles().recordingsAndTranscripts.recording();
  recording.start(kSessionID, lumaro::Date::fromUnixSeconds(1'700'000'000),
                  UsageEventSource::unknown, std::nullopt, std::nullopt);
  const std::vector<std::int16_t> samples(1600, 100);
  recording.append(samples);

  lumaro::ScopedLogCapture log;
  bed.roles().recordingsAndTranscripts.archiveCapturedTranscript(capturedIntoNotes(" \n\t"));
  EXPECT_EQ(log.linesStartingWith("TRANSCRIPT OBSERVATION"),
            std::vector<std::string>{
                "TRANSCRIPT OBSERVATION operation_id=7 phase=observed text_present=false "
                "observation_source=existing_public_capture external_capture=unknown "
                "trigger_down_to_first_transcript_observation_ms=unknown"});
  // Only the first entry of the session is taken.
  EXPECT_EQ(peer.bluetooth().transcriptDiagnosticOperations,
            (std::vector<std::pair<lumaro::Uuid, std::uint64_t>>{{kSessionID, 8}}));

  recording.finish(lumaro::Date::fromUnixSeconds(1'700'000'004), "completed");
  bed.workQueues().runDue();
  bed.mainQueue().runDue();
  bed.workQueues().runDue();
  bed.mainQueue().runDue();
  ASSERT_EQ(model.published().recordingAssets->size(), 1u);
  EXPECT_EQ(model.published().recordingAssets->front().applicationName,
            std::optional<std::string>("Notes"));
  EXPECT_TRUE(model.published().transcriptRecords->empty());
}

}  // namespace
}  // namespace kestrune
