#pragma once

// The coordinator's recordings and transcripts: the transcript capture and the recording of the
// voice, each made on first use; the archiving of a captured transcript; the reloads of the two
// published lists and the archive's and the stored recordings' changes, off the main queue; the
// two settings switches that decide whether the capture keeps running; and the playback, export
// and deletion of stored recordings. Owned by the coordinator; main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/SystemError.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Foundation/dispatch/WorkQueueScope.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class AudioPlayer;
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

class VoiceAudioSettingsStore;
class LocalizationStore;
class RecordingAssetCoordinator;
class RecordingAssetStore;
class RecordingsAndTranscriptsPort;
class TranscriptArchiveStore;
class TranscriptCaptureCoordinator;
enum class RecordingPlaybackFailure;
struct BridgeAppModelPlatform;
struct CapturedTranscript;
struct RecordingAssetManifest;
struct TranscriptRecord;

class RecordingsAndTranscripts {
 public:
  // Each reference outlives the role; the queues are the role's from now on.
  struct Services {
    // The two switches that keep the capture running.
    VoiceAudioSettingsStore& voiceAudio;
    lumaro::MainQueue& mainQueue;
    const BridgeAppModelPlatform& platform;
    TranscriptArchiveStore& transcriptArchive;
    RecordingAssetStore& recordingAssets;
    const LocalizationStore& localization;
    lumaro::platform::RandomSource& random;
    int processId;
    lumaro::WorkQueueFactory makeWorkQueue;
    // Where the archive changes and reloads; where a failed playback's file is checked; where
    // the stored recordings are deleted and reloaded.
    std::unique_ptr<lumaro::WorkQueue> archiveQueue;
    std::unique_ptr<lumaro::WorkQueue> playbackDiagnosticQueue;
    std::unique_ptr<lumaro::WorkQueue> reloadQueue;
  };

  // The published properties the role alone writes.
  struct Writes {
    lumaro::Published<std::vector<TranscriptRecord>>& transcriptRecords;
    lumaro::Published<std::vector<RecordingAssetManifest>>& recordingAssets;
    lumaro::Published<std::optional<RecordingPlaybackFailure>>& recordingPlaybackError;
    lumaro::Published<std::optional<lumaro::Uuid>>& recordingPlaybackAssetID;
    lumaro::Published<bool>& isRecordingPlaybackPlaying;
  };

  using ArchiveJob = std::function<std::optional<lumaro::SystemError>(TranscriptArchiveStore&)>;

  RecordingsAndTranscripts(Services services, Writes writes, RecordingsAndTranscriptsPort& port);
  // What the queues, the player and the capture answer after the role is gone finds it gone.
  ~RecordingsAndTranscripts();
  RecordingsAndTranscripts(const RecordingsAndTranscripts&) = delete;
  RecordingsAndTranscripts& operator=(const RecordingsAndTranscripts&) = delete;

  // ---- The capture ----

  // Made on first use, then kept.
  TranscriptCaptureCoordinator& transcriptCapture();
  RecordingAssetCoordinator& recording();
  // Whether each is made yet.
  bool transcriptCaptureMade() const { return transcriptCapture_ != nullptr; }
  bool recordingMade() const { return recording_ != nullptr; }
  // Follows the transcript-history and original-audio switches; each delivers its value at once.
  void followSwitches();
  // A transcript the capture read: the waiting stream diagnostics learn of it, the recording of
  // the session is named after its application, and the archive keeps it when history is on
  // and it holds text.
  void archiveCapturedTranscript(const CapturedTranscript& transcript);
  // The coordinator's stop: the capture, the recording and the playback end.
  void stop();

  // ---- The published lists ----

  // Reload the archive's records and the stored recordings; each returns at once and
  // republishes its list on the main queue only when it changed.
  void refreshTranscriptRecords();
  void refreshRecordingAssets();
  // Runs the job on the archive's queue, then reloads and republishes the records. The job
  // answers the failure it met; a failed job or reload leaves the published records as they are.
  void updateTranscriptArchive(ArchiveJob job);

  // ---- Playback, export and deletion ----

  void stopPlayback(std::string_view reason);
  // Starts the recording, or pauses or resumes it when it is the one loaded. A failure is
  // published, not returned.
  void play(const RecordingAssetManifest& manifest);
  // Asks where to save the recording's file and copies it there, an existing file there going
  // to the trash first. A failure is logged only.
  void exportRecording(const RecordingAssetManifest& manifest);
  // Each stops whatever recording plays, deletes off the main queue and then reloads the list.
  void deleteRecording(const RecordingAssetManifest& manifest);
  void deleteRecordingApplication(const std::string& applicationKey);
  void deleteAllRecordings();
  void deleteTranscriptRecord(const TranscriptRecord& record);
  void deleteTranscriptApplication(const std::string& applicationKey);
  void deleteAllTranscripts();
  // Publishes that no playback failure is to be shown.
  void clearPlaybackError();

 private:
  // The player numbered `playerSerial` played to its end; nothing unless it is still the loaded
  // one.
  void playerDidFinish(std::uint64_t playerSerial, bool successfully);
  // Checks the size and digest of a recording whose playback failed, off the main queue, and
  // logs what it found.
  void logPlaybackIntegrity(const RecordingAssetManifest& manifest);
  // Runs a deletion of stored recordings on the reload queue; a failure logs the line, a
  // success reloads the published list.
  // Publishes a reloaded list on the main queue while the role lives, unless it is the one
  // already published. Made on the main queue; called from any thread.
  template <class Record>
  std::function<void(std::vector<Record>)> publishing(
      lumaro::Published<std::vector<Record>>& published);
  void deleteRecordingsOffMain(std::string failureLine,
                               std::function<bool(RecordingAssetStore&)> deletion);

  VoiceAudioSettingsStore& voiceAudio_;
  lumaro::MainQueue& mainQueue_;
  const BridgeAppModelPlatform& platform_;
  TranscriptArchiveStore& transcriptArchive_;
  RecordingAssetStore& recordingAssets_;
  const LocalizationStore& localization_;
  lumaro::platform::RandomSource& random_;
  int processId_;
  lumaro::WorkQueueFactory makeWorkQueue_;
  Writes writes_;
  RecordingsAndTranscriptsPort& port_;

  std::unique_ptr<lumaro::WorkQueue> archiveQueue_;
  std::unique_ptr<lumaro::WorkQueue> playbackDiagnosticQueue_;
  std::unique_ptr<lumaro::WorkQueue> reloadQueue_;
  std::unique_ptr<TranscriptCaptureCoordinator> transcriptCapture_;
  std::unique_ptr<RecordingAssetCoordinator> recording_;

  // The player of the loaded recording; absent while none is loaded.
  std::unique_ptr<lumaro::platform::AudioPlayer> player_;
  // Numbers each player made, so that a finish reported late by a replaced one is told apart.
  std::uint64_t playerSerial_ = 0;
  lumaro::Subscription historySwitch_;
  lumaro::Subscription recordingSwitch_;

  // The jobs on the work queues skip their work once the role is gone.
  lumaro::WorkQueueScope jobs_;
  // What the work queues, the writers and the player hand back to the main queue. Declared
  // last: ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
