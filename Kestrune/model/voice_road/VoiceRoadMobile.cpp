// The start and the end of a companion or Mac-microphone voice: the start itself with its voice
// key and session, the wait for the virtual output with the audio held meanwhile, what follows
// the drain of a stop (a restart of the same source included), the stream's audio summary and
// the watch that never sends audio.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoicePreroll.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"
#include "Kestrune/model/voice_road/VoiceStartDecision.h"
#include "LumaroMacRemoteCore/RemoteButton.h"

namespace kestrune {

using lumaro_mac_remote_core::RemoteVoiceStartResult;

namespace {

constexpr VoicePreroll::Road kCompanionRoad = VoicePreroll::Road::companion;

// How long a watch voice may go without audio before it is stopped.
constexpr auto kWatchNoAudioTimeout = std::chrono::seconds(5);

std::string_view startResultName(RemoteVoiceStartResult result) {
  switch (result) {
    case RemoteVoiceStartResult::started:
      return "started";
    case RemoteVoiceStartResult::busy:
      return "busy";
    case RemoteVoiceStartResult::unavailable:
      return "unavailable";
  }
  return "unavailable";
}

}  // namespace

void VoiceRoad::requestPhoneVoiceStart(MobileVoiceSource source,
                                       std::function<void(bool started)> completion) {
  requestPhoneVoiceStart(source, [completion = std::move(completion)](RemoteVoiceStartResult r) {
    completion(r == RemoteVoiceStartResult::started);
  });
}

RemoteVoiceStartResult VoiceRoad::startPhoneVoice(MobileVoiceSource source) {
  CompanionVoiceState& companion = *companion_;
  const std::string operationID =
      "mobile_voice_" + std::to_string(++companion.mobileVoiceOperationCounter);
  const std::string token(logToken(source));
  const auto recordEvent = [&](std::string phase, std::string result, std::string reason) {
    recordPublicDiagnosticEvent({
        .operationID = operationID,
        .component = "voice",
        .action = "session",
        .phase = std::move(phase),
        .result = std::move(result),
        .reason = std::move(reason),
        .source = token,
    });
  };
  MobileVoiceLifecycleState& lifecycle = companion.mobileVoiceLifecycle;
  VoiceStartInputs inputs = companionStartInputs(source, false);
  const VoiceStartDecision decision = decideVoiceStart(inputs);
  if (const VoiceStartRefusal* refusal = refusalOf(decision)) {
    if (refusal->reason == VoiceStartRefusalReason::busy) {
      lumaro::writeLog("MOBILE VOICE start_rejected reason=busy requested=" + token +
                       " active=" + std::string(logToken(lifecycle.activeSource)));
      recordEvent("rejected", "busy", "busy");
    }
    return RemoteVoiceStartResult::busy;
  }
  const VoiceStartPlan& plan = std::get<VoiceStartAcceptance>(decision).plan;
  port_.cancelVirtualAudioReleaseIfPending("mobile_voice_start_" + token, "required_again");
  if (plan.pressesVoiceKey) {
    inputs.voiceKeyPressed = updateVoiceKeyState(true, plan.forcesSoftwareVoiceKey,
                                                 VoiceFunctionKeyLatch::Owner::mobile, nullptr);
  }
  if (refusalOf(decideVoiceStart(inputs))) {
    lumaro::writeLog("MOBILE VOICE start_rejected reason=function_key requested=" + token);
    recordEvent("failed", "failed", "voice_key_press_failed");
    port_.releaseVirtualAudioOutputIfUnused("mobile_voice_function_key_failed", false);
    return RemoteVoiceStartResult::unavailable;
  }
  if (published_.hasReceivedCurrentVoiceSamples.get()) {
    writes_.hasReceivedCurrentVoiceSamples = false;
  }
  lifecycle.activeSource = source;
  companion.mobileVoiceAudioBatchCount = 0;
  companion.mobileVoiceAudioReceivedBatchCount = 0;
  companion.mobileVoiceAudioEnqueueFailureCount = 0;
  companion.mobileVoiceAudioSourceMismatchCount = 0;
  companion.mobileVoiceAudioSignalMetrics = {};
  beginVoiceSessionIfNeeded(std::nullopt);
  companion.activeMobileVoiceOperationID = operationID;
  companion.activeMobileVoiceStartedAt = clock_.now();
  scheduleMobileVoiceNoAudioRecoveryIfNeeded(source);
  recordEvent("started", "accepted", "voice_start");
  lumaro::writeLog("MOBILE VOICE started source=" + token);
  return RemoteVoiceStartResult::started;
}

void VoiceRoad::startPhoneVoiceAfterAudioReady(
    MobileVoiceSource source, std::function<void(RemoteVoiceStartResult)> completion) {
  const bool readyAtStart = port_.output().isReady();
  if (!readyAtStart) {
    preroll_->arm(kCompanionRoad, source);
  }
  const RemoteVoiceStartResult result = startPhoneVoice(source);
  completion(result);
  if (result != RemoteVoiceStartResult::started) {
    rollBackVoiceStart(source == MobileVoiceSource::macMicrophone ? VoiceStartSource::macMicrophone
                                                                  : VoiceStartSource::companion,
                       true, "start_refused");
    return;
  }
  if (readyAtStart) {
    return;
  }
  port_.configureOutputForWaitingVoiceStart("mobile_voice_start", [this, source](bool ready) {
    finishMobileVoiceConfiguration(source, ready);
  });
}

void VoiceRoad::finishMobileVoiceConfiguration(MobileVoiceSource source, bool success) {
  // A late answer for a start no longer waiting changes nothing.
  if (!preroll_->waitsFor(kCompanionRoad, source)) {
    return;
  }
  const auto [samples, stop] = preroll_->settle(kCompanionRoad);
  if (!success) {
    stopPhoneVoice(source, "voice_stop");
    return;
  }
  if (!samples.empty()) {
    lumaro::writeLog("MOBILE VOICE flush_after_configuration source=" +
                     std::string(logToken(source)) + " samples=" + std::to_string(samples.size()));
    receivePhoneAudio(samples, source);
  }
  if (stop) {
    stopPhoneVoice(source, "voice_stop");
  }
}

void VoiceRoad::finishPhoneVoiceStop(VirtualAudioDrainOutcome outcome, MobileVoiceSource source,
                                     std::uint64_t generation, std::string reason) {
  CompanionVoiceState& companion = *companion_;
  const std::string token(logToken(source));
  lumaro::writeLog("MOBILE VOICE playback_stop phase=completed source=" + token +
                   " completion=" + std::string(lumaro::toRaw(outcome)));
  const MobileVoiceStopCompletion completion =
      companion.mobileVoiceLifecycle.completeStop(source, generation);
  if (std::holds_alternative<MobileVoiceStopCompletion::Stale>(completion.value)) {
    return;
  }
  const bool restarting =
      std::holds_alternative<MobileVoiceStopCompletion::Restart>(completion.value);
  companion.mobileVoiceNoAudioRecoveryTimer.cancel();
  const bool macMicrophone = source == MobileVoiceSource::macMicrophone;
  if (!macMicrophone &&
      !updateVoiceKeyState(false, true, VoiceFunctionKeyLatch::Owner::mobile, nullptr)) {
    releaseVoiceKeyIfNeeded(nullptr);
  }
  endVoiceSessionIfNeeded(!macMicrophone);
  if (companion.activeMobileVoiceOperationID) {
    recordVoiceSessionCompletion(
        *companion.activeMobileVoiceOperationID, token, std::nullopt,
        companion.activeMobileVoiceStartedAt, companion.mobileVoiceAudioSignalMetrics.sampleCount(),
        mobileVoiceSessionFailureCount(companion.mobileVoiceAudioEnqueueFailureCount,
                                       companion.mobileVoiceAudioSourceMismatchCount,
                                       outcome == VirtualAudioDrainOutcome::forced, restarting),
        reason);
  }
  companion.activeMobileVoiceOperationID.reset();
  companion.activeMobileVoiceStartedAt.reset();
  lumaro::writeLog("MOBILE VOICE stopped source=" + token);

  if (restarting) {
    // Answered before the call returns.
    startPhoneVoiceAfterAudioReady(source, [this, token](RemoteVoiceStartResult result) {
      lumaro::writeLog("MOBILE VOICE restart_completed source=" + token +
                       " result=" + std::string(startResultName(result)));
      companion_->pendingMobileVoiceRestart.answer(result);
    });
    return;
  }
  port_.updateNearbyRemoteLifecycle("voice_drained");
  port_.releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  if (macMicrophone) {
    port_.macMicrophoneVoiceDrained(outcome == VirtualAudioDrainOutcome::normal);
  }
}

void VoiceRoad::logMobileVoiceAudioSummary(MobileVoiceSource source, std::string_view reason) {
  const CompanionVoiceState& companion = *companion_;
  const auto& metrics = companion.mobileVoiceAudioSignalMetrics;
  lumaro::writeLog(
      "MOBILE VOICE audio_summary source=" + std::string(logToken(source)) + " reason=" +
      std::string(reason) + " batches=" + std::to_string(companion.mobileVoiceAudioBatchCount) +
      " samples=" + std::to_string(metrics.sampleCount()) +
      " nonzero=" + std::to_string(metrics.nonZeroSampleCount()) +
      " peak=" + std::to_string(metrics.peak()) + " rms=" + std::to_string(metrics.rms()) +
      " enqueue_failures=" + std::to_string(companion.mobileVoiceAudioEnqueueFailureCount) +
      " source_mismatches=" + std::to_string(companion.mobileVoiceAudioSourceMismatchCount) +
      " pending_buffers=" + std::to_string(port_.output().pendingVoiceBuffers()));
}

void VoiceRoad::scheduleMobileVoiceNoAudioRecoveryIfNeeded(MobileVoiceSource source) {
  CompanionVoiceState& companion = *companion_;
  companion.mobileVoiceNoAudioRecoveryTimer.cancel();
  if (source != MobileVoiceSource::nearbyWatch) {
    return;
  }
  companion.mobileVoiceNoAudioRecoveryTimer.replace(
      mainQueue_.postAfter(kWatchNoAudioTimeout, [this] { recoverSilentWatchVoice(); }));
}

void VoiceRoad::recoverSilentWatchVoice() {
  const CompanionVoiceState& companion = *companion_;
  if (!companion.activeMobileVoiceStartedAt ||
      companion.mobileVoiceLifecycle.activeSource != MobileVoiceSource::nearbyWatch ||
      companion.mobileVoiceAudioReceivedBatchCount != 0) {
    return;
  }
  const double timeout = std::chrono::duration<double>(kWatchNoAudioTimeout).count();
  if (clock_.now().secondsSince(*companion.activeMobileVoiceStartedAt) < timeout) {
    return;
  }
  lumaro::writeLog("MOBILE VOICE recovery reason=watch_no_audio timeout_s=" +
                   std::to_string(static_cast<int>(timeout)));
  stopPhoneVoice(MobileVoiceSource::nearbyWatch, "voice_stop");
}

}  // namespace kestrune
