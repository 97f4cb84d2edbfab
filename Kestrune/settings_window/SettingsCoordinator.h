#pragma once

// What the settings window needs of the coordinator: its change signal, the mapping page's
// notes, the names refresh a page asks for, the gesture learning, the HID settings, the
// Mac-microphone hot key, and the transcript history's lists, playback and deletions. The
// application hands it an adapter over the coordinator
// (coordinator/BridgeAppModelSettingsCoordinator); tests a recording fake. Main queue only,
// like the coordinator itself.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"

namespace lumaro {
struct Uuid;
}  // namespace lumaro

namespace kestrune {

enum class RecordingPlaybackFailure;
struct RecordingAssetManifest;
struct TranscriptRecord;

class SettingsCoordinator {
 public:
  virtual ~SettingsCoordinator() = default;

  // Raised before any published value of the coordinator changes.
  virtual lumaro::Signal<>& objectWillChange() = 0;

  // Whether the window shows the mapping page: while it does, a change of the connected remotes
  // picks the remote whose mapping is shown again, unless the user picked it by hand.
  virtual void noteMappingPageVisibility(bool visible) = 0;
  // The mapping page was entered: the remote picked by hand is forgotten and the coordinator
  // waits a while for the previously used remote before it picks another one.
  virtual void noteMappingPageEntered() = 0;
  // Reads the remembered remotes' names again, for a page that shows them.
  virtual void refreshRemoteDeviceNamesForPage() = 0;

  // A gesture learning run is active.
  virtual bool isButtonGestureLearningActive() const = 0;
  // Ends the learning run; nothing when none runs. The reason is logged.
  virtual void cancelButtonGestureLearning(std::string_view reason) = 0;

  virtual void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) = 0;
  // Registers the stored Mac-microphone shortcut with the hot key again (none clears it),
  // publishes whether it took and answers it.
  virtual bool registerMacMicrophoneShortcutAgain() = 0;

  // ---- The transcript history ----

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
