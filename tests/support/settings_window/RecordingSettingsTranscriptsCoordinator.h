#pragma once

// The transcript history's port to the coordinator, recording: every call one line in call
// order ("playRecording(<manifest id>)", "deleteTranscriptApplication(<key>)"). Its published
// lists and playback state are the test's to assign.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/settings_window/SettingsTranscriptsCoordinator.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "tests/support/settings_window/CoordinatorCallRecorder.h"

namespace kestrune::test {

class RecordingSettingsTranscriptsCoordinator final : public SettingsTranscriptsCoordinator,
                                                      public CoordinatorCallRecorder {
 public:
  using CoordinatorCallRecorder::CoordinatorCallRecorder;

  const lumaro::Published<std::vector<TranscriptRecord>>& transcriptRecords() const override {
    return records;
  }
  const lumaro::Published<std::vector<RecordingAssetManifest>>& recordingAssets() const override {
    return assets;
  }
  const lumaro::Published<std::optional<lumaro::Uuid>>& recordingPlaybackAssetID() const override {
    return playbackAssetID;
  }
  const lumaro::Published<bool>& isRecordingPlaybackPlaying() const override {
    return playbackPlaying;
  }
  const lumaro::Published<std::optional<RecordingPlaybackFailure>>& recordingPlaybackError()
      const override {
    return playbackError;
  }
  void refreshTranscriptRecords() override { record("refreshTranscriptRecords"); }
  void refreshRecordingAssets() override { record("refreshRecordingAssets"); }
  void playRecording(const RecordingAssetManifest& manifest) override {
    record("playRecording(" + manifest.id.uuidString() + ")");
  }
  void stopRecordingPlayback(std::string_view reason) override {
    record("stopRecordingPlayback(" + std::string(reason) + ")");
  }
  void exportRecording(const RecordingAssetManifest& manifest) override {
    record("exportRecording(" + manifest.id.uuidString() + ")");
  }
  void deleteRecording(const RecordingAssetManifest& manifest) override {
    record("deleteRecording(" + manifest.id.uuidString() + ")");
  }
  void deleteRecordingApplication(const std::string& applicationKey) override {
    record("deleteRecordingApplication(" + applicationKey + ")");
  }
  void deleteAllRecordings() override { record("deleteAllRecordings"); }
  void deleteTranscriptRecord(const TranscriptRecord& transcript) override {
    record("deleteTranscriptRecord(" + transcript.id.uuidString() + ")");
  }
  void deleteTranscriptApplication(const std::string& applicationKey) override {
    record("deleteTranscriptApplication(" + applicationKey + ")");
  }
  void deleteAllTranscripts() override { record("deleteAllTranscripts"); }
  void clearRecordingPlaybackError() override {
    record("clearRecordingPlaybackError");
    playbackError = std::nullopt;
  }

  lumaro::Published<std::vector<TranscriptRecord>> records;
  lumaro::Published<std::vector<RecordingAssetManifest>> assets;
  lumaro::Published<std::optional<lumaro::Uuid>> playbackAssetID;
  lumaro::Published<bool> playbackPlaying{false};
  lumaro::Published<std::optional<RecordingPlaybackFailure>> playbackError;
};

}  // namespace kestrune::test
