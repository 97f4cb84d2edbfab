// The coordinator's members that belong to its recordings and transcripts, each forwarding to
// them.

#include <string>
#include <string_view>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"

namespace kestrune {

void BridgeAppModel::refreshTranscriptRecords() {
  assembly_->roles().recordingsAndTranscripts.refreshTranscriptRecords();
}

void BridgeAppModel::refreshRecordingAssets() {
  assembly_->roles().recordingsAndTranscripts.refreshRecordingAssets();
}

void BridgeAppModel::stopRecordingPlayback(std::string_view reason) {
  assembly_->roles().recordingsAndTranscripts.stopPlayback(reason);
}

void BridgeAppModel::playRecording(const RecordingAssetManifest& manifest) {
  assembly_->roles().recordingsAndTranscripts.play(manifest);
}

void BridgeAppModel::exportRecording(const RecordingAssetManifest& manifest) {
  assembly_->roles().recordingsAndTranscripts.exportRecording(manifest);
}

void BridgeAppModel::deleteRecording(const RecordingAssetManifest& manifest) {
  assembly_->roles().recordingsAndTranscripts.deleteRecording(manifest);
}

void BridgeAppModel::deleteRecordingApplication(const std::string& applicationKey) {
  assembly_->roles().recordingsAndTranscripts.deleteRecordingApplication(applicationKey);
}

void BridgeAppModel::deleteAllRecordings() {
  assembly_->roles().recordingsAndTranscripts.deleteAllRecordings();
}

void BridgeAppModel::deleteTranscriptRecord(const TranscriptRecord& record) {
  assembly_->roles().recordingsAndTranscripts.deleteTranscriptRecord(record);
}

void BridgeAppModel::deleteTranscriptApplication(const std::string& applicationKey) {
  assembly_->roles().recordingsAndTranscripts.deleteTranscriptApplication(applicationKey);
}

void BridgeAppModel::deleteAllTranscripts() {
  assembly_->roles().recordingsAndTranscripts.deleteAllTranscripts();
}

void BridgeAppModel::clearRecordingPlaybackError() {
  assembly_->roles().recordingsAndTranscripts.clearPlaybackError();
}

}  // namespace kestrune
