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
#include "Kestrune/audio/VirtualAudioOutput.h"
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
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"
#include "LumaroMacRemoteCore/RemoteButton.h"

namespace kestrune {

// ---- The audio path ----

bool CoordinatorAssembly::AudioPathPortAdapter::started() const {
  return assembly_.lifecycle_->started();
}

VirtualAudioActivity CoordinatorAssembly::AudioPathPortAdapter::voiceActivity() const {
  VirtualAudioActivity activity = assembly_.voiceRoad_->voiceActivity();
  activity.started = assembly_.lifecycle_->started();
  activity.readyBluetoothBridges = assembly_.bluetoothRemotes_->readyBluetoothBridgeCount();
  return activity;
}

BluetoothBridgeCounts CoordinatorAssembly::AudioPathPortAdapter::bluetoothBridgeCounts() const {
  return BluetoothBridgeCounts{
      .ready = assembly_.bluetoothRemotes_->readyBluetoothBridgeCount(),
      .configured = assembly_.bluetoothRemotes_->bluetoothBridgeCount(),
      .discovery = assembly_.bluetoothRemotes_->discoveryBluetoothBridge() != nullptr,
  };
}

void CoordinatorAssembly::AudioPathPortAdapter::stopMacMicrophone(MacMicrophoneFailure failure) {
  assembly_.macMicrophoneFront_->session().stop(failure);
}

void CoordinatorAssembly::AudioPathPortAdapter::stopLongRecording(std::string_view reason) {
  assembly_.buttonRoad_->stopLongRecording(reason);
}

void CoordinatorAssembly::AudioPathPortAdapter::outputReadinessDidChange() {
  assembly_.bluetoothRemotes_->logRemoteCardStatusChanges();
}

void CoordinatorAssembly::AudioPathPortAdapter::startBluetoothDiscoveryIfNeeded() {
  assembly_.bluetoothRemotes_->startBluetoothDiscoveryIfNeeded(false);
}

void CoordinatorAssembly::AudioPathPortAdapter::systemEventWillApply(
    SystemAudioLifecycleEvent event) {
  if (event == SystemAudioLifecycleEvent::systemDidWake) {
    assembly_.companionRemotes_->nearbyRemoteLifecycle().systemDidWake();
  } else if (event == SystemAudioLifecycleEvent::systemWillSleep) {
    assembly_.companionRemotes_->nearbyRemoteLifecycle().systemWillSleep();
  }
  assembly_.companionRemotes_->updateNearbyRemoteLifecycle(lumaro::toRaw(event));
}

void CoordinatorAssembly::AudioPathPortAdapter::systemSuspensionDidChange(bool suspended,
                                                                          std::string_view event) {
  assembly_.chromecastRemote_->refreshK4HCIAvailability(std::nullopt);
  if (!suspended) {
    assembly_.chromecastRemote_->feature().feature().discover();
  }
  assembly_.bluetoothRemotes_->setBluetoothSystemSuspended(suspended, event);
}

void CoordinatorAssembly::AudioPathPortAdapter::resumeBluetoothConnectionCycles(
    std::string_view reason) {
  assembly_.bluetoothRemotes_->resumeBluetoothConnectionCyclesIfNeeded(reason);
}

void CoordinatorAssembly::AudioPathPortAdapter::recoverBluetoothVoiceLink(std::string_view reason) {
  assembly_.bluetoothRemotes_->recoverBluetoothVoiceLink(reason);
}

// ---- The Bluetooth remotes ----

bool CoordinatorAssembly::BluetoothRemotesPortAdapter::started() const {
  return assembly_.lifecycle_->started();
}

bool CoordinatorAssembly::BluetoothRemotesPortAdapter::systemSuspended() const {
  return assembly_.audioPath_->isSystemSuspended();
}

std::set<lumaro::Uuid>
CoordinatorAssembly::BluetoothRemotesPortAdapter::connectedChromecastProfileIDs() const {
  return assembly_.chromecastRemote_->connectedProfileIDs();
}

std::optional<bool> CoordinatorAssembly::BluetoothRemotesPortAdapter::chromecastHIDPresent() const {
  return assembly_.chromecastRemote_->hidPresent();
}

HIDPermissionSnapshot CoordinatorAssembly::BluetoothRemotesPortAdapter::hidPermissions() const {
  return assembly_.buttonRoad_->hidPermissions();
}

std::optional<std::string> CoordinatorAssembly::BluetoothRemotesPortAdapter::hidMonitorStatusKey(
    const lumaro::Uuid& profileID) const {
  return assembly_.buttonRoad_->hidMonitorStatusKey(profileID);
}

std::set<lumaro::Uuid> CoordinatorAssembly::BluetoothRemotesPortAdapter::hidConnectedProfileIDs()
    const {
  return assembly_.buttonRoad_->hidConnectedProfileIDs();
}

bool CoordinatorAssembly::BluetoothRemotesPortAdapter::voiceKeyNeutralized() const {
  return assembly_.buttonRoad_->voiceFunctionMapper().isVoiceKeyNeutralized();
}

std::optional<bool> CoordinatorAssembly::BluetoothRemotesPortAdapter::voiceMappingReadbackMatched()
    const {
  return assembly_.buttonRoad_->voiceFunctionMapper().voiceMappingReadbackMatched();
}

std::optional<OnboardingControlSource>
CoordinatorAssembly::BluetoothRemotesPortAdapter::activePhysicalVoiceControlSource() const {
  return assembly_.voiceRoad_->activePhysicalVoiceControlSource();
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::bridgeDidBecomeReady(bool newly) {
  assembly_.voiceRoad_->voiceFnTapSession().setSuspended(false);
  if (newly) {
    assembly_.buttonRoad_->applyHIDSettings(true, true);
    assembly_.buttonRoad_->scheduleHIDMappingRecoveryIfNeeded(true, true);
  }
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::lastReadyBridgeWentAway() {
  assembly_.buttonRoad_->cancelHIDMappingRecovery("bluetooth_not_ready");
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::remoteBridgeWentAway(
    const lumaro::Uuid& identifier) {
  if (assembly_.voiceRoad_->isActiveBluetoothVoiceDevice(identifier)) {
    assembly_.voiceRoad_->endBluetoothVoiceAfterBridgeNotReady();
  }
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::remotesDidConnect() {
  assembly_.voiceRoad_->voiceFnTapSession().setSuspended(false);
  assembly_.audioPath_->keepOutputForConnectedRemote();
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::remotesDidDisconnect(bool sinceConnected) {
  VoiceFnTapSessionController& tapSession = assembly_.voiceRoad_->voiceFnTapSession();
  tapSession.setSuspended(true);
  // The session is the voice road's, which ends with the coordinator: no completion of it
  // outlives the audio path.
  tapSession.terminateCurrentSession(true, false, [&assembly = assembly_, sinceConnected] {
    if (sinceConnected) {
      assembly.audioPath_->releaseVirtualAudioOutputIfUnused("bluetooth_not_ready", false);
    } else {
      // Releasing here would make the first remote configure the output again, racing its first
      // phrase.
      assembly.audioPath_->keepOutputForFirstRemote();
    }
  });
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::bridgeDidStartVoice(
    XiaomiBluetoothBridge& bridge) {
  assembly_.voiceRoad_->bluetoothBridgeDidStartVoice(bridge);
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::bridgeDidDecode(
    XiaomiBluetoothBridge& bridge, std::span<const std::int16_t> samples) {
  assembly_.voiceRoad_->bluetoothBridgeDidDecode(bridge, samples);
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::bridgeDidStopVoice(
    XiaomiBluetoothBridge& bridge) {
  assembly_.voiceRoad_->bluetoothBridgeDidStopVoice(bridge);
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::remoteSelectionWillChange(
    const lumaro::Uuid& profileID) {
  if (const auto& learning = assembly_.buttonRoad_->buttonGestureLearningProfileID();
      learning && *learning != profileID) {
    assembly_.buttonRoad_->cancelButtonGestureLearning("remote_changed");
  }
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::refreshAppleRemoteHIDStatus() {
  assembly_.buttonRoad_->refreshAppleRemoteHIDStatus();
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::remoteProfilesDidMerge(
    const std::map<lumaro::Uuid, lumaro::Uuid>& replacements) {
  assembly_.buttonRoad_->moveProfileEntries(replacements);
}

void CoordinatorAssembly::BluetoothRemotesPortAdapter::reconnectChromecastRemote() {
  assembly_.chromecastRemote_->feature().reconnect();
}

// ---- The button road ----

bool CoordinatorAssembly::ButtonRoadPortAdapter::started() const {
  return assembly_.lifecycle_->started();
}

int CoordinatorAssembly::ButtonRoadPortAdapter::readyBluetoothBridgeCount() const {
  return assembly_.bluetoothRemotes_->readyBluetoothBridgeCount();
}

XiaomiBluetoothBridge* CoordinatorAssembly::ButtonRoadPortAdapter::selectedBluetoothBridge() const {
  return assembly_.bluetoothRemotes_->selectedBluetoothBridge();
}

std::set<lumaro::Uuid> CoordinatorAssembly::ButtonRoadPortAdapter::connectedSiriRemoteProfileIDs()
    const {
  return assembly_.bluetoothRemotes_->connectedSiriRemoteProfileIDs();
}

bool CoordinatorAssembly::ButtonRoadPortAdapter::bluetoothVoiceActive() const {
  return assembly_.voiceRoad_->bluetoothVoiceActive();
}

bool CoordinatorAssembly::ButtonRoadPortAdapter::mobileVoiceActive() const {
  return assembly_.voiceRoad_->mobileVoiceActive();
}

bool CoordinatorAssembly::ButtonRoadPortAdapter::voiceKeyHeld() const {
  return assembly_.voiceRoad_->voiceKeyHeld();
}

void CoordinatorAssembly::ButtonRoadPortAdapter::connectBluetoothIdentifier(
    const lumaro::Uuid& identifier) {
  assembly_.bluetoothRemotes_->connectBluetoothIdentifier(identifier, false);
}

void CoordinatorAssembly::ButtonRoadPortAdapter::selectRemoteProfile(
    const lumaro::Uuid& profileID) {
  assembly_.bluetoothRemotes_->selectRemoteProfile(profileID);
}

void CoordinatorAssembly::ButtonRoadPortAdapter::remoteButtonReadinessDidChange() {
  assembly_.bluetoothRemotes_->logRemoteCardStatusChanges();
}

void CoordinatorAssembly::ButtonRoadPortAdapter::openPrivacyPane(std::string_view anchor) {
  assembly_.bluetoothRemotes_->openPrivacyPane(anchor);
}

void CoordinatorAssembly::ButtonRoadPortAdapter::applyAudioSettings(std::string reason) {
  assembly_.audioPath_->applyAudioSettings(std::move(reason), {});
}

bool CoordinatorAssembly::ButtonRoadPortAdapter::audioOutputReady() const {
  return assembly_.audioPath_->output().isReady();
}

bool CoordinatorAssembly::ButtonRoadPortAdapter::adoptReadyAudioOutput() {
  return assembly_.audioPath_->adoptReadyOutput();
}

std::string CoordinatorAssembly::ButtonRoadPortAdapter::audioOutputDiagnosticState() const {
  return assembly_.audioPath_->output().diagnosticState();
}

void CoordinatorAssembly::ButtonRoadPortAdapter::configureAudioOutput(
    std::string reason, std::function<void(bool ready)> completion) {
  // The audio path answers through its own scope, so no answer comes after the coordinator.
  assembly_.audioPath_->configureVirtualAudioOutput(std::move(reason), std::move(completion));
}

void CoordinatorAssembly::ButtonRoadPortAdapter::voiceKeySettingsWillApply() {
  assembly_.macMicrophoneFront_->voiceKeySettingsWillApply();
}

bool CoordinatorAssembly::ButtonRoadPortAdapter::releaseVoiceKey() {
  return assembly_.voiceRoad_->releaseVoiceKeyIfNeeded(nullptr);
}

void CoordinatorAssembly::ButtonRoadPortAdapter::finishExplicitVoiceInputSourceSession() {
  assembly_.voiceRoad_->finishExplicitVoiceInputSourceSession();
}

void CoordinatorAssembly::ButtonRoadPortAdapter::startInputSourceMonitor() {
  assembly_.voiceRoad_->preferredInputSourceMonitor().start();
}

void CoordinatorAssembly::ButtonRoadPortAdapter::stopInputSourceMonitor() {
  assembly_.voiceRoad_->stopInputSourceMonitor();
}

bool CoordinatorAssembly::ButtonRoadPortAdapter::voiceFnTapSessionBusy() const {
  return assembly_.voiceRoad_->voiceFnTapSessionBusy();
}

void CoordinatorAssembly::ButtonRoadPortAdapter::enableVoiceFnTapSession() {
  assembly_.voiceRoad_->voiceFnTapSession().setEnabled(true);
}

void CoordinatorAssembly::ButtonRoadPortAdapter::disableVoiceFnTapSession(
    std::function<void()> completion) {
  assembly_.voiceRoad_->disableVoiceFnTapSession(std::move(completion));
}

void CoordinatorAssembly::ButtonRoadPortAdapter::showVoiceKeyMapping(bool mapped) {
  assembly_.voiceRoad_->showVoiceKeyMapping(mapped);
}

void CoordinatorAssembly::ButtonRoadPortAdapter::showVoiceShortcutStatus(std::string key) {
  assembly_.voiceRoad_->showVoiceShortcutStatus(LocalizedMessage{std::move(key), {}});
}

std::optional<std::uint64_t> CoordinatorAssembly::ButtonRoadPortAdapter::beginVoiceTargetSwitch(
    const ConfiguredButtonAction& configured,
    const std::optional<CustomApplicationProfile>& profile) {
  auto intent = VoiceInputDestinationIntent::resolve(configured, profile ? &*profile : nullptr);
  if (!intent) {
    return std::nullopt;
  }
  return assembly_.voiceRoad_->voiceInputDestinationCoordinator().beginTargetSwitch(
      std::move(*intent));
}

void CoordinatorAssembly::ButtonRoadPortAdapter::failVoiceTargetSwitch(std::uint64_t operation) {
  assembly_.voiceRoad_->voiceInputDestinationCoordinator().failTargetSwitch(operation);
}

void CoordinatorAssembly::ButtonRoadPortAdapter::syncChromecastRuntime() {
  assembly_.chromecastRemote_->syncRuntimeState();
}

void CoordinatorAssembly::ButtonRoadPortAdapter::refreshK4HCIAvailability(
    const HIDPermissionSnapshot& permissions) {
  assembly_.chromecastRemote_->refreshK4HCIAvailability(permissions);
}

void CoordinatorAssembly::ButtonRoadPortAdapter::remoteButtonInteractionsCancelled(
    const std::optional<lumaro::Uuid>& device, bool companionSources, std::string_view reason) {
  if (companionSources) {
    assembly_.companionRemotes_->resetMobileButtonGestures(UsageEventSource::nearbyPhone, {});
    assembly_.companionRemotes_->resetMobileButtonGestures(UsageEventSource::webRemote, {});
  }
  if (assembly_.chromecastRemote_->profileID() == device) {
    assembly_.chromecastRemote_->resetButtonState(reason);
  }
}

void CoordinatorAssembly::ButtonRoadPortAdapter::cancelPendingGestureSteps() {
  assembly_.companionRemotes_->cancelPendingGestureSteps();
}

// ---- The Chromecast remote ----

bool CoordinatorAssembly::ChromecastRemotePortAdapter::started() const {
  return assembly_.lifecycle_->started();
}

bool CoordinatorAssembly::ChromecastRemotePortAdapter::systemSuspended() const {
  return assembly_.audioPath_->isSystemSuspended();
}

bool CoordinatorAssembly::ChromecastRemotePortAdapter::voiceBusy() const {
  return assembly_.voiceRoad_->chromecastVoiceBusy();
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::voiceDidStart() {
  assembly_.voiceRoad_->beginChromecastVoice();
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::voiceSamples(
    std::span<const std::int16_t> samples) {
  assembly_.voiceRoad_->receiveChromecastAudio(samples);
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::endVoice(
    const ChromecastVoiceEndReason& reason) {
  assembly_.voiceRoad_->endChromecastVoice(reason);
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::ensureOutputReady(std::string_view reason) {
  assembly_.audioPath_->ensureVirtualAudioOutputReady(reason);
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::updateClosedDisplayRemoteInputMonitoring() {
  assembly_.audioPath_->updateClosedDisplayRemoteInputMonitoring();
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::reconcileClosedDisplayRemoteInput() {
  assembly_.audioPath_->reconcileClosedDisplayRemoteInput();
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::publishSystemDeviceName(
    const lumaro::Uuid& profileID, std::string name) {
  assembly_.bluetoothRemotes_->publishSystemDeviceName(profileID, std::move(name));
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::selectRemoteProfile(
    const lumaro::Uuid& profileID) {
  assembly_.bluetoothRemotes_->selectRemoteProfile(profileID);
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::refreshBluetoothPresentation() {
  assembly_.bluetoothRemotes_->refreshBluetoothPresentation();
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::remoteCardsMayHaveChanged() {
  assembly_.bluetoothRemotes_->logRemoteCardStatusChanges();
}

bool CoordinatorAssembly::ChromecastRemotePortAdapter::prepareNativeKeys(
    const std::vector<std::uint64_t>& sources) {
  return assembly_.buttonRoad_->chromecastNativeKeyMapper().prepare(sources);
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::restoreNativeKeys() {
  assembly_.buttonRoad_->chromecastNativeKeyMapper().restore();
}

bool CoordinatorAssembly::ChromecastRemotePortAdapter::nativeKeysPrepared() const {
  return assembly_.buttonRoad_->chromecastNativeKeyMapper().isPrepared();
}

HIDPermissionSnapshot CoordinatorAssembly::ChromecastRemotePortAdapter::currentHIDPermissions()
    const {
  return assembly_.buttonRoad_->currentHIDPermissions();
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::markRemoteButtonsReady(
    const lumaro::Uuid& profileID) {
  assembly_.buttonRoad_->markRemoteButtonsReady(profileID);
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::forgetRemoteButtonReadiness(
    const lumaro::Uuid& profileID) {
  assembly_.buttonRoad_->forgetRemoteButtonReadiness(profileID);
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::noteRemoteButtonPress(RemoteButton button) {
  assembly_.buttonRoad_->noteRemoteButtonPress(button);
}

std::optional<lumaro::Uuid>
CoordinatorAssembly::ChromecastRemotePortAdapter::buttonGestureLearningProfileID() const {
  return assembly_.buttonRoad_->buttonGestureLearningProfileID();
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::cancelButtonGestureLearning(
    std::string_view reason) {
  assembly_.buttonRoad_->cancelButtonGestureLearning(reason);
}

bool CoordinatorAssembly::ChromecastRemotePortAdapter::handleButtonGestureLearning(
    RemoteButtonPhase phase, RemoteButton button, const lumaro::Uuid& profileID) {
  return assembly_.buttonRoad_->handleButtonGestureLearning(phase, button, profileID, std::nullopt);
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::handleConfiguredButtonInteraction(
    RemoteButtonPhase phase, RemoteButton button, const lumaro::Uuid& profileID,
    const std::string& source, ActionPerformer perform) {
  assembly_.buttonRoad_->handleConfiguredButtonInteraction(phase, button, profileID, source,
                                                           std::move(perform));
}

void CoordinatorAssembly::ChromecastRemotePortAdapter::cancelConfiguredButtonInteractions(
    const std::string& source, std::string_view reason) {
  assembly_.buttonRoad_->cancelConfiguredButtonInteractions(source, reason);
}

bool CoordinatorAssembly::ChromecastRemotePortAdapter::performButtonProfileBoundAction(
    const lumaro::Uuid& profileID, RemoteButton button, ButtonTrigger trigger,
    std::string_view source) {
  return assembly_.buttonRoad_->performButtonProfileBoundAction(profileID, button, trigger, source);
}

bool CoordinatorAssembly::ChromecastRemotePortAdapter::performInternalAction(
    ButtonAction action, std::string_view source) {
  return assembly_.buttonRoad_->performInternalAction(action, source);
}

bool CoordinatorAssembly::ChromecastRemotePortAdapter::performExternalConfiguredAction(
    const ConfiguredButtonAction& configured) {
  return assembly_.buttonRoad_->performExternalConfiguredAction(configured);
}

// ---- The companion remotes ----

bool CoordinatorAssembly::CompanionRemotesPortAdapter::started() const {
  return assembly_.lifecycle_->started();
}

bool CoordinatorAssembly::CompanionRemotesPortAdapter::nearbyVoiceActive() const {
  return assembly_.voiceRoad_->nearbyVoiceActive();
}

bool CoordinatorAssembly::CompanionRemotesPortAdapter::siriRemoteConnected() const {
  return !assembly_.bluetoothRemotes_->connectedSiriRemoteProfileIDs().empty();
}

bool CoordinatorAssembly::CompanionRemotesPortAdapter::chromecastRemoteConnected() const {
  return !assembly_.chromecastRemote_->connectedProfileIDs().empty();
}

void CoordinatorAssembly::CompanionRemotesPortAdapter::requestVoiceStart(
    MobileVoiceSource source,
    std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion) {
  assembly_.voiceRoad_->requestPhoneVoiceStart(source, std::move(completion));
}

void CoordinatorAssembly::CompanionRemotesPortAdapter::requestVoiceStart(
    MobileVoiceSource source, std::function<void(bool started)> completion) {
  assembly_.voiceRoad_->requestPhoneVoiceStart(source, std::move(completion));
}

void CoordinatorAssembly::CompanionRemotesPortAdapter::stopVoice(MobileVoiceSource source,
                                                                 std::string_view reason) {
  assembly_.voiceRoad_->stopPhoneVoice(source, reason);
}

void CoordinatorAssembly::CompanionRemotesPortAdapter::receiveAudio(
    std::span<const std::int16_t> samples, MobileVoiceSource source) {
  assembly_.voiceRoad_->receivePhoneAudio(samples, source);
}

void CoordinatorAssembly::CompanionRemotesPortAdapter::stopNearbyVoice() {
  assembly_.voiceRoad_->stopNearbyVoice();
}

bool CoordinatorAssembly::CompanionRemotesPortAdapter::performButtonProfileBoundAction(
    const std::optional<lumaro::Uuid>& profileID, RemoteButton button, ButtonTrigger trigger,
    std::string_view source) {
  return assembly_.buttonRoad_->performButtonProfileBoundAction(profileID, button, trigger, source);
}

bool CoordinatorAssembly::CompanionRemotesPortAdapter::performInternalAction(
    ButtonAction action, std::string_view source) {
  return assembly_.buttonRoad_->performInternalAction(action, source);
}

bool CoordinatorAssembly::CompanionRemotesPortAdapter::performExternalConfiguredAction(
    const ConfiguredButtonAction& configured) {
  return assembly_.buttonRoad_->performExternalConfiguredAction(configured);
}

// ---- The Mac-microphone front ----

bool CoordinatorAssembly::MacMicrophoneFrontPortAdapter::systemSuspended() const {
  return assembly_.audioPath_->isSystemSuspended();
}

bool CoordinatorAssembly::MacMicrophoneFrontPortAdapter::otherVoiceBusy() const {
  return assembly_.buttonRoad_->longRecordingRequested() ||
         assembly_.voiceRoad_->startOrStopPending();
}

bool CoordinatorAssembly::MacMicrophoneFrontPortAdapter::voiceActive() const {
  return assembly_.voiceRoad_->macMicrophoneVoiceActive();
}

bool CoordinatorAssembly::MacMicrophoneFrontPortAdapter::startVoice() {
  return assembly_.voiceRoad_->startPhoneVoice(MobileVoiceSource::macMicrophone) ==
         lumaro_mac_remote_core::RemoteVoiceStartResult::started;
}

void CoordinatorAssembly::MacMicrophoneFrontPortAdapter::stopVoice() {
  assembly_.voiceRoad_->stopPhoneVoice(MobileVoiceSource::macMicrophone, "voice_stop");
}

void CoordinatorAssembly::MacMicrophoneFrontPortAdapter::deliverAudio(
    std::span<const std::int16_t> samples) {
  assembly_.voiceRoad_->receivePhoneAudio(samples, MobileVoiceSource::macMicrophone);
}

std::optional<std::string> CoordinatorAssembly::MacMicrophoneFrontPortAdapter::voiceOperationID()
    const {
  return assembly_.voiceRoad_->activeMobileVoiceOperationID();
}

bool CoordinatorAssembly::MacMicrophoneFrontPortAdapter::adoptReadyOutput() {
  return assembly_.audioPath_->adoptReadyOutput();
}

std::string CoordinatorAssembly::MacMicrophoneFrontPortAdapter::outputDiagnosticState() const {
  return assembly_.audioPath_->output().diagnosticState();
}

void CoordinatorAssembly::MacMicrophoneFrontPortAdapter::configureOutput(
    std::string reason, std::function<void(bool ready)> completion) {
  // The audio path answers through its own scope, so no answer comes after the coordinator.
  assembly_.audioPath_->configureVirtualAudioOutput(std::move(reason), std::move(completion));
}

void CoordinatorAssembly::MacMicrophoneFrontPortAdapter::releaseOutputIfUnused(
    std::string_view reason) {
  assembly_.audioPath_->releaseVirtualAudioOutputIfUnused(reason, false);
}

// ---- The recordings and transcripts ----

std::optional<std::uint64_t>
CoordinatorAssembly::RecordingsAndTranscriptsPortAdapter::takeTranscriptObservation(
    const lumaro::Uuid& sessionID) {
  return assembly_.voiceRoad_->takeTranscriptObservation(sessionID);
}

// ---- The voice road ----

VirtualAudioOutput& CoordinatorAssembly::VoiceRoadPortAdapter::output() {
  return assembly_.audioPath_->output();
}

bool CoordinatorAssembly::VoiceRoadPortAdapter::isSystemSuspended() const {
  return assembly_.audioPath_->isSystemSuspended();
}

bool CoordinatorAssembly::VoiceRoadPortAdapter::ensureVirtualAudioOutputReady(
    std::string_view reason) {
  return assembly_.audioPath_->ensureVirtualAudioOutputReady(reason);
}

void CoordinatorAssembly::VoiceRoadPortAdapter::configureOutputForWaitingVoiceStart(
    const std::string& reason, const std::function<void(bool ready)>& finish) {
  assembly_.audioPath_->configureOutputForWaitingVoiceStart(reason, finish);
}

void CoordinatorAssembly::VoiceRoadPortAdapter::releaseVirtualAudioOutputIfUnused(
    std::string_view reason, bool allowingIdleBridgeRelease) {
  assembly_.audioPath_->releaseVirtualAudioOutputIfUnused(reason, allowingIdleBridgeRelease);
}

void CoordinatorAssembly::VoiceRoadPortAdapter::cancelVirtualAudioReleaseIfPending(
    std::string_view trigger, std::string_view cause) {
  assembly_.audioPath_->cancelVirtualAudioReleaseIfPending(trigger, cause);
}

void CoordinatorAssembly::VoiceRoadPortAdapter::scheduleIdleVirtualAudioRelease() {
  assembly_.audioPath_->scheduleIdleVirtualAudioRelease();
}

void CoordinatorAssembly::VoiceRoadPortAdapter::reconcileClosedDisplayRemoteInput() {
  assembly_.audioPath_->reconcileClosedDisplayRemoteInput();
}

void CoordinatorAssembly::VoiceRoadPortAdapter::cancelTestToneIfNeeded(
    const LocalizedMessage& statusMessage, std::string_view logReason) {
  assembly_.audioPath_->cancelTestToneIfNeeded(statusMessage, logReason);
}

std::optional<lumaro::Uuid> CoordinatorAssembly::VoiceRoadPortAdapter::bluetoothIdentifier(
    const XiaomiBluetoothBridge& bridge) const {
  return assembly_.bluetoothRemotes_->bluetoothIdentifier(bridge);
}

XiaomiBluetoothBridge* CoordinatorAssembly::VoiceRoadPortAdapter::liveBluetoothBridge(
    std::uint64_t serial) const {
  return assembly_.bluetoothRemotes_->liveBluetoothBridge(serial);
}

std::optional<std::uint64_t> CoordinatorAssembly::VoiceRoadPortAdapter::bluetoothBridgeSerial(
    const XiaomiBluetoothBridge& bridge) const {
  return assembly_.bluetoothRemotes_->bluetoothBridgeSerial(bridge);
}

std::optional<lumaro::Uuid> CoordinatorAssembly::VoiceRoadPortAdapter::activateRemoteProfile(
    XiaomiBluetoothBridge& bridge) {
  return assembly_.bluetoothRemotes_->activateRemoteProfile(bridge);
}

const RemoteVoiceFunctionMapper& CoordinatorAssembly::VoiceRoadPortAdapter::voiceFunctionMapper()
    const {
  return std::as_const(*assembly_.buttonRoad_).voiceFunctionMapper();
}

bool CoordinatorAssembly::VoiceRoadPortAdapter::nativeEventTapRunning() const {
  return assembly_.buttonRoad_->nativeEventTapRunning();
}

void CoordinatorAssembly::VoiceRoadPortAdapter::applyHIDSettings(bool allowVoiceKeyModeFallback,
                                                                 bool restartSiriRemote) {
  assembly_.buttonRoad_->applyHIDSettings(allowVoiceKeyModeFallback, restartSiriRemote);
}

void CoordinatorAssembly::VoiceRoadPortAdapter::resumeDeferredHIDMonitorRebuild() {
  assembly_.buttonRoad_->resumeDeferredHIDMonitorRebuild();
}

void CoordinatorAssembly::VoiceRoadPortAdapter::longRecordingVoiceDidStart() {
  assembly_.buttonRoad_->longRecordingVoiceDidStart();
}

void CoordinatorAssembly::VoiceRoadPortAdapter::longRecordingVoiceDidStop() {
  assembly_.buttonRoad_->longRecordingVoiceDidStop();
}

bool CoordinatorAssembly::VoiceRoadPortAdapter::finishRequestedLongRecording(
    std::string_view reason) {
  return assembly_.buttonRoad_->finishRequestedLongRecording(reason);
}

RecordingAssetCoordinator& CoordinatorAssembly::VoiceRoadPortAdapter::recording() {
  return assembly_.recordingsAndTranscripts_->recording();
}

TranscriptCaptureCoordinator& CoordinatorAssembly::VoiceRoadPortAdapter::transcriptCapture() {
  return assembly_.recordingsAndTranscripts_->transcriptCapture();
}

ChromecastFeatureIntegration& CoordinatorAssembly::VoiceRoadPortAdapter::chromecastFeature() {
  return assembly_.chromecastRemote_->feature();
}

void CoordinatorAssembly::VoiceRoadPortAdapter::refreshK4HCIAvailability() {
  assembly_.chromecastRemote_->refreshK4HCIAvailability(std::nullopt);
}

void CoordinatorAssembly::VoiceRoadPortAdapter::stopMacMicrophone(MacMicrophoneFailure failure) {
  assembly_.macMicrophoneFront_->session().stop(failure);
}

void CoordinatorAssembly::VoiceRoadPortAdapter::macMicrophoneVoiceDrained(bool normally) {
  assembly_.macMicrophoneFront_->voiceDrained(normally);
}

void CoordinatorAssembly::VoiceRoadPortAdapter::updateNearbyRemoteLifecycle(
    std::string_view reason) {
  assembly_.companionRemotes_->updateNearbyRemoteLifecycle(reason);
}

}  // namespace kestrune
