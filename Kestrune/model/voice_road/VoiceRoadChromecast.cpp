// The Chromecast remote's voice road: the start (refused while the Mac microphone is in use,
// resumed while the previous stop still drains, held back while the output is configured), the
// half-second pre-roll of its audio, the voice key driven held or as taps for the chosen voice
// tool, and the stop that drains the output before the key is let go and the session ends.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/model/voice_road/VoicePreroll.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"
#include "Kestrune/model/voice_road/VoiceStartDecision.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"

namespace kestrune {
namespace {

using ChromecastKeyOwner = VoiceFunctionKeyLatch::Owner;
constexpr VoicePreroll::Road kChromecastRoad = VoicePreroll::Road::chromecast;

// How long a session's first batches are held back before they reach the output.
constexpr lumaro::Duration kChromecastPrerollWindow = std::chrono::milliseconds(500);
// How long the start tap of a taps drive holds the voice key.
constexpr lumaro::Duration kChromecastTapReleaseDelay = std::chrono::milliseconds(120);

// Typeless listens to a tapped voice key at the start and at the stop; every other tool to a
// key held for the whole session.
bool chromecastDrivesTaps(OnboardingVoiceTool tool) {
  return tool == OnboardingVoiceTool::typeless;
}

}  // namespace

// ---- Start ----

VoiceStartInputs VoiceRoad::chromecastStartInputs() const {
  const ChromecastVoiceState& remote = *chromecast_;
  return {
      .source = VoiceStartSource::chromecast,
      .macMicrophoneBusy = isMacMicrophoneSessionRunning(published_.macMicrophoneState.get()),
      .outputReady = port_.output().isReady(),
      .startPending = preroll_->waits(kChromecastRoad),
      .chromecastEnabled = generalPreferences().chromecastEnabled.get(),
      .chromecastActive = remote.chromecastVoiceActive,
      .chromecastStopping = remote.chromecastVoiceStopping,
  };
}

void VoiceRoad::beginChromecastVoice() {
  ChromecastVoiceState& remote = *chromecast_;
  VoiceStartInputs inputs = chromecastStartInputs();
  const VoiceStartDecision decision = decideVoiceStart(inputs);
  if (preparationOf(decision).reconcilesClosedDisplayInput) {
    port_.reconcileClosedDisplayRemoteInput();
  }
  if (const VoiceStartRefusal* refusal = refusalOf(decision)) {
    if (refusal->reason == VoiceStartRefusalReason::macMicrophoneBusy) {
      lumaro::writeLog("CHROMECAST VOICE phase=rejected reason=mac_microphone_busy");
    }
    return;
  }
  if (const auto* duplicate = std::get_if<VoiceStartDuplicate>(&decision)) {
    if (duplicate->action == VoiceStartDuplicate::Action::resumeStoppingSession) {
      resumeStoppingChromecastVoice();
    }
    return;
  }
  const VoiceStartPlan& plan = std::get<VoiceStartAcceptance>(decision).plan;
  if (plan.preparation.armsOutputWait) {
    preroll_->arm(kChromecastRoad);
  }
  const std::string operationID =
      "chromecast_voice_" + std::to_string(++remote.chromecastVoiceOperationCounter);
  resetChromecastVoiceCounters();
  if (plan.confirmsOutput) {
    inputs.outputConfirmed = port_.ensureVirtualAudioOutputReady("chromecast_voice_start");
  }
  if (refusalOf(decideVoiceStart(inputs))) {
    lumaro::writeLog(
        "CHROMECAST VOICE phase=failed result=audio_output_unavailable route=Dunsalo_2ch");
    recordChromecastVoiceEvent(operationID, "failed", "failed", "audio_output_unavailable");
    return;
  }
  remote.chromecastVoiceActive = true;
  writes_.isChromecastVoiceActive = true;
  remote.activeChromecastVoiceOperationID = operationID;
  remote.activeChromecastVoiceStartedAt = clock_.now();
  inputs.voiceKeyPressed = beginChromecastFunctionKeyDrive();
  if (refusalOf(decideVoiceStart(inputs))) {
    rollBackVoiceStart(VoiceStartSource::chromecast, plan.preparation.armsOutputWait,
                       "voice_key_press_failed");
    lumaro::writeLog("CHROMECAST VOICE phase=failed result=voice_key_press_failed");
    recordChromecastVoiceEvent(operationID, "failed", "failed", "voice_key_press_failed");
    return;
  }
  beginVoiceSessionIfNeeded(std::nullopt);
  if (plan.waitsForOutput) {
    port_.configureOutputForWaitingVoiceStart("chromecast_voice_start", [this](bool success) {
      finishChromecastVoiceConfiguration(success);
    });
  }
  recordChromecastVoiceEvent(operationID, "started", "accepted", "voice_start");
  lumaro::writeLog(
      "CHROMECAST VOICE phase=started result=triggered audio_source=chromecast_microphone "
      "route=Dunsalo_2ch mode=hold");
}

void VoiceRoad::resumeStoppingChromecastVoice() {
  // The drain is called off (the queued audio keeps playing) and the key stays as it is.
  ChromecastVoiceState& remote = *chromecast_;
  ++remote.chromecastVoiceStopOperation;
  remote.chromecastVoiceStopping = false;
  remote.chromecastVoiceActive = true;
  writes_.isChromecastVoiceActive = true;
  if (const auto drain = std::exchange(remote.chromecastStopDrain, std::nullopt)) {
    port_.output().cancelPendingDrain(*drain);
  }
  if (remote.activeChromecastVoiceOperationID) {
    recordChromecastVoiceEvent(remote.activeChromecastVoiceOperationID, "started", "resumed",
                               "rapid_repress");
  }
  lumaro::writeLog("CHROMECAST VOICE phase=resumed result=continued_session reason=rapid_repress");
}

void VoiceRoad::resetChromecastVoiceCounters() {
  ChromecastVoiceState& remote = *chromecast_;
  remote.chromecastAudioBatchCount = 0;
  remote.chromecastAudioSampleCount = 0;
  remote.chromecastAudioEnqueueFailureCount = 0;
  remote.loggedChromecastInactiveAudioDrop = false;
  remote.loggedChromecastAudioDevice = false;
  remote.chromecastAudioPrerollOpenedAt = clock_.uptime();
  remote.chromecastAudioPrerollBatches.clear();
}

void VoiceRoad::recordChromecastVoiceEvent(std::optional<std::string> operationID,
                                           std::string phase, std::string result,
                                           std::string reason) {
  recordPublicDiagnosticEvent({
      .operationID = std::move(operationID),
      .component = "voice",
      .action = "session",
      .phase = std::move(phase),
      .result = std::move(result),
      .reason = std::move(reason),
      .source = "chromecast",
      .remoteModelFamily = "chromecast",
  });
}

void VoiceRoad::markChromecastVoiceActive() {
  if (!chromecast_->chromecastVoiceActive) {
    chromecast_->chromecastVoiceActive = true;
    writes_.isChromecastVoiceActive = true;
  }
}

void VoiceRoad::finishChromecastVoiceConfiguration(bool success) {
  if (!preroll_->waits(kChromecastRoad)) {
    return;
  }
  auto [samples, stop] = preroll_->settle(kChromecastRoad);
  if (!success) {
    markChromecastVoiceActive();
    endChromecastVoice(ChromecastVoiceEndReason::Cancelled{"audio_output_unavailable"});
    return;
  }
  if (!samples.empty()) {
    lumaro::writeLog("CHROMECAST AUDIO flush_after_configuration samples=" +
                     std::to_string(samples.size()));
    markChromecastVoiceActive();
    receiveChromecastAudio(samples);
  }
  if (stop && stop->chromecastReason) {
    markChromecastVoiceActive();
    endChromecastVoice(*stop->chromecastReason);
  }
}

// ---- Audio ----

void VoiceRoad::receiveChromecastAudio(std::span<const std::int16_t> samples) {
  ChromecastVoiceState& remote = *chromecast_;
  const std::size_t count = samples.size();
  if (count == 0) {
    return;
  }
  const bool waiting = preroll_->waits(kChromecastRoad);
  if (!remote.chromecastVoiceActive && !remote.chromecastVoiceStopping && !waiting) {
    if (!remote.loggedChromecastInactiveAudioDrop) {
      remote.loggedChromecastInactiveAudioDrop = true;
      lumaro::writeLog("CHROMECAST AUDIO dropped reason=no_active_session samples=" +
                       std::to_string(count));
    }
    return;
  }
  if (waiting && preroll_->hold(kChromecastRoad, samples)) {
    lumaro::writeLog(
        "CHROMECAST AUDIO buffered_during_configuration samples=" + std::to_string(count) +
        " total=" + std::to_string(preroll_->heldSampleCount(kChromecastRoad)));
    return;
  }
  port_.recording().append(samples);
  if (!published_.hasReceivedCurrentVoiceSamples.get()) {
    writes_.hasReceivedCurrentVoiceSamples = true;
  }
  const lumaro::MonotonicTime now = clock_.uptime();
  if (!remote.chromecastAudioPrerollOpenedAt) {
    remote.chromecastAudioPrerollOpenedAt = now;
  }
  if (remote.chromecastVoiceActive &&
      now - *remote.chromecastAudioPrerollOpenedAt < kChromecastPrerollWindow) {
    remote.chromecastAudioPrerollBatches.emplace_back(samples.begin(), samples.end());
    return;
  }
  flushChromecastAudioPreroll();
  VoiceAudioDeliveryDiagnostic& delivery = voiceKey_->voiceAudioDeliveryDiagnostic;
  const std::int64_t generation = delivery.generation;
  const bool accepted = port_.output().enqueue(samples, generation);
  recordVoiceAudioReceipt(count, VoiceAudioDeliveryRoute::virtualAudioDirect);
  if (!accepted && generation > 0 &&
      voiceKey_->voiceAudioDeliveryDiagnostic.generation == generation) {
    delivery.enqueueFailures += 1;
    delivery.outputAtObservation = port_.output().diagnosticSnapshot(generation);
  }
  remote.chromecastAudioBatchCount += 1;
  remote.chromecastAudioSampleCount += static_cast<int>(count);
  if (!accepted) {
    remote.chromecastAudioEnqueueFailureCount += 1;
  }
  if (!remote.loggedChromecastAudioDevice) {
    remote.loggedChromecastAudioDevice = true;
    lumaro::writeLog(
        "CHROMECAST AUDIO routed source=chromecast_microphone route=virtual_audio "
        "device=Dunsalo_2ch accepted=" +
        std::string(logtext::flag(accepted)) + " first_batch_samples=" + std::to_string(count));
  }
}

void VoiceRoad::flushChromecastAudioPreroll() {
  ChromecastVoiceState& remote = *chromecast_;
  if (remote.chromecastAudioPrerollBatches.empty()) {
    return;
  }
  const std::vector<std::vector<std::int16_t>> batches =
      std::exchange(remote.chromecastAudioPrerollBatches, {});
  const std::int64_t generation = voiceKey_->voiceAudioDeliveryDiagnostic.generation;
  int failures = 0;
  int total = 0;
  for (const std::vector<std::int16_t>& batch : batches) {
    recordVoiceAudioReceipt(batch.size(), VoiceAudioDeliveryRoute::virtualAudioDirect);
    if (!port_.output().enqueue(batch, generation)) {
      ++failures;
    }
    remote.chromecastAudioBatchCount += 1;
    remote.chromecastAudioSampleCount += static_cast<int>(batch.size());
    total += static_cast<int>(batch.size());
  }
  remote.chromecastAudioEnqueueFailureCount += failures;
  if (!remote.loggedChromecastAudioDevice) {
    remote.loggedChromecastAudioDevice = true;
    lumaro::writeLog(
        "CHROMECAST AUDIO routed source=chromecast_microphone route=virtual_audio "
        "device=Dunsalo_2ch accepted=" +
        std::string(logtext::flag(failures == 0)) +
        " first_batch_samples=" + std::to_string(batches.front().size()));
  }
  lumaro::writeLog("CHROMECAST AUDIO preroll flushed batches=" + std::to_string(batches.size()) +
                   " samples=" + std::to_string(total) + " failures=" + std::to_string(failures));
}

// ---- Stop ----

void VoiceRoad::endChromecastVoice(const ChromecastVoiceEndReason& reason) {
  ChromecastVoiceState& remote = *chromecast_;
  if (preroll_->waits(kChromecastRoad)) {
    preroll_->requestStop(kChromecastRoad, {.chromecastReason = reason});
    if (remote.chromecastVoiceActive) {
      remote.chromecastVoiceActive = false;
      writes_.isChromecastVoiceActive = false;
      lumaro::writeLog("CHROMECAST VOICE phase=deferred result=pending_tail reason=" +
                       reason.logText());
    } else {
      lumaro::writeLog(
          "CHROMECAST VOICE phase=completed result=cancelled_before_audio_ready reason=" +
          reason.logText());
    }
    return;
  }
  if (!remote.chromecastVoiceActive) {
    return;
  }
  remote.chromecastVoiceActive = false;
  writes_.isChromecastVoiceActive = false;
  if (remote.chromecastVoiceStopping) {
    lumaro::writeLog("CHROMECAST VOICE phase=completed result=deferred_session_cancelled reason=" +
                     reason.logText());
    return;
  }
  remote.chromecastVoiceStopping = true;
  const std::uint64_t operation = ++remote.chromecastVoiceStopOperation;
  flushChromecastAudioPreroll();
  const std::int64_t generation = voiceKey_->voiceAudioDeliveryDiagnostic.generation;
  const VirtualAudioOutputDiagnosticSnapshot snapshot =
      port_.output().diagnosticSnapshot(generation);
  lumaro::writeLog("CHROMECAST VOICE playback_stop phase=waiting_for_drain reason=" +
                   reason.logText() + " completion=" + std::string(reason.completion()) +
                   " pending_buffers=" + std::to_string(snapshot.pendingBuffers) +
                   " pending_samples=" + std::to_string(snapshot.pendingSamples));
  remote.chromecastStopDrain = port_.output().endSessionAfterDraining(
      "chromecast", operation, std::nullopt,
      whenDrained([this, operation, generation, reason](VirtualAudioDrainOutcome outcome) {
        completeChromecastVoiceStop(operation, generation, reason, outcome);
      }));
}

void VoiceRoad::completeChromecastVoiceStop(std::uint64_t operation,
                                            std::int64_t deliveryGeneration,
                                            const ChromecastVoiceEndReason& reason,
                                            VirtualAudioDrainOutcome /*outcome*/) {
  ChromecastVoiceState& remote = *chromecast_;
  if (!remote.chromecastVoiceStopping || operation != remote.chromecastVoiceStopOperation) {
    return;
  }
  remote.chromecastStopDrain.reset();
  const bool released = finishChromecastFunctionKeyDrive();
  remote.chromecastVoiceStopping = false;
  endVoiceSessionIfNeeded(false);
  VoiceAudioDeliveryDiagnostic& delivery = voiceKey_->voiceAudioDeliveryDiagnostic;
  const VirtualAudioOutputDiagnosticSnapshot snapshot =
      port_.output().diagnosticSnapshot(deliveryGeneration);
  delivery.outputAtObservation = snapshot;
  const std::string reasonText = reason.logText();
  lumaro::writeLog("CHROMECAST AUDIO playback_stop phase=completed result=completed completion=" +
                   std::string(reason.completion()) + " reason=" + reasonText +
                   " pending_before_buffers=" + std::to_string(snapshot.pendingBuffers) +
                   " played_buffers=" + std::to_string(snapshot.counters.playedBuffers) +
                   " interrupted_buffers=" + std::to_string(snapshot.counters.interruptedBuffers));
  lumaro::writeLog(
      "CHROMECAST VOICE phase=completed result=" +
      std::string(released ? "stopped" : "release_failed") + " reason=" + reasonText +
      " audio_batches=" + std::to_string(remote.chromecastAudioBatchCount) +
      " audio_samples=" + std::to_string(remote.chromecastAudioSampleCount) + " enqueue_failures=" +
      std::to_string(remote.chromecastAudioEnqueueFailureCount) + " route=Dunsalo_2ch");
  if (remote.activeChromecastVoiceOperationID) {
    recordVoiceSessionCompletion(
        *remote.activeChromecastVoiceOperationID, "chromecast", "chromecast",
        remote.activeChromecastVoiceStartedAt, remote.chromecastAudioSampleCount,
        remote.chromecastAudioEnqueueFailureCount + (released ? 0 : 1), reasonText);
  }
  remote.activeChromecastVoiceOperationID.reset();
  remote.activeChromecastVoiceStartedAt.reset();
  // An output kept for the session must not run on through a sleep that began meanwhile; the
  // idle release otherwise counts from the session's end.
  if (port_.isSystemSuspended()) {
    port_.releaseVirtualAudioOutputIfUnused("system_suspended_after_chromecast_voice", false);
  } else {
    port_.scheduleIdleVirtualAudioRelease();
  }
}

// ---- Voice key ----

bool VoiceRoad::beginChromecastFunctionKeyDrive() {
  if (!updateVoiceKeyState(true, true, ChromecastKeyOwner::chromecast, nullptr)) {
    return false;
  }
  if (!chromecastDrivesTaps(onboardingSettings().onboardingVoiceTool.get())) {
    return true;
  }
  lumaro::writeLog("CHROMECAST VOICE fn_drive=taps phase=start_tap release_after_ms=" +
                   std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                      kChromecastTapReleaseDelay)
                                      .count()));
  chromecast_->chromecastFunctionKeyTapRelease.replace(mainQueue_.postAfter(
      kChromecastTapReleaseDelay, [this] { runChromecastFunctionKeyTapRelease(); }));
  return true;
}

void VoiceRoad::runChromecastFunctionKeyTapRelease() {
  ChromecastVoiceState& remote = *chromecast_;
  if (!remote.chromecastVoiceActive && !remote.chromecastVoiceStopping) {
    return;
  }
  remote.chromecastFunctionKeyTapRelease.cancel();
  if (!updateVoiceKeyState(false, true, ChromecastKeyOwner::chromecast, nullptr)) {
    releaseVoiceKeyIfNeeded(nullptr);
  }
  lumaro::writeLog("CHROMECAST VOICE fn_drive=taps phase=start_released");
}

bool VoiceRoad::finishChromecastFunctionKeyDrive() {
  chromecast_->chromecastFunctionKeyTapRelease.cancel();
  if (chromecastDrivesTaps(onboardingSettings().onboardingVoiceTool.get())) {
    const bool pressed = updateVoiceKeyState(true, true, ChromecastKeyOwner::chromecast, nullptr);
    lumaro::writeLog("CHROMECAST VOICE fn_drive=taps phase=stop_tap pressed=" +
                     std::string(logtext::flag(pressed)));
  }
  if (updateVoiceKeyState(false, true, ChromecastKeyOwner::chromecast, nullptr)) {
    return true;
  }
  return releaseVoiceKeyIfNeeded(nullptr);
}

}  // namespace kestrune
