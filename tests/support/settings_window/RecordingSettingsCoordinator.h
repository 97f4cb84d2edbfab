#pragma once

// A coordinator as the settings window sees it: answers a test sets, and every call recorded as
// one line ("noteMappingPageVisibility(true)", "cancelButtonGestureLearning(left_mapping_page)",
// "deleteRecording(<manifest id>)") in call order, into a list the test may share with its other
// recorders. The transcript history's published values are the test's to set.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/settings_window/SettingsCoordinator.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/TranscriptRecord.h"

namespace kestrune::test {

class RecordingSettingsCoordinator final : public SettingsCoordinator {
 public:
  explicit RecordingSettingsCoordinator(std::vector<std::string>& calls) : calls_(calls) {}

  lumaro::Signal<>& objectWillChange() override { return willChange; }
  void noteMappingPageVisibility(bool visible) override {
    record("noteMappingPageVisibility(" + flag(visible) + ")");
  }
  void noteMappingPageEntered() override { record("noteMappingPageEntered"); }
  void refreshRemoteDeviceNamesForPage() override { record("refreshRemoteDeviceNamesForPage"); }
  bool isButtonGestureLearningActive() const override { return learningActive; }
  void cancelButtonGestureLearning(std::string_view reason) override {
    record("cancelButtonGestureLearning(" + std::string(reason) + ")");
  }
  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override {
    record("applyHIDSettings(" + flag(allowVoiceKeyModeFallback) + ", " + flag(restartSiriRemote) +
           ")");
  }
  bool registerMacMicrophoneShortcutAgain() override {
    record("registerMacMicrophoneShortcutAgain");
    return shortcutRegisters;
  }

  // ---- The transcript history ----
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

  lumaro::Signal<> willChange;
  bool learningActive = false;
  // What registering the Mac-microphone shortcut answers.
  bool shortcutRegisters = true;

 private:
  static std::string flag(bool value) { return value ? "true" : "false"; }
  void record(std::string line) { calls_.push_back(std::move(line)); }

  std::vector<std::string>& calls_;
};

}  // namespace kestrune::test
