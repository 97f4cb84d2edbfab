#include "Kestrune/settings_window/coordinator/BridgeAppModelSettingsCoordinator.h"

#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"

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

// ---- The hardware mapping page ----

const lumaro::Published<std::set<RemoteButton>>&
BridgeAppModelSettingsCoordinator::activeRemoteButtons() const {
  return model_.published().activeRemoteButtons;
}

const lumaro::Published<bool>& BridgeAppModelSettingsCoordinator::isStreaming() const {
  return model_.published().isStreaming;
}

const lumaro::Published<RemoteButtonGestureLearningStatus>&
BridgeAppModelSettingsCoordinator::buttonGestureLearningStatus() const {
  return model_.published().buttonGestureLearningStatus;
}

const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
BridgeAppModelSettingsCoordinator::buttonGestureLearningResult() const {
  return model_.published().buttonGestureLearningResult;
}

void BridgeAppModelSettingsCoordinator::restoreButtonGestureLearning(
    const StoredButtonGestureLearning& stored, XiaomiRemoteModel model) {
  model_.restoreButtonGestureLearning(stored, model);
}

std::set<lumaro::Uuid> BridgeAppModelSettingsCoordinator::connectedRemoteProfileIDs() const {
  return model_.published().connectedRemoteProfileIDs.get();
}

std::map<lumaro::Uuid, int> BridgeAppModelSettingsCoordinator::remoteBatteryLevels() const {
  return model_.published().remoteBatteryLevels.get();
}

std::map<lumaro::Uuid, RemotePowerState> BridgeAppModelSettingsCoordinator::remotePowerStates()
    const {
  return model_.published().remotePowerStates.get();
}

bool BridgeAppModelSettingsCoordinator::isConnected() const {
  return model_.published().isConnected.get();
}

std::optional<OnboardingControlSource>
BridgeAppModelSettingsCoordinator::activePhysicalVoiceControlSource() const {
  return model_.activePhysicalVoiceControlSource();
}

LocalizedMessage BridgeAppModelSettingsCoordinator::voiceShortcutStatus() const {
  return model_.published().voiceShortcutStatus.get();
}

bool BridgeAppModelSettingsCoordinator::siriRemoteActivationNeeded() const {
  return model_.siriRemoteActivationNeeded();
}

std::optional<LocalizedMessage> BridgeAppModelSettingsCoordinator::bluetoothConnectionBlock()
    const {
  return model_.bluetoothConnectionBlock();
}

bool BridgeAppModelSettingsCoordinator::isBluetoothDiscoveryActive() const {
  return model_.isBluetoothDiscoveryActive();
}

std::string BridgeAppModelSettingsCoordinator::connectionStatusText(
    const LocalizationStore& localization) const {
  return model_.connectionStatusText(localization);
}

std::optional<std::string> BridgeAppModelSettingsCoordinator::systemDeviceName(
    const RemoteDeviceProfile& profile) const {
  return model_.systemDeviceName(profile);
}

RemoteDeviceCardStatus BridgeAppModelSettingsCoordinator::remoteCardStatus(
    const RemoteDeviceProfile& profile, bool history) const {
  return model_.remoteCardStatus(profile, history);
}

std::optional<RemoteDeviceCardStatusDisplay>
BridgeAppModelSettingsCoordinator::remoteCardStatusDisplayOverride(
    const lumaro::Uuid& profileID) const {
  return model_.remoteCardStatusDisplayOverride(profileID);
}

bool BridgeAppModelSettingsCoordinator::canConnectRemoteProfile(
    const lumaro::Uuid& profileID) const {
  return model_.canConnectRemoteProfile(profileID);
}

void BridgeAppModelSettingsCoordinator::noteManualRemoteProfileSelection() {
  model_.noteManualRemoteProfileSelection();
}

void BridgeAppModelSettingsCoordinator::selectRemoteProfile(const lumaro::Uuid& profileID) {
  model_.selectRemoteProfile(profileID);
}

void BridgeAppModelSettingsCoordinator::activateSiriRemoteFromCard() {
  model_.activateSiriRemoteFromCard();
}

void BridgeAppModelSettingsCoordinator::connectRemoteProfile(const lumaro::Uuid& profileID) {
  model_.connectRemoteProfile(profileID);
}

void BridgeAppModelSettingsCoordinator::cancelRemoteConnection(const lumaro::Uuid& profileID) {
  model_.cancelRemoteConnection(profileID);
}

void BridgeAppModelSettingsCoordinator::openBluetoothPrivacySettings() {
  model_.openBluetoothPrivacySettings();
}

void BridgeAppModelSettingsCoordinator::toggleBluetoothDiscovery() {
  model_.toggleBluetoothDiscovery();
}

void BridgeAppModelSettingsCoordinator::reconnect() {
  model_.reconnect();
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

// ---- The about page's permission requests ----

void BridgeAppModelSettingsCoordinator::setAutomaticHIDPermissionRequestsDeferred(bool deferred) {
  model_.setAutomaticHIDPermissionRequestsDeferred(deferred);
}

void BridgeAppModelSettingsCoordinator::requestInputMonitoringPermission() {
  model_.requestInputMonitoringPermission();
}

void BridgeAppModelSettingsCoordinator::requestAccessibilityPermission() {
  model_.requestAccessibilityPermission();
}

// ---- The connection page ----

std::vector<AudioDeviceInfo> BridgeAppModelSettingsCoordinator::macMicrophoneDevices() const {
  return model_.published().macMicrophoneDevices.get();
}

MacMicrophoneSessionState BridgeAppModelSettingsCoordinator::macMicrophoneState() const {
  return model_.published().macMicrophoneState.get();
}

bool BridgeAppModelSettingsCoordinator::macMicrophoneEnabled() const {
  return model_.published().macMicrophoneEnabled.get();
}

std::optional<AudioDeviceInfo> BridgeAppModelSettingsCoordinator::macMicrophoneSelectedDevice()
    const {
  return model_.macMicrophoneSelectedDevice();
}

VoiceGestureMode BridgeAppModelSettingsCoordinator::macMicrophoneVoiceGesture() const {
  return model_.macMicrophoneVoiceGesture();
}

std::string BridgeAppModelSettingsCoordinator::macMicrophoneButtonTitle(
    const LocalizationStore& texts) const {
  return model_.macMicrophoneButtonTitle(texts);
}

void BridgeAppModelSettingsCoordinator::selectMacMicrophoneInput(const std::string& uid) {
  model_.selectMacMicrophoneInput(uid);
}

void BridgeAppModelSettingsCoordinator::toggleMacMicrophone(MacMicrophoneEntry entry) {
  model_.toggleMacMicrophone(entry);
}

void BridgeAppModelSettingsCoordinator::openPrivacyPane(std::string_view anchor) {
  model_.openPrivacyPane(anchor);
}

std::vector<AudioDeviceInfo> BridgeAppModelSettingsCoordinator::audioDevices() const {
  return model_.published().audioDevices.get();
}

LocalizedMessage BridgeAppModelSettingsCoordinator::audioStatus() const {
  return model_.published().audioStatus.get();
}

void BridgeAppModelSettingsCoordinator::applyAudioSettings(std::string_view reason) {
  model_.applyAudioSettings(std::string(reason));
}

void BridgeAppModelSettingsCoordinator::refreshAudioDevices() {
  model_.refreshAudioDevices();
}

void BridgeAppModelSettingsCoordinator::updateOutputVolumePercent(double percent) {
  model_.updateOutputVolumePercent(percent);
}

void BridgeAppModelSettingsCoordinator::openDoubaoDriverInstructions(
    const LocalizationStore& texts) {
  model_.openDoubaoDriverInstructions(texts);
}

ChromecastLinkStatus BridgeAppModelSettingsCoordinator::chromecastStatus() const {
  return model_.published().chromecastStatus.get();
}

std::optional<bool> BridgeAppModelSettingsCoordinator::chromecastHIDIsPresent() const {
  return model_.chromecastHIDIsPresent();
}

bool BridgeAppModelSettingsCoordinator::selectedRemoteSupportsToggleVoice() const {
  return model_.selectedRemoteVoiceCapabilities().supportsToggleVoice;
}

void BridgeAppModelSettingsCoordinator::syncChromecastRuntimeState() {
  model_.syncChromecastRuntimeState();
}

void BridgeAppModelSettingsCoordinator::reconnectChromecast() {
  model_.reconnectChromecast();
}

std::optional<ConnectionVoiceKeyWarning>
BridgeAppModelSettingsCoordinator::voiceKeyCompatibilityWarning() const {
  const auto& warning = model_.published().voiceKeyCompatibilityWarning.get();
  if (!warning) {
    return std::nullopt;
  }
  switch (*warning) {
    case VoiceKeyCompatibilityWarning::karabiner:
      return ConnectionVoiceKeyWarning::karabiner;
    case VoiceKeyCompatibilityWarning::otherInputTool:
      return ConnectionVoiceKeyWarning::otherInputTool;
  }
  return std::nullopt;
}

void BridgeAppModelSettingsCoordinator::refreshVoiceKeyCompatibilityWarning() {
  model_.refreshVoiceKeyCompatibilityWarning();
}

bool BridgeAppModelSettingsCoordinator::isStarted() const {
  return model_.isStarted();
}

void BridgeAppModelSettingsCoordinator::refreshBluetoothDiscovery(bool manual) {
  model_.refreshBluetoothDiscovery(manual);
}

SelectedRemoteVoiceCapabilities BridgeAppModelSettingsCoordinator::selectedRemoteVoiceCapabilities()
    const {
  const RemoteVoiceCapabilities capabilities = model_.selectedRemoteVoiceCapabilities();
  return {capabilities.supportsToggleVoice, capabilities.hasTouchSurface};
}

bool BridgeAppModelSettingsCoordinator::startButtonGestureLearning() {
  return model_.startButtonGestureLearning();
}

void BridgeAppModelSettingsCoordinator::setVoiceKeyMode(VoiceKeyMode mode) {
  model_.setVoiceKeyMode(mode);
}

void BridgeAppModelSettingsCoordinator::setVoiceFnTapModeEnabled(bool enabled) {
  model_.setVoiceFnTapModeEnabled(enabled);
}

// ---- The about page's configuration import ----

ConfigurationResult<void> BridgeAppModelSettingsCoordinator::importConfiguration(
    std::span<const std::uint8_t> data) {
  return model_.importConfiguration(data);
}

ConfigurationResult<void> BridgeAppModelSettingsCoordinator::restoreCompleteConfiguration(
    const MacConfigurationBackup& backup) {
  return model_.restoreCompleteConfiguration(backup);
}

const lumaro::Published<std::set<std::string>>&
BridgeAppModelSettingsCoordinator::activeChromecastControlIDs() const {
  return model_.published().activeChromecastControlIDs;
}

const lumaro::Published<bool>& BridgeAppModelSettingsCoordinator::isChromecastVoiceActive() const {
  return model_.published().isChromecastVoiceActive;
}

const lumaro::Published<K4T4THCIStatus>& BridgeAppModelSettingsCoordinator::k4HCIStatus() const {
  return model_.published().k4HCIStatus;
}

bool BridgeAppModelSettingsCoordinator::hasK4HCICandidate() const {
  return model_.chromecastFeature().hasK4HCICandidate();
}

bool BridgeAppModelSettingsCoordinator::canUseK4HCI() const {
  return model_.canUseK4HCI();
}

bool BridgeAppModelSettingsCoordinator::hciRequested() const {
  return model_.chromecastFeature().hciRequested;
}

void BridgeAppModelSettingsCoordinator::setK4HCIEnabled(bool enabled) {
  model_.setK4HCIEnabled(enabled);
}

void BridgeAppModelSettingsCoordinator::authorizeK4HCI() {
  // No snapshot: the coordinator reads the permissions afresh.
  model_.authorizeK4HCI(std::nullopt);
}

}  // namespace kestrune
