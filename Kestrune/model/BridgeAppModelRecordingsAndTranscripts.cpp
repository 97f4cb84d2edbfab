// The coordinator's members that belong to its recordings and transcripts, each forwarding to
// them.

#include <string>
#include <string_view>

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"

namespace kestrune {

void BridgeAppModel::refreshTranscriptRecords() {
  recordingsAndTranscripts_->refreshTranscriptRecords();
}

void BridgeAppModel::refreshRecordingAssets() {
  recordingsAndTranscripts_->refreshRecordingAssets();
}

void BridgeAppModel::stopRecordingPlayback(std::string_view reason) {
  recordingsAndTranscripts_->stopPlayback(reason);
}

void BridgeAppModel::playRecording(const RecordingAssetManifest& manifest) {
  recordingsAndTranscripts_->play(manifest);
}

void BridgeAppModel::exportRecording(const RecordingAssetManifest& manifest) {
  recordingsAndTranscripts_->exportRecording(manifest);
}

void BridgeAppModel::deleteRecording(const RecordingAssetManifest& manifest) {
  recordingsAndTranscripts_->deleteRecording(manifest);
}

void BridgeAppModel::deleteRecordingApplication(const std::string& applicationKey) {
  recordingsAndTranscripts_->deleteRecordingApplication(applicationKey);
}

void BridgeAppModel::deleteAllRecordings() {
  recordingsAndTranscripts_->deleteAllRecordings();
}

void BridgeAppModel::deleteTranscriptRecord(const TranscriptRecord& record) {
  recordingsAndTranscripts_->deleteTranscriptRecord(record);
}

void BridgeAppModel::deleteTranscriptApplication(const std::string& applicationKey) {
  recordingsAndTranscripts_->deleteTranscriptApplication(applicationKey);
}

void BridgeAppModel::deleteAllTranscripts() {
  recordingsAndTranscripts_->deleteAllTranscripts();
}

void BridgeAppModel::clearRecordingPlaybackError() {
  recordingsAndTranscripts_->clearPlaybackError();
}

}  // namespace kestrune
