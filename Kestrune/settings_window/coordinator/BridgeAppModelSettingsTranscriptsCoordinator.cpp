#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsTranscriptsCoordinator.h"

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

const lumaro::Published<std::vector<TranscriptRecord>>&
BridgeAppModelSettingsTranscriptsCoordinator::transcriptRecords() const {
  return model_.published().transcriptRecords;
}

const lumaro::Published<std::vector<RecordingAssetManifest>>&
BridgeAppModelSettingsTranscriptsCoordinator::recordingAssets() const {
  return model_.published().recordingAssets;
}

const lumaro::Published<std::optional<lumaro::Uuid>>&
BridgeAppModelSettingsTranscriptsCoordinator::recordingPlaybackAssetID() const {
  return model_.published().recordingPlaybackAssetID;
}

const lumaro::Published<bool>&
BridgeAppModelSettingsTranscriptsCoordinator::isRecordingPlaybackPlaying() const {
  return model_.published().isRecordingPlaybackPlaying;
}

const lumaro::Published<std::optional<RecordingPlaybackFailure>>&
BridgeAppModelSettingsTranscriptsCoordinator::recordingPlaybackError() const {
  return model_.published().recordingPlaybackError;
}

void BridgeAppModelSettingsTranscriptsCoordinator::refreshTranscriptRecords() {
  model_.refreshTranscriptRecords();
}

void BridgeAppModelSettingsTranscriptsCoordinator::refreshRecordingAssets() {
  model_.refreshRecordingAssets();
}

void BridgeAppModelSettingsTranscriptsCoordinator::playRecording(
    const RecordingAssetManifest& manifest) {
  model_.playRecording(manifest);
}

void BridgeAppModelSettingsTranscriptsCoordinator::stopRecordingPlayback(std::string_view reason) {
  model_.stopRecordingPlayback(reason);
}

void BridgeAppModelSettingsTranscriptsCoordinator::exportRecording(
    const RecordingAssetManifest& manifest) {
  model_.exportRecording(manifest);
}

void BridgeAppModelSettingsTranscriptsCoordinator::deleteRecording(
    const RecordingAssetManifest& manifest) {
  model_.deleteRecording(manifest);
}

void BridgeAppModelSettingsTranscriptsCoordinator::deleteRecordingApplication(
    const std::string& applicationKey) {
  model_.deleteRecordingApplication(applicationKey);
}

void BridgeAppModelSettingsTranscriptsCoordinator::deleteAllRecordings() {
  model_.deleteAllRecordings();
}

void BridgeAppModelSettingsTranscriptsCoordinator::deleteTranscriptRecord(
    const TranscriptRecord& record) {
  model_.deleteTranscriptRecord(record);
}

void BridgeAppModelSettingsTranscriptsCoordinator::deleteTranscriptApplication(
    const std::string& applicationKey) {
  model_.deleteTranscriptApplication(applicationKey);
}

void BridgeAppModelSettingsTranscriptsCoordinator::deleteAllTranscripts() {
  model_.deleteAllTranscripts();
}

void BridgeAppModelSettingsTranscriptsCoordinator::clearRecordingPlaybackError() {
  model_.clearRecordingPlaybackError();
}

}  // namespace kestrune
