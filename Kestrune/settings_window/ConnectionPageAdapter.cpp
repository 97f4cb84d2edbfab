#include "Kestrune/settings_window/ConnectionPageAdapter.h"

#include <utility>

#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/settings_window/SettingsAudioCoordinator.h"
#include "Kestrune/settings_window/SettingsChromecastCoordinator.h"
#include "Kestrune/settings_window/SettingsConnectionCoordinator.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

namespace {
// The reason the audio path is set up again after the output is chosen.
constexpr std::string_view kAudioSettingsReason = "settings_change";
}  // namespace

ConnectionPageAdapter::ConnectionPageAdapter(Services services)
    : services_(std::move(services)), relay_(services_.mainQueue) {}

void ConnectionPageAdapter::followChanges() {
  relay_.follow(services_.settings.objectWillChange);
  relay_.follow(services_.coordinator.window.objectWillChange());
  relay_.followWillChange(services_.page.showsPreviouslyConnectedDevices);
}

ConnectionPageAdapter::~ConnectionPageAdapter() = default;

ConnectionPagePorts ConnectionPageAdapter::ports() {
  return {
      *this, *this, *this, *this, services_.texts, services_.renderingPolicy, services_.mainQueue};
}

// ---- ConnectionPageSource ----

std::vector<AudioDeviceInfo> ConnectionPageAdapter::macMicrophoneDevices() const {
  return services_.coordinator.audio.macMicrophoneDevices();
}

MacMicrophoneSessionState ConnectionPageAdapter::macMicrophoneState() const {
  return services_.coordinator.audio.macMicrophoneState();
}

bool ConnectionPageAdapter::macMicrophoneEnabled() const {
  return services_.coordinator.audio.macMicrophoneEnabled();
}

bool ConnectionPageAdapter::macMicrophoneHasSelectedDevice() const {
  return services_.coordinator.audio.macMicrophoneSelectedDevice().has_value();
}

std::string ConnectionPageAdapter::macMicrophoneButtonTitle() const {
  return services_.coordinator.audio.macMicrophoneButtonTitle(services_.texts);
}

std::string ConnectionPageAdapter::macMicrophoneInputUID() const {
  return services_.settings.voiceAudio().macMicrophoneInputUID.get();
}

VoiceKeyMode ConnectionPageAdapter::voiceKeyMode() const {
  return services_.settings.voiceAudio().voiceKeyMode.get();
}

VoiceGestureMode ConnectionPageAdapter::macMicrophoneVoiceGesture() const {
  return services_.coordinator.audio.macMicrophoneVoiceGesture();
}

std::vector<AudioDeviceInfo> ConnectionPageAdapter::audioDevices() const {
  return services_.coordinator.audio.audioDevices();
}

std::string ConnectionPageAdapter::selectedAudioDeviceUID() const {
  return services_.settings.voiceAudio().selectedAudioDeviceUID.get();
}

LocalizedMessage ConnectionPageAdapter::audioStatus() const {
  return services_.coordinator.audio.audioStatus();
}

const lumaro::Published<double>& ConnectionPageAdapter::outputVolumePercent() const {
  return services_.settings.voiceAudio().outputVolumePercent;
}

bool ConnectionPageAdapter::selectedRemoteSupportsToggleVoice() const {
  return services_.coordinator.chromecast.selectedRemoteSupportsToggleVoice();
}

ChromecastVoiceMode ConnectionPageAdapter::chromecastVoiceMode() const {
  return services_.settings.voiceAudio().chromecastVoiceMode.get();
}

bool ConnectionPageAdapter::chromecastEnabled() const {
  return services_.settings.preferences().chromecastEnabled.get();
}

ChromecastLinkStatus ConnectionPageAdapter::chromecastStatus() const {
  return services_.coordinator.chromecast.chromecastStatus();
}

std::optional<bool> ConnectionPageAdapter::chromecastHIDIsPresent() const {
  return services_.coordinator.chromecast.chromecastHIDIsPresent();
}

std::optional<ConnectionVoiceKeyWarning> ConnectionPageAdapter::voiceKeyCompatibilityWarning()
    const {
  return services_.coordinator.connection.voiceKeyCompatibilityWarning();
}

bool ConnectionPageAdapter::isStarted() const {
  return services_.coordinator.connection.isStarted();
}

bool ConnectionPageAdapter::isStreaming() const {
  return services_.coordinator.connection.isStreaming().get();
}

// ---- ConnectionPageRequests ----

void ConnectionPageAdapter::selectMacMicrophoneInput(const std::string& uid) {
  services_.coordinator.audio.selectMacMicrophoneInput(uid);
}

void ConnectionPageAdapter::toggleMacMicrophone() {
  services_.page.endMacMicrophoneShortcutCapture();
  services_.coordinator.audio.toggleMacMicrophone(MacMicrophoneEntry::connectionPage);
}

void ConnectionPageAdapter::openPrivacyPane(std::string_view anchor) {
  services_.coordinator.audio.openPrivacyPane(anchor);
}

void ConnectionPageAdapter::selectOutputDevice(const std::string& uid) {
  services_.settings.voiceAudio().selectedAudioDeviceUID = uid;
  services_.coordinator.audio.applyAudioSettings(kAudioSettingsReason);
}

void ConnectionPageAdapter::setOutputVolumePercent(double percent) {
  services_.coordinator.audio.updateOutputVolumePercent(percent);
}

void ConnectionPageAdapter::refreshAudioDevices() {
  services_.coordinator.audio.refreshAudioDevices();
}

void ConnectionPageAdapter::openInstallGuide() {
  services_.coordinator.audio.openDoubaoDriverInstructions(services_.texts);
}

void ConnectionPageAdapter::chooseChromecastVoiceMode(ChromecastVoiceMode mode) {
  services_.settings.voiceAudio().chromecastVoiceMode = mode;
  services_.coordinator.chromecast.syncChromecastRuntimeState();
}

void ConnectionPageAdapter::reconnectChromecast() {
  services_.coordinator.chromecast.reconnectChromecast();
}

void ConnectionPageAdapter::recheckVoiceKeyCompatibility() {
  services_.coordinator.window.applyHIDSettings(true, true);
  services_.coordinator.connection.refreshVoiceKeyCompatibilityWarning();
}

void ConnectionPageAdapter::refreshBluetoothDiscovery() {
  services_.coordinator.connection.refreshBluetoothDiscovery(false);
}

void ConnectionPageAdapter::refreshVoiceKeyCompatibilityWarning() {
  services_.coordinator.connection.refreshVoiceKeyCompatibilityWarning();
}

// ---- RemoteDevicesSource ----

std::vector<RemoteDeviceProfile> ConnectionPageAdapter::remoteDeviceProfiles() const {
  return services_.settings.profiles().remoteDeviceProfiles.get();
}

std::optional<lumaro::Uuid> ConnectionPageAdapter::selectedRemoteProfileID() const {
  return services_.settings.profiles().selectedRemoteProfileID.get();
}

std::optional<RemoteDeviceProfile> ConnectionPageAdapter::selectedRemoteProfile() const {
  return services_.settings.profiles().selectedRemoteProfile();
}

std::set<lumaro::Uuid> ConnectionPageAdapter::connectedRemoteProfileIDs() const {
  return services_.coordinator.connection.connectedRemoteProfileIDs();
}

std::map<lumaro::Uuid, int> ConnectionPageAdapter::remoteBatteryLevels() const {
  return services_.coordinator.connection.remoteBatteryLevels();
}

std::map<lumaro::Uuid, RemotePowerState> ConnectionPageAdapter::remotePowerStates() const {
  return services_.coordinator.connection.remotePowerStates();
}

bool ConnectionPageAdapter::isConnected() const {
  return services_.coordinator.connection.isConnected();
}

std::optional<OnboardingControlSource> ConnectionPageAdapter::activePhysicalVoiceControlSource()
    const {
  return services_.coordinator.connection.activePhysicalVoiceControlSource();
}

LocalizedMessage ConnectionPageAdapter::voiceShortcutStatus() const {
  return services_.coordinator.connection.voiceShortcutStatus();
}

bool ConnectionPageAdapter::siriRemoteActivationNeeded() const {
  return services_.coordinator.connection.siriRemoteActivationNeeded();
}

std::optional<LocalizedMessage> ConnectionPageAdapter::bluetoothConnectionBlock() const {
  return services_.coordinator.connection.bluetoothConnectionBlock();
}

bool ConnectionPageAdapter::isBluetoothDiscoveryActive() const {
  return services_.coordinator.connection.isBluetoothDiscoveryActive();
}

std::string ConnectionPageAdapter::connectionStatusText() const {
  return services_.coordinator.connection.connectionStatusText(services_.texts);
}

std::optional<std::string> ConnectionPageAdapter::systemDeviceName(
    const RemoteDeviceProfile& profile) const {
  return services_.coordinator.connection.systemDeviceName(profile);
}

RemoteDeviceCardStatus ConnectionPageAdapter::remoteCardStatus(const RemoteDeviceProfile& profile,
                                                               bool history) const {
  return services_.coordinator.connection.remoteCardStatus(profile, history);
}

std::optional<RemoteDeviceCardStatusDisplay> ConnectionPageAdapter::remoteCardStatusDisplayOverride(
    const lumaro::Uuid& profileID) const {
  return services_.coordinator.connection.remoteCardStatusDisplayOverride(profileID);
}

bool ConnectionPageAdapter::canConnectRemoteProfile(const lumaro::Uuid& profileID) const {
  return services_.coordinator.connection.canConnectRemoteProfile(profileID);
}

bool ConnectionPageAdapter::isScreenshotHarness() const {
  return services_.renderingPolicy.isScreenshotHarness();
}

bool ConnectionPageAdapter::showsPreviouslyConnectedDevices() const {
  return services_.page.showsPreviouslyConnectedDevices.get();
}

// ---- RemoteDevicesRequests ----

void ConnectionPageAdapter::selectRemoteProfile(const lumaro::Uuid& profileID) {
  services_.coordinator.connection.noteManualRemoteProfileSelection();
  services_.coordinator.connection.selectRemoteProfile(profileID);
}

void ConnectionPageAdapter::activateSiriRemote() {
  services_.coordinator.connection.activateSiriRemoteFromCard();
}

void ConnectionPageAdapter::connectRemoteProfile(const lumaro::Uuid& profileID) {
  services_.coordinator.connection.connectRemoteProfile(profileID);
}

void ConnectionPageAdapter::cancelRemoteConnection(const lumaro::Uuid& profileID) {
  services_.coordinator.connection.cancelRemoteConnection(profileID);
}

void ConnectionPageAdapter::setUpNewRemote() {
  services_.settings.onboarding().restartOnboarding();
}

void ConnectionPageAdapter::toggleBluetoothDiscovery() {
  services_.coordinator.connection.toggleBluetoothDiscovery();
}

void ConnectionPageAdapter::openBluetoothPrivacySettings() {
  services_.coordinator.connection.openBluetoothPrivacySettings();
}

void ConnectionPageAdapter::reconnect() {
  services_.coordinator.connection.reconnect();
}

void ConnectionPageAdapter::setShowsPreviouslyConnectedDevices(bool shows) {
  services_.page.showsPreviouslyConnectedDevices = shows;
}

}  // namespace kestrune
