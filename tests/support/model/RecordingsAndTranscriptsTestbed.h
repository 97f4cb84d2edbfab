#pragma once

// The coordinator's recordings and transcripts alone, on the simulated host of a coordinator
// testbed and its virtual time: made over queues of the coordinator's labels, a recording fake of
// its port and published properties of its own, which a test may set as the role would.

#include <memory>

#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/RecordingRecordingsAndTranscriptsPort.h"

namespace kestrune::test {

class RecordingsAndTranscriptsTestbed {
 public:
  // The testbed outlives this one.
  explicit RecordingsAndTranscriptsTestbed(BridgeAppModelTestbed& bed) : bed_(bed) {}
  RecordingsAndTranscriptsTestbed(const RecordingsAndTranscriptsTestbed&) = delete;
  RecordingsAndTranscriptsTestbed& operator=(const RecordingsAndTranscriptsTestbed&) = delete;
  ~RecordingsAndTranscriptsTestbed() {
    role_.reset();
    bed_.workQueues().runDue();
    bed_.mainQueue().runDue();
  }

  // Makes the role (replacing one made before).
  RecordingsAndTranscripts& make() {
    role_.reset();
    dependencies_ = std::make_unique<BridgeAppModelDependencies>(bed_.dependencies());
    BridgeAppModelDependencies& dependencies = *dependencies_;
    role_ = std::make_unique<RecordingsAndTranscripts>(
        RecordingsAndTranscripts::Services{
            .voiceAudio = bed_.settings().voiceAudio(),
            .mainQueue = bed_.mainQueue(),
            .platform = dependencies.platform,
            .transcriptArchive = dependencies.transcriptArchiveStore,
            .recordingAssets = dependencies.recordingAssetStore,
            .localization = dependencies.localization,
            .random = dependencies.random,
            .processId = dependencies.process.processId,
            .makeWorkQueue = dependencies.makeWorkQueue,
            .archiveQueue = dependencies.makeWorkQueue("Kestrune.transcriptArchive.operations"),
            .playbackDiagnosticQueue =
                dependencies.makeWorkQueue("Kestrune.recordingPlayback.diagnostics"),
            .reloadQueue = dependencies.makeWorkQueue("Kestrune.recordingAssets.reload"),
        },
        RecordingsAndTranscripts::Writes{
            .transcriptRecords = published_.transcriptRecords,
            .recordingAssets = published_.recordingAssets,
            .recordingPlaybackError = published_.recordingPlaybackError,
            .recordingPlaybackAssetID = published_.recordingPlaybackAssetID,
            .isRecordingPlaybackPlaying = published_.isRecordingPlaybackPlaying,
        },
        port_);
    return *role_;
  }

  RecordingsAndTranscripts& role() { return *role_; }
  BridgeAppModelPublished& published() { return published_; }
  RecordingRecordingsAndTranscriptsPort& port() { return port_; }
  // Runs the queues until nothing is due.
  void settle() {
    for (int round = 0; round < 4; ++round) {
      bed_.workQueues().runDue();
      bed_.mainQueue().runDue();
    }
  }

 private:
  BridgeAppModelTestbed& bed_;
  BridgeAppModelPublished published_;
  RecordingRecordingsAndTranscriptsPort port_;
  std::unique_ptr<BridgeAppModelDependencies> dependencies_;
  std::unique_ptr<RecordingsAndTranscripts> role_;
};

}  // namespace kestrune::test
