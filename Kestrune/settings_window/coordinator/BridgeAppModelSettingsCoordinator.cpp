#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsCoordinator.h"

#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

lumaro::Signal<>& BridgeAppModelSettingsCoordinator::objectWillChange() {
  return model_.objectWillChange();
}

void BridgeAppModelSettingsCoordinator::noteMappingPageVisibility(bool visible) {
  model_.noteMappingPageVisibility(visible);
}

void BridgeAppModelSettingsCoordinator::noteMappingPageEntered() {
  model_.noteMappingPageEntered();
}

void BridgeAppModelSettingsCoordinator::refreshRemoteDeviceNamesForPage() {
  model_.refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::page);
}

bool BridgeAppModelSettingsCoordinator::isButtonGestureLearningActive() const {
  return model_.published().buttonGestureLearningStatus.get().isActive();
}

void BridgeAppModelSettingsCoordinator::cancelButtonGestureLearning(std::string_view reason) {
  model_.cancelButtonGestureLearning(reason);
}

void BridgeAppModelSettingsCoordinator::applyHIDSettings(bool allowVoiceKeyModeFallback,
                                                         bool restartSiriRemote) {
  model_.applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
}

bool BridgeAppModelSettingsCoordinator::registerMacMicrophoneShortcutAgain() {
  return model_.registerMacMicrophoneShortcutAgain();
}

// ---- The transcript history ----

const lumaro::Published<std::vector<TranscriptRecord>>&
BridgeAppModelSettingsCoordinator::transcriptRecords() const {
  return model_.published().transcriptRecords;
}

const lumaro::Published<std::vector<RecordingAssetManifest>>&
BridgeAppModelSettingsCoordinator::recordingAssets() const {
  return model_.published().recordingAssets;
}

const lumaro::Published<std::optional<lumaro::Uuid>>&
BridgeAppModelSettingsCoordinator::recordingPlaybackAssetID() const {
  return model_.published().recordingPlaybackAssetID;
}

const lumaro::Published<bool>& BridgeAppModelSettingsCoordinator::isRecordingPlaybackPlaying()
    const {
  return model_.published().isRecordingPlaybackPlaying;
}

const lumaro::Published<std::optional<RecordingPlaybackFailure>>&
BridgeAppModelSettingsCoordinator::recordingPlaybackError() const {
  return model_.published().recordingPlaybackError;
}

void BridgeAppModelSettingsCoordinator::refreshTranscriptRecords() {
  model_.refreshTranscriptRecords();
}

void BridgeAppModelSettingsCoordinator::refreshRecordingAssets() {
  model_.refreshRecordingAssets();
}

void BridgeAppModelSettingsCoordinator::playRecording(const RecordingAssetManifest& manifest) {
  model_.playRecording(manifest);
}

void BridgeAppModelSettingsCoordinator::stopRecordingPlayback(std::string_view reason) {
  model_.stopRecordingPlayback(reason);
}

void BridgeAppModelSettingsCoordinator::exportRecording(const RecordingAssetManifest& manifest) {
  model_.exportRecording(manifest);
}

void BridgeAppModelSettingsCoordinator::deleteRecording(const RecordingAssetManifest& manifest) {
  model_.deleteRecording(manifest);
}

void BridgeAppModelSettingsCoordinator::deleteRecordingApplication(
    const std::string& applicationKey) {
  model_.deleteRecordingApplication(applicationKey);
}

void BridgeAppModelSettingsCoordinator::deleteAllRecordings() {
  model_.deleteAllRecordings();
}

void BridgeAppModelSettingsCoordinator::deleteTranscriptRecord(const TranscriptRecord& record) {
  model_.deleteTranscriptRecord(record);
}

void BridgeAppModelSettingsCoordinator::deleteTranscriptApplication(
    const std::string& applicationKey) {
  model_.deleteTranscriptApplication(applicationKey);
}

void BridgeAppModelSettingsCoordinator::deleteAllTranscripts() {
  model_.deleteAllTranscripts();
}

void BridgeAppModelSettingsCoordinator::clearRecordingPlaybackError() {
  model_.clearRecordingPlaybackError();
}

}  // namespace kestrune
