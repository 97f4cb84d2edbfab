#include "Kestrune/onboarding_controller/BridgeAppModelOnboardingCoordinator.h"

#include <string>
#include <utility>

#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"

namespace kestrune {

lumaro::Signal<>& BridgeAppModelOnboardingCoordinator::objectWillChange() {
  return model_.objectWillChange();
}

const lumaro::Published<bool>& BridgeAppModelOnboardingCoordinator::isConnected() const {
  return model_.published().isConnected;
}

const lumaro::Published<std::set<RemoteButton>>&
BridgeAppModelOnboardingCoordinator::activeRemoteButtons() const {
  return model_.published().activeRemoteButtons;
}

const lumaro::Published<std::optional<RemoteButton>>&
BridgeAppModelOnboardingCoordinator::lastRemoteButtonPress() const {
  return model_.published().lastRemoteButtonPress;
}

const lumaro::Published<std::optional<MobileRemoteButtonObservation>>&
BridgeAppModelOnboardingCoordinator::lastMobileRemoteButtonObservation() const {
  return model_.published().lastMobileRemoteButtonObservation;
}

const lumaro::Published<bool>& BridgeAppModelOnboardingCoordinator::isStreaming() const {
  return model_.published().isStreaming;
}

const lumaro::Published<bool>& BridgeAppModelOnboardingCoordinator::hasReceivedCurrentVoiceSamples()
    const {
  return model_.published().hasReceivedCurrentVoiceSamples;
}

const lumaro::Published<std::optional<UsageEventSource>>&
BridgeAppModelOnboardingCoordinator::activeVoiceSource() const {
  return model_.published().activeVoiceSource;
}

const lumaro::Published<bool>& BridgeAppModelOnboardingCoordinator::isAudioOutputReady() const {
  return model_.published().isAudioOutputReady;
}

const lumaro::Published<std::vector<AudioDeviceInfo>>&
BridgeAppModelOnboardingCoordinator::audioDevices() const {
  return model_.published().audioDevices;
}

const lumaro::Published<PhoneRemoteSessionState>&
BridgeAppModelOnboardingCoordinator::phoneRemoteState() const {
  return model_.published().phoneRemoteState;
}

const lumaro::Published<lumaro_mac_remote_core::WebRemoteSessionState>&
BridgeAppModelOnboardingCoordinator::webRemoteState() const {
  return model_.published().webRemoteState;
}

const lumaro::Published<LocalizedMessage>& BridgeAppModelOnboardingCoordinator::audioStatus()
    const {
  return model_.published().audioStatus;
}

const lumaro::Published<LocalizedMessage>& BridgeAppModelOnboardingCoordinator::connectionStatus()
    const {
  return model_.published().connectionStatus;
}

const lumaro::Published<LocalizedMessage>& BridgeAppModelOnboardingCoordinator::hidStatus() const {
  return model_.published().hidStatus;
}

const lumaro::Published<K4T4THCIStatus>& BridgeAppModelOnboardingCoordinator::k4HCIStatus() const {
  return model_.published().k4HCIStatus;
}

bool BridgeAppModelOnboardingCoordinator::started() const {
  return model_.isStarted();
}

bool BridgeAppModelOnboardingCoordinator::isOnboardingControlSourceConnected(
    OnboardingControlSource source) const {
  return model_.isOnboardingControlSourceConnected(source);
}

std::optional<OnboardingControlSource>
BridgeAppModelOnboardingCoordinator::activePhysicalVoiceControlSource() const {
  return model_.activePhysicalVoiceControlSource();
}

std::optional<bool> BridgeAppModelOnboardingCoordinator::screenshotSiriComponentInstalled() const {
  return model_.screenshotSiriComponentInstalled();
}

SiriRemoteComponentDiagnosticState
BridgeAppModelOnboardingCoordinator::siriRemoteComponentDiagnosticState() const {
  return model_.siriRemoteComponentDiagnosticState();
}

VoiceAudioDeliveryDiagnostic BridgeAppModelOnboardingCoordinator::voiceAudioDeliveryDiagnostic()
    const {
  return model_.voiceAudioDeliveryDiagnostic();
}

VirtualAudioOutputDiagnosticSnapshot
BridgeAppModelOnboardingCoordinator::audioOutputDiagnosticSnapshot(
    std::optional<std::int64_t> deliveryGeneration) const {
  return model_.audioOutputDiagnosticSnapshot(deliveryGeneration);
}

void BridgeAppModelOnboardingCoordinator::applyHIDSettings(bool allowVoiceKeyModeFallback,
                                                           bool restartSiriRemote) {
  model_.applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
}

void BridgeAppModelOnboardingCoordinator::setVoiceKeyMode(VoiceKeyMode mode) {
  model_.setVoiceKeyMode(mode);
}

void BridgeAppModelOnboardingCoordinator::setVoiceFnTapModeEnabled(bool enabled) {
  model_.setVoiceFnTapModeEnabled(enabled);
}

void BridgeAppModelOnboardingCoordinator::syncChromecastRuntimeState() {
  model_.syncChromecastRuntimeState();
}

void BridgeAppModelOnboardingCoordinator::reconnect() {
  model_.reconnect();
}

bool BridgeAppModelOnboardingCoordinator::refreshDiscoveryBridge(bool manual) {
  XiaomiBluetoothBridge* bridge = model_.discoveryBluetoothBridge();
  if (!bridge) {
    return false;
  }
  bridge->refreshDiscovery(manual);
  return true;
}

void BridgeAppModelOnboardingCoordinator::startBluetoothDiscoveryIfNeeded(bool manual) {
  model_.startBluetoothDiscoveryIfNeeded(manual);
}

void BridgeAppModelOnboardingCoordinator::disablePhoneRemoteConnection() {
  model_.disablePhoneRemoteConnection();
}

void BridgeAppModelOnboardingCoordinator::disableWebRemoteConnection() {
  model_.disableWebRemoteConnection();
}

void BridgeAppModelOnboardingCoordinator::setAutomaticHIDPermissionRequestsDeferred(bool deferred) {
  model_.setAutomaticHIDPermissionRequestsDeferred(deferred);
}

void BridgeAppModelOnboardingCoordinator::requestInputMonitoringPermission() {
  model_.requestInputMonitoringPermission();
}

void BridgeAppModelOnboardingCoordinator::requestAccessibilityPermission() {
  model_.requestAccessibilityPermission();
}

void BridgeAppModelOnboardingCoordinator::setPhoneRemoteState(PhoneRemoteSessionState state) {
  model_.setPhoneRemoteState(state);
}

void BridgeAppModelOnboardingCoordinator::setWebRemoteState(
    lumaro_mac_remote_core::WebRemoteSessionState state) {
  model_.setWebRemoteState(std::move(state));
}

void BridgeAppModelOnboardingCoordinator::enableSiriRemoteForOnboarding() {
  model_.enableSiriRemoteForOnboarding();
}

void BridgeAppModelOnboardingCoordinator::logSiriRemoteComponentState(std::string_view trigger,
                                                                      bool force) {
  model_.logSiriRemoteComponentState(trigger, force);
}

void BridgeAppModelOnboardingCoordinator::installSiriRemoteComponent(std::string_view source) {
  model_.installSiriRemoteComponent(source);
}

void BridgeAppModelOnboardingCoordinator::refreshAudioDevices() {
  model_.refreshAudioDevices();
}

void BridgeAppModelOnboardingCoordinator::applyAudioSettings(std::string_view reason) {
  model_.applyAudioSettings(std::string(reason));
}

void BridgeAppModelOnboardingCoordinator::openDoubaoDriverInstructions(
    const LocalizationStore& texts) {
  model_.openDoubaoDriverInstructions(texts);
}

void BridgeAppModelOnboardingCoordinator::updateOutputVolumePercent(double percent) {
  model_.updateOutputVolumePercent(percent);
}

bool BridgeAppModelOnboardingCoordinator::hasK4HCICandidate() const {
  return model_.chromecastFeature().hasK4HCICandidate();
}

bool BridgeAppModelOnboardingCoordinator::canUseK4HCI() const {
  return model_.canUseK4HCI();
}

bool BridgeAppModelOnboardingCoordinator::hciRequested() const {
  return model_.chromecastFeature().hciRequested;
}

void BridgeAppModelOnboardingCoordinator::setK4HCIEnabled(bool enabled) {
  model_.setK4HCIEnabled(enabled);
}

void BridgeAppModelOnboardingCoordinator::authorizeK4HCI() {
  model_.authorizeK4HCI(std::nullopt);
}

}  // namespace kestrune
