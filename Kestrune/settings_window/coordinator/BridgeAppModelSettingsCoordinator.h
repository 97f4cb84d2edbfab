#pragma once

// The settings window's port over the application's coordinator: each member answers or
// forwards to the coordinator's own. Main queue only; the coordinator outlives the adapter.

#include "Kestrune/settings_window/SettingsCoordinator.h"

namespace kestrune {

class BridgeAppModel;

class BridgeAppModelSettingsCoordinator final : public SettingsCoordinator {
 public:
  explicit BridgeAppModelSettingsCoordinator(BridgeAppModel& model) : model_(model) {}

  lumaro::Signal<>& objectWillChange() override;
  void noteMappingPageVisibility(bool visible) override;
  void noteMappingPageEntered() override;
  void refreshRemoteDeviceNamesForPage() override;
  bool isButtonGestureLearningActive() const override;
  void cancelButtonGestureLearning(std::string_view reason) override;
  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override;
  bool registerMacMicrophoneShortcutAgain() override;

  // The hardware mapping page.
  const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const override;
  const lumaro::Published<bool>& isStreaming() const override;
  const lumaro::Published<RemoteButtonGestureLearningStatus>& buttonGestureLearningStatus()
      const override;
  const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
  buttonGestureLearningResult() const override;
  void restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                    XiaomiRemoteModel model) override;

  std::set<lumaro::Uuid> connectedRemoteProfileIDs() const override;
  std::map<lumaro::Uuid, int> remoteBatteryLevels() const override;
  std::map<lumaro::Uuid, RemotePowerState> remotePowerStates() const override;
  bool isConnected() const override;
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override;
  LocalizedMessage voiceShortcutStatus() const override;
  bool siriRemoteActivationNeeded() const override;
  std::optional<LocalizedMessage> bluetoothConnectionBlock() const override;
  bool isBluetoothDiscoveryActive() const override;
  std::string connectionStatusText(const LocalizationStore& localization) const override;
  std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const override;
  RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile,
                                          bool history) const override;
  std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const override;
  bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const override;
  void noteManualRemoteProfileSelection() override;
  void selectRemoteProfile(const lumaro::Uuid& profileID) override;
  void activateSiriRemoteFromCard() override;
  void connectRemoteProfile(const lumaro::Uuid& profileID) override;
  void cancelRemoteConnection(const lumaro::Uuid& profileID) override;
  void openBluetoothPrivacySettings() override;
  void toggleBluetoothDiscovery() override;
  void reconnect() override;

  // ---- The transcript history ----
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

  // ---- The about page's permission requests ----
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred) override;
  void requestInputMonitoringPermission() override;
  void requestAccessibilityPermission() override;

  // The connection page.
  std::vector<AudioDeviceInfo> macMicrophoneDevices() const override;
  MacMicrophoneSessionState macMicrophoneState() const override;
  bool macMicrophoneEnabled() const override;
  std::optional<AudioDeviceInfo> macMicrophoneSelectedDevice() const override;
  VoiceGestureMode macMicrophoneVoiceGesture() const override;
  std::string macMicrophoneButtonTitle(const LocalizationStore& texts) const override;
  void selectMacMicrophoneInput(const std::string& uid) override;
  void toggleMacMicrophone(MacMicrophoneEntry entry) override;
  void openPrivacyPane(std::string_view anchor) override;
  std::vector<AudioDeviceInfo> audioDevices() const override;
  LocalizedMessage audioStatus() const override;
  void applyAudioSettings(std::string_view reason) override;
  void refreshAudioDevices() override;
  void updateOutputVolumePercent(double percent) override;
  void openDoubaoDriverInstructions(const LocalizationStore& texts) override;
  ChromecastLinkStatus chromecastStatus() const override;
  std::optional<bool> chromecastHIDIsPresent() const override;
  bool selectedRemoteSupportsToggleVoice() const override;
  void syncChromecastRuntimeState() override;
  void reconnectChromecast() override;
  std::optional<ConnectionVoiceKeyWarning> voiceKeyCompatibilityWarning() const override;
  void refreshVoiceKeyCompatibilityWarning() override;
  bool isStarted() const override;
  void refreshBluetoothDiscovery(bool manual) override;
  SelectedRemoteVoiceCapabilities selectedRemoteVoiceCapabilities() const override;
  bool startButtonGestureLearning() override;
  void setVoiceKeyMode(VoiceKeyMode mode) override;
  void setVoiceFnTapModeEnabled(bool enabled) override;

  // The about page's configuration import.
  ConfigurationResult<void> importConfiguration(std::span<const std::uint8_t> data) override;
  ConfigurationResult<void> restoreCompleteConfiguration(
      const MacConfigurationBackup& backup) override;

  const lumaro::Published<std::set<std::string>>& activeChromecastControlIDs() const override;
  const lumaro::Published<bool>& isChromecastVoiceActive() const override;
  const lumaro::Published<K4T4THCIStatus>& k4HCIStatus() const override;
  bool hasK4HCICandidate() const override;
  bool canUseK4HCI() const override;
  bool hciRequested() const override;
  void setK4HCIEnabled(bool enabled) override;
  void authorizeK4HCI() override;

 private:
  BridgeAppModel& model_;
};

}  // namespace kestrune
