#pragma once

// What the transcript history and the statistics page's calendar read and call of the
// coordinator: the archived transcripts and stored recordings, their playback and deletions.
// The application hands it an adapter over the coordinator
// (coordinator/BridgeAppModelSettingsTranscriptsCoordinator); tests a recording fake. Main queue
// only, like the coordinator itself.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"

namespace kestrune {

enum class RecordingPlaybackFailure;
struct RecordingAssetManifest;
struct TranscriptRecord;

class SettingsTranscriptsCoordinator {
 public:
  virtual ~SettingsTranscriptsCoordinator() = default;

  // Every archived transcript and every stored recording, newest end first, each list replaced
  // as a whole when a reload finds it changed.
  virtual const lumaro::Published<std::vector<TranscriptRecord>>& transcriptRecords() const = 0;
  virtual const lumaro::Published<std::vector<RecordingAssetManifest>>& recordingAssets() const = 0;
  // The recording loaded in the player, whether it sounds, and why the last playback failed.
  virtual const lumaro::Published<std::optional<lumaro::Uuid>>& recordingPlaybackAssetID()
      const = 0;
  virtual const lumaro::Published<bool>& isRecordingPlaybackPlaying() const = 0;
  virtual const lumaro::Published<std::optional<RecordingPlaybackFailure>>& recordingPlaybackError()
      const = 0;

  // Reload either list; each returns at once and publishes later.
  virtual void refreshTranscriptRecords() = 0;
  virtual void refreshRecordingAssets() = 0;
  // Starts the recording, or pauses or resumes it when it is the loaded one.
  virtual void playRecording(const RecordingAssetManifest& manifest) = 0;
  virtual void stopRecordingPlayback(std::string_view reason) = 0;
  // Asks where to save the recording's file and copies it there.
  virtual void exportRecording(const RecordingAssetManifest& manifest) = 0;
  // Each returns at once; the list it changed is reloaded afterwards.
  virtual void deleteRecording(const RecordingAssetManifest& manifest) = 0;
  virtual void deleteRecordingApplication(const std::string& applicationKey) = 0;
  virtual void deleteAllRecordings() = 0;
  virtual void deleteTranscriptRecord(const TranscriptRecord& record) = 0;
  virtual void deleteTranscriptApplication(const std::string& applicationKey) = 0;
  virtual void deleteAllTranscripts() = 0;
  // The user closed the playback failure's banner.
  virtual void clearRecordingPlaybackError() = 0;
};

}  // namespace kestrune
