// The recordings and transcripts alone over a fake of their port: what a captured transcript
// takes from the voice road's waiting streams, names and keeps, and the archive's changes that
// republish its records only when they succeed.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Foundation/Uuid.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_session/CapturedTranscript.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingsAndTranscriptsTestbed.h"

namespace kestrune {
namespace {

using Lines = std::vector<std::string>;

const lumaro::Uuid kSessionID = *lumaro::Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const lumaro::Uuid kOtherSessionID = *lumaro::Uuid::parse("7F9619FF-8B86-D011-B42D-00C04FC964FF");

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

class RecordingsAndTranscriptsTest : public ::testing::Test {
 protected:
  RecordingsAndTranscriptsTest() {
    bed.settings().voiceAudio().localTranscriptHistoryEnabled = true;
    bed.settings().voiceAudio().localOriginalAudioRecordingEnabled = true;
    records.make();
  }

  RecordingsAndTranscripts& role() { return records.role(); }
  BridgeAppModelPublished& published() { return records.published(); }

  test::BridgeAppModelTestbed bed;
  test::RecordingsAndTranscriptsTestbed records{bed};
  lumaro::ScopedLogCapture log;
};

TEST_F(RecordingsAndTranscriptsTest, ABlankTranscriptIsObservedAndNamesTheRecordingButIsNotKept) {
  records.port().waitingObservations = {{kOtherSessionID, 6}, {kSessionID, 7}, {kSessionID, 8}};
  RecordingAssetCoordinator& recording = role().recording();
  recording.start(kSessionID, lumaro::Date::fromUnixSeconds(1'700'000'000),
                  UsageEventSource::unknown, std::nullopt, std::nullopt);
  recording.append(std::vector<std::int16_t>(1600, 100));

  role().archiveCapturedTranscript(capturedIntoNotes(" \n\t"));
  EXPECT_EQ(log.linesStartingWith("TRANSCRIPT OBSERVATION"),
            Lines{"TRANSCRIPT OBSERVATION operation_id=7 phase=observed text_present=false "
                  "observation_source=existing_public_capture external_capture=unknown "
                  "trigger_down_to_first_transcript_observation_ms=unknown"});
  EXPECT_EQ(
      records.port().waitingObservations,
      (std::vector<std::pair<lumaro::Uuid, std::uint64_t>>{{kOtherSessionID, 6}, {kSessionID, 8}}));

  recording.finish(lumaro::Date::fromUnixSeconds(1'700'000'004), "completed");
  records.settle();
  ASSERT_EQ(published().recordingAssets->size(), 1u);
  EXPECT_EQ(published().recordingAssets->front().applicationName,
            std::optional<std::string>("Notes"));
  EXPECT_TRUE(published().transcriptRecords->empty());
}

TEST_F(RecordingsAndTranscriptsTest, ATranscriptWithTextIsKeptWhileHistoryIsOn) {
  role().archiveCapturedTranscript(capturedIntoNotes("  hello  "));
  records.settle();
  ASSERT_EQ(published().transcriptRecords->size(), 1u);
  EXPECT_EQ(published().transcriptRecords->front().originalTranscript, "hello");
  EXPECT_TRUE(log.linesStartingWith("TRANSCRIPT OBSERVATION").empty()) << "no stream waited";

  bed.settings().voiceAudio().localTranscriptHistoryEnabled = false;
  role().archiveCapturedTranscript(capturedIntoNotes("again"));
  records.settle();
  EXPECT_EQ(published().transcriptRecords->size(), 1u);
}

TEST_F(RecordingsAndTranscriptsTest, AFailedArchiveUpdateKeepsThePublishedRecords) {
  TranscriptRecord kept;
  kept.localDateKey = "2026-12-15";
  published().transcriptRecords = std::vector{kept};
  role().updateTranscriptArchive([](TranscriptArchiveStore&) -> std::optional<lumaro::SystemError> {
    return lumaro::SystemError{"test", 5};
  });
  records.settle();
  EXPECT_EQ(log.linesStartingWith("TRANSCRIPT ARCHIVE"), Lines{"TRANSCRIPT ARCHIVE update_failed"});
  EXPECT_EQ(published().transcriptRecords.get(), std::vector{kept});

  // A job that succeeds publishes what the archive holds afterwards.
  role().updateTranscriptArchive(
      [](TranscriptArchiveStore&) -> std::optional<lumaro::SystemError> { return std::nullopt; });
  records.settle();
  EXPECT_TRUE(published().transcriptRecords.get().empty());
}

}  // namespace
}  // namespace kestrune
