#pragma once

// The settings window's transcripts port over the application's coordinator: each member answers or
// forwards to the coordinator's own. Main queue only; the coordinator outlives the adapter.

#include "Kestrune/settings_window/SettingsTranscriptsCoordinator.h"

namespace kestrune {

class BridgeAppModel;

class BridgeAppModelSettingsTranscriptsCoordinator final : public SettingsTranscriptsCoordinator {
 public:
  explicit BridgeAppModelSettingsTranscriptsCoordinator(BridgeAppModel& model) : model_(model) {}

  const lumaro::Published<std::vector<TranscriptRecord>>& transcriptRecords() const override;
  const lumaro::Published<std::vector<RecordingAssetManifest>>& recordingAssets() const override;
  const lumaro::Published<std::optional<lumaro::Uuid>>& recordingPlaybackAssetID() const override;
  const lumaro::Published<bool>& isRecordingPlaybackPlaying() const override;
  const lumaro::Published<std::optional<RecordingPlaybackFailure>>& recordingPlaybackError()
      const override;
  void refreshTranscriptRecords() override;
  void refreshRecordingAssets() override;
  void playRecording(const RecordingAssetManifest& manifest) override;
  void stopRecordingPlayback(std::string_view reason) override;
  void exportRecording(const RecordingAssetManifest& manifest) override;
  void deleteRecording(const RecordingAssetManifest& manifest) override;
  void deleteRecordingApplication(const std::string& applicationKey) override;
  void deleteAllRecordings() override;
  void deleteTranscriptRecord(const TranscriptRecord& record) override;
  void deleteTranscriptApplication(const std::string& applicationKey) override;
  void deleteAllTranscripts() override;
  void clearRecordingPlaybackError() override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
