#pragma once

// A coordinator as the settings window sees it: answers a test sets, and every call recorded as
// one line ("noteMappingPageVisibility(true)", "cancelButtonGestureLearning(left_mapping_page)",
// "deleteRecording(<manifest id>)") in call order, into a list the test may share with its other
// recorders. Its published values are the test's to assign.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Uuid.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/settings_window/SettingsCoordinator.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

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

  // ---- The hardware mapping page ----
  const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const override {
    return activeButtons;
  }
  const lumaro::Published<bool>& isStreaming() const override { return streaming; }
  const lumaro::Published<RemoteButtonGestureLearningStatus>& buttonGestureLearningStatus()
      const override {
    return learningStatus;
  }
  const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
  buttonGestureLearningResult() const override {
    return learningResult;
  }
  void restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                    XiaomiRemoteModel model) override {
    // "restoreButtonGestureLearning(rc001 measured 180/240/700 suggested 250/700)".
    const auto ms = [](std::int64_t value) { return std::to_string(value); };
    record("restoreButtonGestureLearning(" + std::string(lumaro::toRaw(model)) + " measured " +
           ms(stored.singleClickMilliseconds) + "/" + ms(stored.doubleClickMilliseconds) + "/" +
           ms(stored.longPressMilliseconds) + " suggested " +
           ms(stored.suggestedDoubleClickMilliseconds) + "/" +
           ms(stored.suggestedLongPressMilliseconds) + ")");
  }

  lumaro::Published<std::set<RemoteButton>> activeButtons;
  lumaro::Published<bool> streaming{false};
  lumaro::Published<RemoteButtonGestureLearningStatus> learningStatus;
  lumaro::Published<std::optional<RemoteButtonGestureLearningResult>> learningResult;

  // ---- The remote cards, the remote selector and the devices panel ----

  std::set<lumaro::Uuid> connectedRemoteProfileIDs() const override { return connectedIDs; }
  std::map<lumaro::Uuid, int> remoteBatteryLevels() const override { return batteryLevels; }
  std::map<lumaro::Uuid, RemotePowerState> remotePowerStates() const override {
    return powerStates;
  }
  bool isConnected() const override { return connected; }
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override {
    return voiceSource;
  }
  LocalizedMessage voiceShortcutStatus() const override { return shortcutStatus; }
  bool siriRemoteActivationNeeded() const override { return activationNeeded; }
  std::optional<LocalizedMessage> bluetoothConnectionBlock() const override { return block; }
  bool isBluetoothDiscoveryActive() const override { return discoveryActive; }
  std::string connectionStatusText(const LocalizationStore&) const override { return statusText; }
  std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const override {
    const auto found = systemNames.find(profile.id);
    return found == systemNames.end() ? std::nullopt : std::optional(found->second);
  }
  // The status set for the profile, else connected or disconnected as the profile is.
  RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile, bool) const override {
    const auto found = cardStatuses.find(profile.id);
    if (found != cardStatuses.end()) {
      return found->second;
    }
    return connectedIDs.contains(profile.id) ? RemoteDeviceCardStatus::connected
                                             : RemoteDeviceCardStatus::disconnected;
  }
  std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const override {
    const auto found = displayOverrides.find(profileID);
    return found == displayOverrides.end() ? std::nullopt : std::optional(found->second);
  }
  bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const override {
    return !unconnectable.contains(profileID);
  }
  void noteManualRemoteProfileSelection() override { record("noteManualRemoteProfileSelection"); }
  void selectRemoteProfile(const lumaro::Uuid& profileID) override {
    record("selectRemoteProfile(" + profileID.uuidString() + ")");
  }
  void activateSiriRemoteFromCard() override { record("activateSiriRemoteFromCard"); }
  void connectRemoteProfile(const lumaro::Uuid& profileID) override {
    record("connectRemoteProfile(" + profileID.uuidString() + ")");
  }
  void cancelRemoteConnection(const lumaro::Uuid& profileID) override {
    record("cancelRemoteConnection(" + profileID.uuidString() + ")");
  }
  void openBluetoothPrivacySettings() override { record("openBluetoothPrivacySettings"); }
  void toggleBluetoothDiscovery() override { record("toggleBluetoothDiscovery"); }
  void reconnect() override { record("reconnect"); }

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

  // ---- The about page's permission requests ----
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred) override {
    record("setAutomaticHIDPermissionRequestsDeferred(" + flag(deferred) + ")");
  }
  void requestInputMonitoringPermission() override { record("requestInputMonitoringPermission"); }
  void requestAccessibilityPermission() override { record("requestAccessibilityPermission"); }

  lumaro::Signal<> willChange;
  bool learningActive = false;
  // What registering the Mac-microphone shortcut answers.
  bool shortcutRegisters = true;

  std::set<lumaro::Uuid> connectedIDs;
  std::map<lumaro::Uuid, int> batteryLevels;
  std::map<lumaro::Uuid, RemotePowerState> powerStates;
  bool connected = false;
  std::optional<OnboardingControlSource> voiceSource;
  LocalizedMessage shortcutStatus{"voice_button.status.waiting", {}};
  bool activationNeeded = false;
  std::optional<LocalizedMessage> block;
  bool discoveryActive = false;
  std::string statusText = "Searching for remotes";
  std::map<lumaro::Uuid, std::string> systemNames;
  std::map<lumaro::Uuid, RemoteDeviceCardStatus> cardStatuses;
  std::map<lumaro::Uuid, RemoteDeviceCardStatusDisplay> displayOverrides;
  // Profiles that cannot be connected now.
  std::set<lumaro::Uuid> unconnectable;

  // ---- The connection page ----

  // "selectMacMicrophoneInput(uid)", "toggleMacMicrophone(connection_page)",
  // "openPrivacyPane(Privacy_Microphone)", "applyAudioSettings(settings_change)",
  // "updateOutputVolumePercent(120)", "refreshBluetoothDiscovery(false)" and the like.
  std::vector<AudioDeviceInfo> macMicrophoneDevices() const override { return microphones; }
  MacMicrophoneSessionState macMicrophoneState() const override { return microphoneState; }
  bool macMicrophoneEnabled() const override { return microphoneEnabled; }
  // The listed input whose UID the test's settings choose, as the coordinator finds it.
  std::optional<AudioDeviceInfo> macMicrophoneSelectedDevice() const override {
    return selectedMicrophone;
  }
  VoiceGestureMode macMicrophoneVoiceGesture() const override { return microphoneGesture; }
  std::string macMicrophoneButtonTitle(const LocalizationStore&) const override {
    return microphoneButtonTitle;
  }
  void selectMacMicrophoneInput(const std::string& uid) override {
    record("selectMacMicrophoneInput(" + uid + ")");
  }
  void toggleMacMicrophone(MacMicrophoneEntry entry) override {
    record("toggleMacMicrophone(" + std::string(lumaro::toRaw(entry)) + ")");
  }
  void openPrivacyPane(std::string_view anchor) override {
    record("openPrivacyPane(" + std::string(anchor) + ")");
  }
  std::vector<AudioDeviceInfo> audioDevices() const override { return outputs; }
  LocalizedMessage audioStatus() const override { return outputStatus; }
  void applyAudioSettings(std::string_view reason) override {
    record("applyAudioSettings(" + std::string(reason) + ")");
  }
  void refreshAudioDevices() override { record("refreshAudioDevices"); }
  void updateOutputVolumePercent(double percent) override {
    record("updateOutputVolumePercent(" + std::to_string(static_cast<int>(percent)) + ")");
  }
  void openDoubaoDriverInstructions(const LocalizationStore&) override {
    record("openDoubaoDriverInstructions");
  }
  ChromecastLinkStatus chromecastStatus() const override { return chromecastLink; }
  std::optional<bool> chromecastHIDIsPresent() const override { return chromecastHID; }
  bool selectedRemoteSupportsToggleVoice() const override { return supportsToggleVoice; }
  void syncChromecastRuntimeState() override { record("syncChromecastRuntimeState"); }
  void reconnectChromecast() override { record("reconnectChromecast"); }
  std::optional<ConnectionVoiceKeyWarning> voiceKeyCompatibilityWarning() const override {
    return voiceKeyWarning;
  }
  void refreshVoiceKeyCompatibilityWarning() override {
    record("refreshVoiceKeyCompatibilityWarning");
  }
  bool isStarted() const override { return started; }
  void refreshBluetoothDiscovery(bool manual) override {
    record("refreshBluetoothDiscovery(" + flag(manual) + ")");
  }

  // The configuration import: recorded, then answered by the test's hook (success without one).
  ConfigurationResult<void> importConfiguration(std::span<const std::uint8_t> data) override {
    record("importConfiguration");
    return importAnswer ? importAnswer(data) : ConfigurationResult<void>{};
  }
  ConfigurationResult<void> restoreCompleteConfiguration(
      const MacConfigurationBackup& backup) override {
    record("restoreCompleteConfiguration");
    return restoreAnswer ? restoreAnswer(backup) : ConfigurationResult<void>{};
  }

  // ---- The Chromecast mapping page ----
  const lumaro::Published<std::set<std::string>>& activeChromecastControlIDs() const override {
    return activeChromecastControls;
  }
  const lumaro::Published<bool>& isChromecastVoiceActive() const override {
    return chromecastVoiceActive;
  }
  const lumaro::Published<K4T4THCIStatus>& k4HCIStatus() const override { return hciStatus; }
  bool hasK4HCICandidate() const override { return hciCandidate; }
  bool canUseK4HCI() const override { return hciUsable; }
  bool hciRequested() const override { return hciStartRequested; }
  void setK4HCIEnabled(bool enabled) override { record("setK4HCIEnabled(" + flag(enabled) + ")"); }
  void authorizeK4HCI() override { record("authorizeK4HCI"); }

  std::vector<AudioDeviceInfo> microphones;
  MacMicrophoneSessionState microphoneState;
  bool microphoneEnabled = false;
  std::optional<AudioDeviceInfo> selectedMicrophone;
  VoiceGestureMode microphoneGesture = VoiceGestureMode::hold;
  std::string microphoneButtonTitle = "Start";
  std::vector<AudioDeviceInfo> outputs;
  LocalizedMessage outputStatus{"audio.output.none_selected", {}};
  ChromecastLinkStatus chromecastLink;
  std::optional<bool> chromecastHID;
  bool supportsToggleVoice = true;
  std::optional<ConnectionVoiceKeyWarning> voiceKeyWarning;
  bool started = true;
  std::function<ConfigurationResult<void>(std::span<const std::uint8_t>)> importAnswer;
  std::function<ConfigurationResult<void>(const MacConfigurationBackup&)> restoreAnswer;

  lumaro::Published<std::set<std::string>> activeChromecastControls;
  lumaro::Published<bool> chromecastVoiceActive{false};
  lumaro::Published<K4T4THCIStatus> hciStatus{K4T4THCIStatus::disabled};
  bool hciCandidate = false;
  bool hciUsable = false;
  bool hciStartRequested = false;
  // Called after each recorded call, for a test that looks at the world at that moment.
  std::function<void()> onRecord;

  // ---- The mapping page's gesture learning and voice settings ----

  // "startButtonGestureLearning", "setVoiceKeyMode(left_option)",
  // "setVoiceFnTapModeEnabled(true)"; each setter then calls its decider, when the test set one
  // (to store the value, or to refuse it by storing nothing).
  SelectedRemoteVoiceCapabilities selectedRemoteVoiceCapabilities() const override {
    return voiceCapabilities;
  }
  bool startButtonGestureLearning() override {
    record("startButtonGestureLearning");
    return learningStarts;
  }
  void setVoiceKeyMode(VoiceKeyMode mode) override {
    record("setVoiceKeyMode(" + std::string(lumaro::toRaw(mode)) + ")");
    if (decideVoiceKeyMode) {
      decideVoiceKeyMode(mode);
    }
  }
  void setVoiceFnTapModeEnabled(bool enabled) override {
    record("setVoiceFnTapModeEnabled(" + flag(enabled) + ")");
    if (decideVoiceFnTapMode) {
      decideVoiceFnTapMode(enabled);
    }
  }

  SelectedRemoteVoiceCapabilities voiceCapabilities;
  bool learningStarts = true;
  std::function<void(VoiceKeyMode)> decideVoiceKeyMode;
  std::function<void(bool)> decideVoiceFnTapMode;

 private:
  static std::string flag(bool value) { return value ? "true" : "false"; }
  void record(std::string line) {
    calls_.push_back(std::move(line));
    if (onRecord) {
      onRecord();
    }
  }

  std::vector<std::string>& calls_;
};

}  // namespace kestrune::test
