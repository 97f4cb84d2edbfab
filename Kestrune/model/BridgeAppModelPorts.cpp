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
#include "Kestrune/model/VoiceKeySessionPreservationPolicy.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/lifecycle/Lifecycle.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/ChromecastVoiceState.h"
#include "Kestrune/model/state/CompanionVoiceState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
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
  const ChromecastVoiceState& chromecast = *model_.chromecast_;
  return VirtualAudioActivity{
      .started = model_.lifecycle_->started(),
      .bluetoothVoiceActive = model_.voiceKey_->bluetoothVoiceActive,
      .mobileVoiceActive = model_.companion_->mobileVoiceLifecycle.activeSource.has_value(),
      .appleRemoteVoiceActive = !model_.siriRemote_->appleRemoteVoiceDevices.empty(),
      .appleRemoteVoiceStopping = model_.siriRemote_->appleRemoteVoiceStopping,
      .chromecastVoiceActive = chromecast.chromecastVoiceActive,
      .chromecastVoiceStopping = chromecast.chromecastVoiceStopping,
      .pendingChromecastVoiceStart = chromecast.pendingChromecastVoiceStart,
      .readyBluetoothBridges = model_.bluetoothRemotes_->readyBluetoothBridgeCount(),
  };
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
  model_.voiceFnTapSession().setSuspended(false);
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
  if (model_.bluetoothVoice_->activeBluetoothVoiceDeviceIdentifier == identifier) {
    model_.endBluetoothVoiceAfterBridgeNotReady();
  }
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remotesDidConnect() {
  model_.voiceFnTapSession().setSuspended(false);
  model_.audioPath_->keepOutputForConnectedRemote();
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remotesDidDisconnect() {
  VoiceFnTapSessionController& tapSession = model_.voiceFnTapSession();
  tapSession.setSuspended(true);
  tapSession.terminateCurrentSession(
      true, false, [&model = model_, alive = model_.lifetime_.watch()] {
        if (alive) {
          model.audioPath_->releaseVirtualAudioOutputIfUnused("bluetooth_not_ready", false);
        }
      });
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidStartVoice(
    XiaomiBluetoothBridge& bridge) {
  model_.bluetoothBridgeDidStartVoice(bridge);
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidDecode(
    XiaomiBluetoothBridge& bridge, std::span<const std::int16_t> samples) {
  model_.bluetoothBridgeDidDecode(bridge, samples);
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidStopVoice(
    XiaomiBluetoothBridge& bridge) {
  model_.bluetoothBridgeDidStopVoice(bridge);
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

namespace {

// What the completion of another role's step needs: nothing once the coordinator is going away.
std::function<void()> whileAlive(lumaro::LifetimeToken::Watch alive,
                                 std::function<void()> completion) {
  if (!completion) {
    return {};
  }
  return [alive = std::move(alive), completion = std::move(completion)] {
    if (alive) {
      completion();
    }
  };
}

}  // namespace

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
  return model_.voiceKey_->bluetoothVoiceActive;
}

bool BridgeAppModel::ButtonRoadPortAdapter::mobileVoiceActive() const {
  return model_.companion_->mobileVoiceLifecycle.activeSource.has_value();
}

bool BridgeAppModel::ButtonRoadPortAdapter::voiceKeyHeld() const {
  return !model_.voiceKey_->voiceKeyLatch.owners.empty();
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
  model_.audioPath_->configureVirtualAudioOutput(
      std::move(reason),
      [alive = model_.lifetime_.watch(), completion = std::move(completion)](bool ready) {
        if (alive) {
          completion(ready);
        }
      });
}

void BridgeAppModel::ButtonRoadPortAdapter::voiceKeySettingsWillApply() {
  model_.macMicrophoneFront_->voiceKeySettingsWillApply();
}

bool BridgeAppModel::ButtonRoadPortAdapter::releaseVoiceKey() {
  return model_.releaseVoiceKeyIfNeeded(nullptr);
}

void BridgeAppModel::ButtonRoadPortAdapter::finishExplicitVoiceInputSourceSession() {
  model_.finishExplicitVoiceInputSourceSession();
}

void BridgeAppModel::ButtonRoadPortAdapter::startInputSourceMonitor() {
  model_.preferredInputSourceMonitor().start();
}

void BridgeAppModel::ButtonRoadPortAdapter::stopInputSourceMonitor() {
  if (!model_.preferredInputSourceMonitor_) {
    return;
  }
  const VoiceKeySessionState& voiceKey = *model_.voiceKey_;
  model_.preferredInputSourceMonitor_->stop(
      VoiceKeySessionPreservationPolicy::shouldPreserveInputSourceSession(
          !voiceKey.voiceKeyLatch.owners.empty(), voiceKey.heldVoiceKeyMode,
          voiceKey.pendingVoiceKeyMode));
}

bool BridgeAppModel::ButtonRoadPortAdapter::voiceFnTapSessionBusy() const {
  if (!model_.voiceFnTapSession_) {
    return false;
  }
  const VoiceFnTapSessionController& session = *model_.voiceFnTapSession_;
  return !std::holds_alternative<VoiceFnTapPhase::Idle>(session.phase().value) ||
         session.functionKeyIsPressed() || session.suppressAudioUntilRemoteStop();
}

void BridgeAppModel::ButtonRoadPortAdapter::enableVoiceFnTapSession() {
  model_.voiceFnTapSession().setEnabled(true);
}

void BridgeAppModel::ButtonRoadPortAdapter::disableVoiceFnTapSession(
    std::function<void()> completion) {
  model_.disableVoiceFnTapSession(whileAlive(model_.lifetime_.watch(), std::move(completion)));
}

void BridgeAppModel::ButtonRoadPortAdapter::showVoiceKeyMapping(bool mapped) {
  model_.published_->isVoiceTriggerEnabled = mapped;
  model_.published_->voiceShortcutStatus = LocalizedMessage{
      mapped ? "voice_button.status." +
                   std::string(lumaro::toRaw(model_.settings().voiceKeyMode.get())) + "_enabled"
             : std::string("voice_button.status.waiting"),
      {}};
}

void BridgeAppModel::ButtonRoadPortAdapter::showVoiceShortcutStatus(std::string key) {
  model_.published_->voiceShortcutStatus = LocalizedMessage{std::move(key), {}};
}

std::optional<std::uint64_t> BridgeAppModel::ButtonRoadPortAdapter::beginVoiceTargetSwitch(
    const ConfiguredButtonAction& configured,
    const std::optional<CustomApplicationProfile>& profile) {
  auto intent = VoiceInputDestinationIntent::resolve(configured, profile ? &*profile : nullptr);
  if (!intent) {
    return std::nullopt;
  }
  return model_.voiceInputDestinationCoordinator().beginTargetSwitch(std::move(*intent));
}

void BridgeAppModel::ButtonRoadPortAdapter::failVoiceTargetSwitch(std::uint64_t operation) {
  model_.voiceInputDestinationCoordinator().failTargetSwitch(operation);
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
  const ChromecastVoiceState& voice = *model_.chromecast_;
  return voice.chromecastVoiceActive || voice.chromecastVoiceStopping ||
         voice.pendingChromecastVoiceStart;
}

void BridgeAppModel::ChromecastRemotePortAdapter::voiceDidStart() {
  model_.beginChromecastVoice();
}

void BridgeAppModel::ChromecastRemotePortAdapter::voiceSamples(
    std::span<const std::int16_t> samples) {
  model_.receiveChromecastAudio(samples);
}

void BridgeAppModel::ChromecastRemotePortAdapter::endVoice(const ChromecastVoiceEndReason& reason) {
  model_.endChromecastVoice(reason);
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

namespace {

bool isNearbyVoiceSource(std::optional<MobileVoiceSource> source) {
  return source == MobileVoiceSource::nearbyPhone || source == MobileVoiceSource::nearbyWatch;
}

}  // namespace

bool BridgeAppModel::CompanionRemotesPortAdapter::started() const {
  return model_.lifecycle_->started();
}

bool BridgeAppModel::CompanionRemotesPortAdapter::nearbyVoiceActive() const {
  const CompanionVoiceState& voice = *model_.companion_;
  return isNearbyVoiceSource(voice.mobileVoiceLifecycle.activeSource) ||
         isNearbyVoiceSource(voice.pendingMobileVoiceStartSource);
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
  model_.requestPhoneVoiceStart(source, std::move(completion));
}

void BridgeAppModel::CompanionRemotesPortAdapter::requestVoiceStart(
    MobileVoiceSource source, std::function<void(bool started)> completion) {
  model_.requestPhoneVoiceStart(source, std::move(completion));
}

void BridgeAppModel::CompanionRemotesPortAdapter::stopVoice(MobileVoiceSource source,
                                                            std::string_view reason) {
  model_.stopPhoneVoice(source, reason);
}

void BridgeAppModel::CompanionRemotesPortAdapter::receiveAudio(
    std::span<const std::int16_t> samples, MobileVoiceSource source) {
  model_.receivePhoneAudio(samples, source);
}

void BridgeAppModel::CompanionRemotesPortAdapter::stopNearbyVoice() {
  const std::optional<MobileVoiceSource> active =
      model_.companion_->mobileVoiceLifecycle.activeSource;
  if (isNearbyVoiceSource(active)) {
    model_.stopPhoneVoice(*active, "voice_stop");
  }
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
  const CompanionVoiceState& companion = *model_.companion_;
  if (model_.bluetoothVoice_->pendingBluetoothVoiceStartIdentifier ||
      model_.siriRemote_->pendingAppleRemoteVoiceStart ||
      model_.chromecast_->pendingChromecastVoiceStart || companion.pendingMobileVoiceStartSource ||
      companion.mobileVoiceLifecycle.stoppingSource ||
      model_.buttonRoad_->longRecordingRequested() ||
      !model_.voiceKey_->voiceKeyLatch.owners.empty()) {
    return true;
  }
  // The tap session is idle until it is first made.
  if (const VoiceFnTapSessionController* tap = model_.voiceFnTapSession_.get()) {
    return !tap->phase().is<VoiceFnTapPhase::Idle>() || tap->functionKeyIsPressed() ||
           tap->suppressAudioUntilRemoteStop();
  }
  return false;
}

bool BridgeAppModel::MacMicrophoneFrontPortAdapter::voiceActive() const {
  return model_.companion_->mobileVoiceLifecycle.activeSource == MobileVoiceSource::macMicrophone;
}

bool BridgeAppModel::MacMicrophoneFrontPortAdapter::startVoice() {
  return model_.startPhoneVoice(MobileVoiceSource::macMicrophone) ==
         lumaro_mac_remote_core::RemoteVoiceStartResult::started;
}

void BridgeAppModel::MacMicrophoneFrontPortAdapter::stopVoice() {
  model_.stopPhoneVoice(MobileVoiceSource::macMicrophone, "voice_stop");
}

void BridgeAppModel::MacMicrophoneFrontPortAdapter::deliverAudio(
    std::span<const std::int16_t> samples) {
  model_.receivePhoneAudio(samples, MobileVoiceSource::macMicrophone);
}

std::optional<std::string> BridgeAppModel::MacMicrophoneFrontPortAdapter::voiceOperationID() const {
  return model_.companion_->activeMobileVoiceOperationID;
}

bool BridgeAppModel::MacMicrophoneFrontPortAdapter::adoptReadyOutput() {
  return model_.audioPath_->adoptReadyOutput();
}

std::string BridgeAppModel::MacMicrophoneFrontPortAdapter::outputDiagnosticState() const {
  return model_.audioPath_->output().diagnosticState();
}

void BridgeAppModel::MacMicrophoneFrontPortAdapter::configureOutput(
    std::string reason, std::function<void(bool ready)> completion) {
  model_.audioPath_->configureVirtualAudioOutput(
      std::move(reason),
      [alive = model_.lifetime_.watch(), completion = std::move(completion)](bool ready) {
        if (alive) {
          completion(ready);
        }
      });
}

void BridgeAppModel::MacMicrophoneFrontPortAdapter::releaseOutputIfUnused(std::string_view reason) {
  model_.audioPath_->releaseVirtualAudioOutputIfUnused(reason, false);
}

// ---- The recordings and transcripts ----

std::optional<std::uint64_t>
BridgeAppModel::RecordingsAndTranscriptsPortAdapter::takeTranscriptObservation(
    const lumaro::Uuid& sessionID) {
  auto& operations = model_.bluetoothVoice_->transcriptDiagnosticOperations;
  const auto observed = std::find_if(operations.begin(), operations.end(),
                                     [&](const auto& entry) { return entry.first == sessionID; });
  if (observed == operations.end()) {
    return std::nullopt;
  }
  const std::uint64_t operationID = observed->second;
  operations.erase(observed);
  return operationID;
}

}  // namespace kestrune
