// The voice road's construction, what the other roles ask of it, the voice shortcut status it
// publishes, the public record of a finished session, and its part of the coordinator's stop.

#include "Kestrune/model/voice_road/VoiceRoad.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Kestrune/model/VoiceKeySessionPreservationPolicy.h"
#include "Kestrune/model/VoiceSessionCompletion.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/SiriRemoteState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/model/voice_road/VoicePreroll.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "LumaroMacRemoteCore/RemoteButton.h"

namespace kestrune {

namespace {

bool isNearbyVoiceSource(std::optional<MobileVoiceSource> source) {
  return source == MobileVoiceSource::nearbyPhone || source == MobileVoiceSource::nearbyWatch;
}

}  // namespace

VoiceRoad::VoiceRoad(BridgeAppModelDependencies& dependencies, Stores stores,
                     CoordinatorDiagnosticRecorder& diagnostics,
                     const BridgeAppModelPublished& published, Writes writes, VoiceRoadPort& port)
    : dependencies_(dependencies),
      stores_(stores),
      mainQueue_(dependencies.mainQueue),
      clock_(dependencies.mainQueue.clock()),
      diagnostics_(diagnostics),
      published_(published),
      writes_(writes),
      port_(port),
      voiceKey_(std::make_unique<VoiceKeySessionState>()),
      companion_(std::make_unique<CompanionVoiceState>()),
      bluetoothVoice_(std::make_unique<BluetoothVoiceState>()),
      siriRemote_(std::make_unique<SiriRemoteState>()),
      chromecast_(std::make_unique<ChromecastVoiceState>()),
      preroll_(std::make_unique<VoicePreroll>()) {}

VoiceRoad::~VoiceRoad() {
  lifetime_.end();
  // The timers in its state cancel themselves as it goes; the warnings are cancelled here.
  for (lumaro::WorkItem& task : voiceKey_->voiceSessionWarningTasks) {
    task.cancel();
  }
}

std::function<void(VirtualAudioDrainOutcome)> VoiceRoad::whenDrained(
    std::function<void(VirtualAudioDrainOutcome)> body) const {
  return [alive = lifetime_.watch(), body = std::move(body)](VirtualAudioDrainOutcome outcome) {
    if (alive) {
      body(outcome);
    }
  };
}

void VoiceRoad::recordPublicDiagnosticEvent(CoordinatorDiagnosticEventRequest request) {
  diagnostics_.record(std::move(request));
}

// ---- What the other roles ask of the voice road ----

VirtualAudioActivity VoiceRoad::voiceActivity() const {
  const ChromecastVoiceState& chromecast = *chromecast_;
  return VirtualAudioActivity{
      .bluetoothVoiceActive = voiceKey_->bluetoothVoiceActive,
      .mobileVoiceActive = companion_->mobileVoiceLifecycle.activeSource.has_value(),
      .appleRemoteVoiceActive = !siriRemote_->appleRemoteVoiceDevices.empty(),
      .appleRemoteVoiceStopping = siriRemote_->appleRemoteVoiceStopping,
      .chromecastVoiceActive = chromecast.chromecastVoiceActive,
      .chromecastVoiceStopping = chromecast.chromecastVoiceStopping,
      .pendingChromecastVoiceStart = preroll_->waits(VoicePreroll::Road::chromecast),
  };
}

bool VoiceRoad::bluetoothVoiceActive() const {
  return voiceKey_->bluetoothVoiceActive;
}

bool VoiceRoad::mobileVoiceActive() const {
  return companion_->mobileVoiceLifecycle.activeSource.has_value();
}

bool VoiceRoad::nearbyVoiceActive() const {
  constexpr VoicePreroll::Road road = VoicePreroll::Road::companion;
  return isNearbyVoiceSource(companion_->mobileVoiceLifecycle.activeSource) ||
         preroll_->waitsFor(road, MobileVoiceSource::nearbyPhone) ||
         preroll_->waitsFor(road, MobileVoiceSource::nearbyWatch);
}

bool VoiceRoad::macMicrophoneVoiceActive() const {
  return companion_->mobileVoiceLifecycle.activeSource == MobileVoiceSource::macMicrophone;
}

bool VoiceRoad::voiceKeyHeld() const {
  return !voiceKey_->voiceKeyLatch.owners.empty();
}

bool VoiceRoad::startOrStopPending() const {
  using Road = VoicePreroll::Road;
  if (preroll_->waits(Road::bluetooth) || siriRemote_->pendingAppleRemoteVoiceStart ||
      preroll_->waits(Road::chromecast) || preroll_->waits(Road::companion) ||
      companion_->mobileVoiceLifecycle.stoppingSource || voiceKeyHeld()) {
    return true;
  }
  return voiceFnTapSessionBusy();
}

bool VoiceRoad::chromecastVoiceBusy() const {
  const ChromecastVoiceState& voice = *chromecast_;
  return voice.chromecastVoiceActive || voice.chromecastVoiceStopping ||
         preroll_->waits(VoicePreroll::Road::chromecast);
}

const std::optional<std::string>& VoiceRoad::activeMobileVoiceOperationID() const {
  return companion_->activeMobileVoiceOperationID;
}

bool VoiceRoad::isActiveBluetoothVoiceDevice(const lumaro::Uuid& identifier) const {
  return bluetoothVoice_->activeBluetoothVoiceDeviceIdentifier == identifier;
}

const VoiceAudioDeliveryDiagnostic& VoiceRoad::voiceAudioDeliveryDiagnostic() const {
  return voiceKey_->voiceAudioDeliveryDiagnostic;
}

std::optional<std::uint64_t> VoiceRoad::takeTranscriptObservation(const lumaro::Uuid& sessionID) {
  auto& operations = bluetoothVoice_->transcriptDiagnosticOperations;
  const auto observed = std::find_if(operations.begin(), operations.end(),
                                     [&](const auto& entry) { return entry.first == sessionID; });
  if (observed == operations.end()) {
    return std::nullopt;
  }
  const std::uint64_t operationID = observed->second;
  operations.erase(observed);
  return operationID;
}

void VoiceRoad::stopNearbyVoice() {
  const std::optional<MobileVoiceSource> active = companion_->mobileVoiceLifecycle.activeSource;
  if (isNearbyVoiceSource(active)) {
    stopPhoneVoice(*active, "voice_stop");
  }
}

// ---- The voice key's mapping and the voice-input helpers ----

void VoiceRoad::stopInputSourceMonitor() {
  if (!preferredInputSourceMonitor_) {
    return;
  }
  const VoiceKeySessionState& voiceKey = *voiceKey_;
  preferredInputSourceMonitor_->stop(
      VoiceKeySessionPreservationPolicy::shouldPreserveInputSourceSession(
          !voiceKey.voiceKeyLatch.owners.empty(), voiceKey.heldVoiceKeyMode,
          voiceKey.pendingVoiceKeyMode));
}

bool VoiceRoad::voiceFnTapSessionBusy() const {
  // The tap session is idle until it is first made.
  if (!voiceFnTapSession_) {
    return false;
  }
  const VoiceFnTapSessionController& session = *voiceFnTapSession_;
  return !std::holds_alternative<VoiceFnTapPhase::Idle>(session.phase().value) ||
         session.functionKeyIsPressed() || session.suppressAudioUntilRemoteStop();
}

void VoiceRoad::showVoiceKeyMapping(bool mapped) {
  writes_.isVoiceTriggerEnabled = mapped;
  writes_.voiceShortcutStatus = LocalizedMessage{
      mapped ? "voice_button.status." +
                   std::string(lumaro::toRaw(voiceSettings().voiceKeyMode.get())) + "_enabled"
             : std::string("voice_button.status.waiting"),
      {}};
}

void VoiceRoad::showVoiceShortcutStatus(LocalizedMessage status) {
  writes_.voiceShortcutStatus = std::move(status);
}

// ---- The public record of a finished session ----

void VoiceRoad::recordVoiceSessionCompletion(std::string operationID, std::string source,
                                             std::optional<std::string> remoteModelFamily,
                                             std::optional<lumaro::Date> startedAt,
                                             std::int64_t receivedSamples,
                                             std::int64_t failureCount, std::string stopReason) {
  recordPublicDiagnosticEvent(
      voiceSessionCompletionEvent({.operationID = std::move(operationID),
                                   .source = std::move(source),
                                   .remoteModelFamily = std::move(remoteModelFamily),
                                   .startedAt = startedAt,
                                   .receivedSamples = receivedSamples,
                                   .failureCount = failureCount,
                                   .stopReason = std::move(stopReason)},
                                  voiceKey_->voiceAudioDeliveryDiagnostic, clock_.now()));
}

// ---- The coordinator's stop ----

void VoiceRoad::endChromecastVoiceForStop() {
  ChromecastVoiceState& chromecast = *chromecast_;
  ++chromecast.chromecastVoiceStopOperation;
  chromecast.chromecastVoiceActive = false;
  writes_.isChromecastVoiceActive = false;
  chromecast.chromecastVoiceStopping = false;
  preroll_->cancel(VoicePreroll::Road::chromecast, "app_stop");
  chromecast.activeChromecastVoiceOperationID.reset();
  chromecast.activeChromecastVoiceStartedAt.reset();
}

void VoiceRoad::endBluetoothVoiceForStop() {
  preroll_->cancel(VoicePreroll::Road::bluetooth, "app_stop");
  bluetoothVoice_->activeBluetoothVoiceDeviceIdentifier.reset();
}

void VoiceRoad::endCompanionVoiceForStop() {
  CompanionVoiceState& companion = *companion_;
  voiceKey_->bluetoothVoiceActive = false;
  MobileVoiceLifecycleState& lifecycle = companion.mobileVoiceLifecycle;
  ++lifecycle.stopGeneration;
  lifecycle.activeSource.reset();
  lifecycle.stoppingSource.reset();
  const bool hadRestartSource =
      std::exchange(lifecycle.pendingRestartSource, std::nullopt).has_value();
  companion.mobileVoiceNoAudioRecoveryTimer.cancel();
  companion.mobileVoiceAudioReceivedBatchCount = 0;
  companion.activeMobileVoiceOperationID.reset();
  companion.activeMobileVoiceStartedAt.reset();
  MobileVoiceRestartAnswer restart = std::exchange(companion.pendingMobileVoiceRestart, {});
  preroll_->cancel(VoicePreroll::Road::companion, "app_stop");
  // The restart source and its answer are set and cleared together, so a start is answered
  // whenever one waits.
  if (hadRestartSource) {
    restart.answer(lumaro_mac_remote_core::RemoteVoiceStartResult::unavailable);
  }
}

void VoiceRoad::cancelVoiceSessionWarningTracking() {
  VoiceKeySessionState& voiceKey = *voiceKey_;
  ++voiceKey.voiceSessionWarningGeneration;
  for (lumaro::WorkItem& task : voiceKey.voiceSessionWarningTasks) {
    task.cancel();
  }
  voiceKey.voiceSessionWarningTasks.clear();
  voiceKey.voiceSessionWarningStartedAt.reset();
  if (published_.voiceSessionWarningLevel.get() != VoiceSessionWarningLevel::none) {
    lumaro::writeLog("UI VOICE_WARNING phase=completed result=reset cause=session_end");
  }
  writes_.voiceSessionWarningLevel = VoiceSessionWarningLevel::none;
}

void VoiceRoad::forgetVoiceSessionUsage() {
  voiceKey_->voiceSessionUsageSource.reset();
  voiceKey_->voiceSessionApplicationName.reset();
}

}  // namespace kestrune
