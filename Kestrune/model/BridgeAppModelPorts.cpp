#include "Kestrune/model/BridgeAppModelPorts.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/VoiceKeySessionPreservationPolicy.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/lifecycle/Lifecycle.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"

namespace kestrune {

// ---- The audio path ----

bool BridgeAppModel::AudioPathPortAdapter::started() const {
  return model_.lifecycle_->started();
}

VirtualAudioActivity BridgeAppModel::AudioPathPortAdapter::voiceActivity() const {
  VirtualAudioActivity activity = model_.voiceRoad_->voiceActivity();
  activity.started = model_.lifecycle_->started();
  activity.readyBluetoothBridges = model_.bluetoothRemotes_->readyBluetoothBridgeCount();
  return activity;
}

BluetoothBridgeCounts BridgeAppModel::AudioPathPortAdapter::bluetoothBridgeCounts() const {
  return BluetoothBridgeCounts{
      .ready = model_.bluetoothRemotes_->readyBluetoothBridgeCount(),
      .configured = model_.bluetoothRemotes_->bluetoothBridgeCount(),
      .discovery = model_.bluetoothRemotes_->discoveryBluetoothBridge() != nullptr,
  };
}

void BridgeAppModel::AudioPathPortAdapter::stopMacMicrophone(MacMicrophoneFailure failure) {
  model_.macMicrophoneFront_->session().stop(failure);
}

void BridgeAppModel::AudioPathPortAdapter::stopLongRecording(std::string_view reason) {
  model_.buttonRoad_->stopLongRecording(reason);
}

void BridgeAppModel::AudioPathPortAdapter::outputReadinessDidChange() {
  model_.bluetoothRemotes_->logRemoteCardStatusChanges();
}

void BridgeAppModel::AudioPathPortAdapter::startBluetoothDiscoveryIfNeeded() {
  model_.startBluetoothDiscoveryIfNeeded(false);
}

void BridgeAppModel::AudioPathPortAdapter::systemEventWillApply(SystemAudioLifecycleEvent event) {
  if (event == SystemAudioLifecycleEvent::systemDidWake) {
    model_.companionRemotes_->nearbyRemoteLifecycle().systemDidWake();
  } else if (event == SystemAudioLifecycleEvent::systemWillSleep) {
    model_.companionRemotes_->nearbyRemoteLifecycle().systemWillSleep();
  }
  model_.companionRemotes_->updateNearbyRemoteLifecycle(lumaro::toRaw(event));
}

void BridgeAppModel::AudioPathPortAdapter::systemSuspensionDidChange(bool suspended,
                                                                     std::string_view event) {
  model_.chromecastRemote_->refreshK4HCIAvailability(std::nullopt);
  if (!suspended) {
    model_.chromecastRemote_->feature().feature().discover();
  }
  model_.bluetoothRemotes_->setBluetoothSystemSuspended(suspended, event);
}

void BridgeAppModel::AudioPathPortAdapter::resumeBluetoothConnectionCycles(
    std::string_view reason) {
  model_.bluetoothRemotes_->resumeBluetoothConnectionCyclesIfNeeded(reason);
}

void BridgeAppModel::AudioPathPortAdapter::recoverBluetoothVoiceLink(std::string_view reason) {
  model_.bluetoothRemotes_->recoverBluetoothVoiceLink(reason);
}

// ---- The Bluetooth remotes ----

bool BridgeAppModel::BluetoothRemotesPortAdapter::started() const {
  return model_.lifecycle_->started();
}

bool BridgeAppModel::BluetoothRemotesPortAdapter::systemSuspended() const {
  return model_.audioPath_->isSystemSuspended();
}

std::set<lumaro::Uuid> BridgeAppModel::BluetoothRemotesPortAdapter::connectedChromecastProfileIDs()
    const {
  return model_.chromecastRemote_->connectedProfileIDs();
}

std::optional<bool> BridgeAppModel::BluetoothRemotesPortAdapter::chromecastHIDPresent() const {
  return model_.chromecastRemote_->hidPresent();
}

HIDPermissionSnapshot BridgeAppModel::BluetoothRemotesPortAdapter::hidPermissions() const {
  return model_.buttonRoad_->hidPermissions();
}

std::optional<std::string> BridgeAppModel::BluetoothRemotesPortAdapter::hidMonitorStatusKey(
    const lumaro::Uuid& profileID) const {
  return model_.buttonRoad_->hidMonitorStatusKey(profileID);
}

std::set<lumaro::Uuid> BridgeAppModel::BluetoothRemotesPortAdapter::hidConnectedProfileIDs() const {
  return model_.buttonRoad_->hidConnectedProfileIDs();
}

bool BridgeAppModel::BluetoothRemotesPortAdapter::voiceKeyNeutralized() const {
  return model_.buttonRoad_->voiceFunctionMapper().isVoiceKeyNeutralized();
}

std::optional<bool> BridgeAppModel::BluetoothRemotesPortAdapter::voiceMappingReadbackMatched()
    const {
  return model_.buttonRoad_->voiceFunctionMapper().voiceMappingReadbackMatched();
}

std::optional<OnboardingControlSource>
BridgeAppModel::BluetoothRemotesPortAdapter::activePhysicalVoiceControlSource() const {
  return model_.activePhysicalVoiceControlSource();
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidBecomeReady(bool newly) {
  model_.voiceRoad_->voiceFnTapSession().setSuspended(false);
  if (newly) {
    model_.buttonRoad_->applyHIDSettings(true, true);
    model_.buttonRoad_->scheduleHIDMappingRecoveryIfNeeded(true, true);
  }
}

void BridgeAppModel::BluetoothRemotesPortAdapter::lastReadyBridgeWentAway() {
  model_.buttonRoad_->cancelHIDMappingRecovery("bluetooth_not_ready");
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remoteBridgeWentAway(
    const lumaro::Uuid& identifier) {
  if (model_.voiceRoad_->isActiveBluetoothVoiceDevice(identifier)) {
    model_.voiceRoad_->endBluetoothVoiceAfterBridgeNotReady();
  }
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remotesDidConnect() {
  model_.voiceRoad_->voiceFnTapSession().setSuspended(false);
  model_.audioPath_->keepOutputForConnectedRemote();
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remotesDidDisconnect() {
  VoiceFnTapSessionController& tapSession = model_.voiceRoad_->voiceFnTapSession();
  tapSession.setSuspended(true);
  // The session is the voice road's, which ends with the coordinator: no completion of it
  // outlives the audio path.
  tapSession.terminateCurrentSession(true, false, [&model = model_] {
    model.audioPath_->releaseVirtualAudioOutputIfUnused("bluetooth_not_ready", false);
  });
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidStartVoice(
    XiaomiBluetoothBridge& bridge) {
  model_.voiceRoad_->bluetoothBridgeDidStartVoice(bridge);
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidDecode(
    XiaomiBluetoothBridge& bridge, std::span<const std::int16_t> samples) {
  model_.voiceRoad_->bluetoothBridgeDidDecode(bridge, samples);
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidStopVoice(
    XiaomiBluetoothBridge& bridge) {
  model_.voiceRoad_->bluetoothBridgeDidStopVoice(bridge);
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remoteSelectionWillChange(
    const lumaro::Uuid& profileID) {
  if (const auto& learning = model_.buttonRoad_->buttonGestureLearningProfileID();
      learning && *learning != profileID) {
    model_.buttonRoad_->cancelButtonGestureLearning("remote_changed");
  }
}

void BridgeAppModel::BluetoothRemotesPortAdapter::refreshAppleRemoteHIDStatus() {
  model_.buttonRoad_->refreshAppleRemoteHIDStatus();
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remoteProfilesDidMerge(
    const std::map<lumaro::Uuid, lumaro::Uuid>& replacements) {
  model_.buttonRoad_->moveProfileEntries(replacements);
}

void BridgeAppModel::BluetoothRemotesPortAdapter::reconnectChromecastRemote() {
  model_.chromecastRemote_->feature().reconnect();
}

// ---- The button road ----

bool BridgeAppModel::ButtonRoadPortAdapter::started() const {
  return model_.lifecycle_->started();
}

int BridgeAppModel::ButtonRoadPortAdapter::readyBluetoothBridgeCount() const {
  return model_.bluetoothRemotes_->readyBluetoothBridgeCount();
}

XiaomiBluetoothBridge* BridgeAppModel::ButtonRoadPortAdapter::selectedBluetoothBridge() const {
  return model_.bluetoothRemotes_->selectedBluetoothBridge();
}

std::set<lumaro::Uuid> BridgeAppModel::ButtonRoadPortAdapter::connectedSiriRemoteProfileIDs()
    const {
  return model_.bluetoothRemotes_->connectedSiriRemoteProfileIDs();
}

bool BridgeAppModel::ButtonRoadPortAdapter::bluetoothVoiceActive() const {
  return model_.voiceRoad_->bluetoothVoiceActive();
}

bool BridgeAppModel::ButtonRoadPortAdapter::mobileVoiceActive() const {
  return model_.voiceRoad_->mobileVoiceActive();
}

bool BridgeAppModel::ButtonRoadPortAdapter::voiceKeyHeld() const {
  return model_.voiceRoad_->voiceKeyHeld();
}

void BridgeAppModel::ButtonRoadPortAdapter::connectBluetoothIdentifier(
    const lumaro::Uuid& identifier) {
  model_.bluetoothRemotes_->connectBluetoothIdentifier(identifier, false);
}

void BridgeAppModel::ButtonRoadPortAdapter::selectRemoteProfile(const lumaro::Uuid& profileID) {
  model_.bluetoothRemotes_->selectRemoteProfile(profileID);
}

void BridgeAppModel::ButtonRoadPortAdapter::remoteButtonReadinessDidChange() {
  model_.bluetoothRemotes_->logRemoteCardStatusChanges();
}

void BridgeAppModel::ButtonRoadPortAdapter::openPrivacyPane(std::string_view anchor) {
  model_.bluetoothRemotes_->openPrivacyPane(anchor);
}

void BridgeAppModel::ButtonRoadPortAdapter::applyAudioSettings(std::string reason) {
  model_.applyAudioSettings(std::move(reason));
}

bool BridgeAppModel::ButtonRoadPortAdapter::audioOutputReady() const {
  return model_.audioPath_->output().isReady();
}

bool BridgeAppModel::ButtonRoadPortAdapter::adoptReadyAudioOutput() {
  return model_.audioPath_->adoptReadyOutput();
}

std::string BridgeAppModel::ButtonRoadPortAdapter::audioOutputDiagnosticState() const {
  return model_.audioPath_->output().diagnosticState();
}

void BridgeAppModel::ButtonRoadPortAdapter::configureAudioOutput(
    std::string reason, std::function<void(bool ready)> completion) {
  // The audio path answers through its own scope, so no answer comes after the coordinator.
  model_.audioPath_->configureVirtualAudioOutput(std::move(reason), std::move(completion));
}

void BridgeAppModel::ButtonRoadPortAdapter::voiceKeySettingsWillApply() {
  model_.macMicrophoneFront_->voiceKeySettingsWillApply();
}

bool BridgeAppModel::ButtonRoadPortAdapter::releaseVoiceKey() {
  return model_.voiceRoad_->releaseVoiceKeyIfNeeded(nullptr);
}

void BridgeAppModel::ButtonRoadPortAdapter::finishExplicitVoiceInputSourceSession() {
  model_.voiceRoad_->finishExplicitVoiceInputSourceSession();
}

void BridgeAppModel::ButtonRoadPortAdapter::startInputSourceMonitor() {
  model_.voiceRoad_->preferredInputSourceMonitor().start();
}

void BridgeAppModel::ButtonRoadPortAdapter::stopInputSourceMonitor() {
  model_.voiceRoad_->stopInputSourceMonitor();
}

bool BridgeAppModel::ButtonRoadPortAdapter::voiceFnTapSessionBusy() const {
  return model_.voiceRoad_->voiceFnTapSessionBusy();
}

void BridgeAppModel::ButtonRoadPortAdapter::enableVoiceFnTapSession() {
  model_.voiceRoad_->voiceFnTapSession().setEnabled(true);
}

void BridgeAppModel::ButtonRoadPortAdapter::disableVoiceFnTapSession(
    std::function<void()> completion) {
  model_.voiceRoad_->disableVoiceFnTapSession(std::move(completion));
}

void BridgeAppModel::ButtonRoadPortAdapter::showVoiceKeyMapping(bool mapped) {
  model_.voiceRoad_->showVoiceKeyMapping(mapped);
}

void BridgeAppModel::ButtonRoadPortAdapter::showVoiceShortcutStatus(std::string key) {
  model_.voiceRoad_->showVoiceShortcutStatus(LocalizedMessage{std::move(key), {}});
}

std::optional<std::uint64_t> BridgeAppModel::ButtonRoadPortAdapter::beginVoiceTargetSwitch(
    const ConfiguredButtonAction& configured,
    const std::optional<CustomApplicationProfile>& profile) {
  auto intent = VoiceInputDestinationIntent::resolve(configured, profile ? &*profile : nullptr);
  if (!intent) {
    return std::nullopt;
  }
  return model_.voiceRoad_->voiceInputDestinationCoordinator().beginTargetSwitch(
      std::move(*intent));
}

void BridgeAppModel::ButtonRoadPortAdapter::failVoiceTargetSwitch(std::uint64_t operation) {
  model_.voiceRoad_->voiceInputDestinationCoordinator().failTargetSwitch(operation);
}

void BridgeAppModel::ButtonRoadPortAdapter::syncChromecastRuntime() {
  model_.chromecastRemote_->syncRuntimeState();
}

void BridgeAppModel::ButtonRoadPortAdapter::refreshK4HCIAvailability(
    const HIDPermissionSnapshot& permissions) {
  model_.chromecastRemote_->refreshK4HCIAvailability(permissions);
}

void BridgeAppModel::ButtonRoadPortAdapter::remoteButtonInteractionsCancelled(
    const std::optional<lumaro::Uuid>& device, bool companionSources, std::string_view reason) {
  if (companionSources) {
    model_.companionRemotes_->resetMobileButtonGestures(UsageEventSource::nearbyPhone, {});
    model_.companionRemotes_->resetMobileButtonGestures(UsageEventSource::webRemote, {});
  }
  if (model_.chromecastRemote_->profileID() == device) {
    model_.chromecastRemote_->resetButtonState(reason);
  }
}

void BridgeAppModel::ButtonRoadPortAdapter::cancelPendingGestureSteps() {
  model_.companionRemotes_->cancelPendingGestureSteps();
}

// ---- The Chromecast remote ----

bool BridgeAppModel::ChromecastRemotePortAdapter::started() const {
  return model_.lifecycle_->started();
}

bool BridgeAppModel::ChromecastRemotePortAdapter::systemSuspended() const {
  return model_.audioPath_->isSystemSuspended();
}

bool BridgeAppModel::ChromecastRemotePortAdapter::voiceBusy() const {
  return model_.voiceRoad_->chromecastVoiceBusy();
}

void BridgeAppModel::ChromecastRemotePortAdapter::voiceDidStart() {
  model_.voiceRoad_->beginChromecastVoice();
}

void BridgeAppModel::ChromecastRemotePortAdapter::voiceSamples(
    std::span<const std::int16_t> samples) {
  model_.voiceRoad_->receiveChromecastAudio(samples);
}

void BridgeAppModel::ChromecastRemotePortAdapter::endVoice(const ChromecastVoiceEndReason& reason) {
  model_.voiceRoad_->endChromecastVoice(reason);
}

void BridgeAppModel::ChromecastRemotePortAdapter::ensureOutputReady(std::string_view reason) {
  model_.audioPath_->ensureVirtualAudioOutputReady(reason);
}

void BridgeAppModel::ChromecastRemotePortAdapter::updateClosedDisplayRemoteInputMonitoring() {
  model_.audioPath_->updateClosedDisplayRemoteInputMonitoring();
}

void BridgeAppModel::ChromecastRemotePortAdapter::reconcileClosedDisplayRemoteInput() {
  model_.audioPath_->reconcileClosedDisplayRemoteInput();
}

void BridgeAppModel::ChromecastRemotePortAdapter::publishSystemDeviceName(
    const lumaro::Uuid& profileID, std::string name) {
  model_.bluetoothRemotes_->publishSystemDeviceName(profileID, std::move(name));
}

void BridgeAppModel::ChromecastRemotePortAdapter::selectRemoteProfile(
    const lumaro::Uuid& profileID) {
  model_.bluetoothRemotes_->selectRemoteProfile(profileID);
}

void BridgeAppModel::ChromecastRemotePortAdapter::refreshBluetoothPresentation() {
  model_.bluetoothRemotes_->refreshBluetoothPresentation();
}

void BridgeAppModel::ChromecastRemotePortAdapter::remoteCardsMayHaveChanged() {
  model_.bluetoothRemotes_->logRemoteCardStatusChanges();
}

bool BridgeAppModel::ChromecastRemotePortAdapter::prepareNativeKeys(
    const std::vector<std::uint64_t>& sources) {
  return model_.buttonRoad_->chromecastNativeKeyMapper().prepare(sources);
}

void BridgeAppModel::ChromecastRemotePortAdapter::restoreNativeKeys() {
  model_.buttonRoad_->chromecastNativeKeyMapper().restore();
}

bool BridgeAppModel::ChromecastRemotePortAdapter::nativeKeysPrepared() const {
  return model_.buttonRoad_->chromecastNativeKeyMapper().isPrepared();
}

HIDPermissionSnapshot BridgeAppModel::ChromecastRemotePortAdapter::currentHIDPermissions() const {
  return model_.buttonRoad_->currentHIDPermissions();
}

void BridgeAppModel::ChromecastRemotePortAdapter::markRemoteButtonsReady(
    const lumaro::Uuid& profileID) {
  model_.buttonRoad_->markRemoteButtonsReady(profileID);
}

void BridgeAppModel::ChromecastRemotePortAdapter::forgetRemoteButtonReadiness(
    const lumaro::Uuid& profileID) {
  model_.buttonRoad_->forgetRemoteButtonReadiness(profileID);
}

void BridgeAppModel::ChromecastRemotePortAdapter::noteRemoteButtonPress(RemoteButton button) {
  model_.buttonRoad_->noteRemoteButtonPress(button);
}

std::optional<lumaro::Uuid>
BridgeAppModel::ChromecastRemotePortAdapter::buttonGestureLearningProfileID() const {
  return model_.buttonRoad_->buttonGestureLearningProfileID();
}

void BridgeAppModel::ChromecastRemotePortAdapter::cancelButtonGestureLearning(
    std::string_view reason) {
  model_.buttonRoad_->cancelButtonGestureLearning(reason);
}

bool BridgeAppModel::ChromecastRemotePortAdapter::handleButtonGestureLearning(
    RemoteButtonPhase phase, RemoteButton button, const lumaro::Uuid& profileID) {
  return model_.buttonRoad_->handleButtonGestureLearning(phase, button, profileID, std::nullopt);
}

void BridgeAppModel::ChromecastRemotePortAdapter::handleConfiguredButtonInteraction(
    RemoteButtonPhase phase, RemoteButton button, const lumaro::Uuid& profileID,
    const std::string& source, ActionPerformer perform) {
  model_.buttonRoad_->handleConfiguredButtonInteraction(phase, button, profileID, source,
                                                        std::move(perform));
}

void BridgeAppModel::ChromecastRemotePortAdapter::cancelConfiguredButtonInteractions(
    const std::string& source, std::string_view reason) {
  model_.buttonRoad_->cancelConfiguredButtonInteractions(source, reason);
}

bool BridgeAppModel::ChromecastRemotePortAdapter::performButtonProfileBoundAction(
    const lumaro::Uuid& profileID, RemoteButton button, ButtonTrigger trigger,
    std::string_view source) {
  return model_.buttonRoad_->performButtonProfileBoundAction(profileID, button, trigger, source);
}

bool BridgeAppModel::ChromecastRemotePortAdapter::performInternalAction(ButtonAction action,
                                                                        std::string_view source) {
  return model_.buttonRoad_->performInternalAction(action, source);
}

bool BridgeAppModel::ChromecastRemotePortAdapter::performExternalConfiguredAction(
    const ConfiguredButtonAction& configured) {
  return model_.buttonRoad_->performExternalConfiguredAction(configured);
}

// ---- The companion remotes ----

bool BridgeAppModel::CompanionRemotesPortAdapter::started() const {
  return model_.lifecycle_->started();
}

bool BridgeAppModel::CompanionRemotesPortAdapter::nearbyVoiceActive() const {
  return model_.voiceRoad_->nearbyVoiceActive();
}

bool BridgeAppModel::CompanionRemotesPortAdapter::siriRemoteConnected() const {
  return !model_.bluetoothRemotes_->connectedSiriRemoteProfileIDs().empty();
}

bool BridgeAppModel::CompanionRemotesPortAdapter::chromecastRemoteConnected() const {
  return !model_.chromecastRemote_->connectedProfileIDs().empty();
}

void BridgeAppModel::CompanionRemotesPortAdapter::requestVoiceStart(
    MobileVoiceSource source,
    std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion) {
  model_.voiceRoad_->requestPhoneVoiceStart(source, std::move(completion));
}

void BridgeAppModel::CompanionRemotesPortAdapter::requestVoiceStart(
    MobileVoiceSource source, std::function<void(bool started)> completion) {
  model_.voiceRoad_->requestPhoneVoiceStart(source, std::move(completion));
}

void BridgeAppModel::CompanionRemotesPortAdapter::stopVoice(MobileVoiceSource source,
                                                            std::string_view reason) {
  model_.voiceRoad_->stopPhoneVoice(source, reason);
}

void BridgeAppModel::CompanionRemotesPortAdapter::receiveAudio(
    std::span<const std::int16_t> samples, MobileVoiceSource source) {
  model_.voiceRoad_->receivePhoneAudio(samples, source);
}

void BridgeAppModel::CompanionRemotesPortAdapter::stopNearbyVoice() {
  model_.voiceRoad_->stopNearbyVoice();
}

bool BridgeAppModel::CompanionRemotesPortAdapter::performButtonProfileBoundAction(
    const std::optional<lumaro::Uuid>& profileID, RemoteButton button, ButtonTrigger trigger,
    std::string_view source) {
  return model_.buttonRoad_->performButtonProfileBoundAction(profileID, button, trigger, source);
}

bool BridgeAppModel::CompanionRemotesPortAdapter::performInternalAction(ButtonAction action,
                                                                        std::string_view source) {
  return model_.buttonRoad_->performInternalAction(action, source);
}

bool BridgeAppModel::CompanionRemotesPortAdapter::performExternalConfiguredAction(
    const ConfiguredButtonAction& configured) {
  return model_.buttonRoad_->performExternalConfiguredAction(configured);
}

// ---- The Mac-microphone front ----

bool BridgeAppModel::MacMicrophoneFrontPortAdapter::systemSuspended() const {
  return model_.audioPath_->isSystemSuspended();
}

bool BridgeAppModel::MacMicrophoneFrontPortAdapter::otherVoiceBusy() const {
  return model_.buttonRoad_->longRecordingRequested() || model_.voiceRoad_->startOrStopPending();
}

bool BridgeAppModel::MacMicrophoneFrontPortAdapter::voiceActive() const {
  return model_.voiceRoad_->macMicrophoneVoiceActive();
}

bool BridgeAppModel::MacMicrophoneFrontPortAdapter::startVoice() {
  return model_.voiceRoad_->startPhoneVoice(MobileVoiceSource::macMicrophone) ==
         lumaro_mac_remote_core::RemoteVoiceStartResult::started;
}

void BridgeAppModel::MacMicrophoneFrontPortAdapter::stopVoice() {
  model_.voiceRoad_->stopPhoneVoice(MobileVoiceSource::macMicrophone, "voice_stop");
}

void BridgeAppModel::MacMicrophoneFrontPortAdapter::deliverAudio(
    std::span<const std::int16_t> samples) {
  model_.voiceRoad_->receivePhoneAudio(samples, MobileVoiceSource::macMicrophone);
}

std::optional<std::string> BridgeAppModel::MacMicrophoneFrontPortAdapter::voiceOperationID() const {
  return model_.voiceRoad_->activeMobileVoiceOperationID();
}

bool BridgeAppModel::MacMicrophoneFrontPortAdapter::adoptReadyOutput() {
  return model_.audioPath_->adoptReadyOutput();
}

std::string BridgeAppModel::MacMicrophoneFrontPortAdapter::outputDiagnosticState() const {
  return model_.audioPath_->output().diagnosticState();
}

void BridgeAppModel::MacMicrophoneFrontPortAdapter::configureOutput(
    std::string reason, std::function<void(bool ready)> completion) {
  // The audio path answers through its own scope, so no answer comes after the coordinator.
  model_.audioPath_->configureVirtualAudioOutput(std::move(reason), std::move(completion));
}

void BridgeAppModel::MacMicrophoneFrontPortAdapter::releaseOutputIfUnused(std::string_view reason) {
  model_.audioPath_->releaseVirtualAudioOutputIfUnused(reason, false);
}

// ---- The recordings and transcripts ----

std::optional<std::uint64_t>
BridgeAppModel::RecordingsAndTranscriptsPortAdapter::takeTranscriptObservation(
    const lumaro::Uuid& sessionID) {
  return model_.voiceRoad_->takeTranscriptObservation(sessionID);
}

// ---- The voice road ----

VirtualAudioOutput& BridgeAppModel::VoiceRoadPortAdapter::output() {
  return model_.audioPath_->output();
}

bool BridgeAppModel::VoiceRoadPortAdapter::isSystemSuspended() const {
  return model_.audioPath_->isSystemSuspended();
}

bool BridgeAppModel::VoiceRoadPortAdapter::ensureVirtualAudioOutputReady(std::string_view reason) {
  return model_.audioPath_->ensureVirtualAudioOutputReady(reason);
}

void BridgeAppModel::VoiceRoadPortAdapter::configureOutputForWaitingVoiceStart(
    const std::string& reason, const std::function<void(bool ready)>& finish) {
  model_.audioPath_->configureOutputForWaitingVoiceStart(reason, finish);
}

void BridgeAppModel::VoiceRoadPortAdapter::releaseVirtualAudioOutputIfUnused(
    std::string_view reason, bool allowingIdleBridgeRelease) {
  model_.audioPath_->releaseVirtualAudioOutputIfUnused(reason, allowingIdleBridgeRelease);
}

void BridgeAppModel::VoiceRoadPortAdapter::cancelVirtualAudioReleaseIfPending(
    std::string_view trigger, std::string_view cause) {
  model_.audioPath_->cancelVirtualAudioReleaseIfPending(trigger, cause);
}

void BridgeAppModel::VoiceRoadPortAdapter::scheduleIdleVirtualAudioRelease() {
  model_.audioPath_->scheduleIdleVirtualAudioRelease();
}

void BridgeAppModel::VoiceRoadPortAdapter::reconcileClosedDisplayRemoteInput() {
  model_.audioPath_->reconcileClosedDisplayRemoteInput();
}

void BridgeAppModel::VoiceRoadPortAdapter::cancelTestToneIfNeeded(
    const LocalizedMessage& statusMessage, std::string_view logReason) {
  model_.audioPath_->cancelTestToneIfNeeded(statusMessage, logReason);
}

std::optional<lumaro::Uuid> BridgeAppModel::VoiceRoadPortAdapter::bluetoothIdentifier(
    const XiaomiBluetoothBridge& bridge) const {
  return model_.bluetoothRemotes_->bluetoothIdentifier(bridge);
}

XiaomiBluetoothBridge* BridgeAppModel::VoiceRoadPortAdapter::liveBluetoothBridge(
    std::uint64_t serial) const {
  return model_.bluetoothRemotes_->liveBluetoothBridge(serial);
}

std::optional<std::uint64_t> BridgeAppModel::VoiceRoadPortAdapter::bluetoothBridgeSerial(
    const XiaomiBluetoothBridge& bridge) const {
  return model_.bluetoothRemotes_->bluetoothBridgeSerial(bridge);
}

std::optional<lumaro::Uuid> BridgeAppModel::VoiceRoadPortAdapter::activateRemoteProfile(
    XiaomiBluetoothBridge& bridge) {
  return model_.bluetoothRemotes_->activateRemoteProfile(bridge);
}

const RemoteVoiceFunctionMapper& BridgeAppModel::VoiceRoadPortAdapter::voiceFunctionMapper() const {
  return std::as_const(*model_.buttonRoad_).voiceFunctionMapper();
}

bool BridgeAppModel::VoiceRoadPortAdapter::nativeEventTapRunning() const {
  return model_.buttonRoad_->nativeEventTapRunning();
}

void BridgeAppModel::VoiceRoadPortAdapter::applyHIDSettings(bool allowVoiceKeyModeFallback,
                                                            bool restartSiriRemote) {
  model_.buttonRoad_->applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
}

void BridgeAppModel::VoiceRoadPortAdapter::resumeDeferredHIDMonitorRebuild() {
  model_.buttonRoad_->resumeDeferredHIDMonitorRebuild();
}

void BridgeAppModel::VoiceRoadPortAdapter::longRecordingVoiceDidStart() {
  model_.buttonRoad_->longRecordingVoiceDidStart();
}

void BridgeAppModel::VoiceRoadPortAdapter::longRecordingVoiceDidStop() {
  model_.buttonRoad_->longRecordingVoiceDidStop();
}

bool BridgeAppModel::VoiceRoadPortAdapter::finishRequestedLongRecording(std::string_view reason) {
  return model_.buttonRoad_->finishRequestedLongRecording(reason);
}

RecordingAssetCoordinator& BridgeAppModel::VoiceRoadPortAdapter::recording() {
  return model_.recordingsAndTranscripts_->recording();
}

TranscriptCaptureCoordinator& BridgeAppModel::VoiceRoadPortAdapter::transcriptCapture() {
  return model_.recordingsAndTranscripts_->transcriptCapture();
}

ChromecastFeatureIntegration& BridgeAppModel::VoiceRoadPortAdapter::chromecastFeature() {
  return model_.chromecastRemote_->feature();
}

void BridgeAppModel::VoiceRoadPortAdapter::refreshK4HCIAvailability() {
  model_.chromecastRemote_->refreshK4HCIAvailability(std::nullopt);
}

void BridgeAppModel::VoiceRoadPortAdapter::stopMacMicrophone(MacMicrophoneFailure failure) {
  model_.macMicrophoneFront_->session().stop(failure);
}

void BridgeAppModel::VoiceRoadPortAdapter::macMicrophoneVoiceDrained(bool normally) {
  model_.macMicrophoneFront_->voiceDrained(normally);
}

void BridgeAppModel::VoiceRoadPortAdapter::updateNearbyRemoteLifecycle(std::string_view reason) {
  model_.companionRemotes_->updateNearbyRemoteLifecycle(reason);
}

}  // namespace kestrune
