// The companion voice road: the start, audio and stop of a phone, watch, web or Mac-microphone
// voice session, and the release of the virtual output once nothing needs it. Both the stop and
// the release drain the output for a short while first, so that voice already sent is still
// heard.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/model/voice_road/VoicePreroll.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/model/voice_road/VoiceRoadPort.h"
#include "Kestrune/model/voice_road/VoiceStartDecision.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Kestrune/voice_session/RecordingAssetCoordinator.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

using lumaro_mac_remote_core::RemoteVoiceStartResult;

namespace {

// The longest a companion stop or an output release waits for the queued voice to play.
constexpr double kCompanionDrainMaximumDelaySeconds = 0.75;

// Every 20th occurrence is logged, with the first.
bool isLoggedOccurrence(int count) {
  return count == 1 || count % 20 == 0;
}

}  // namespace

VoiceStartInputs VoiceRoad::companionStartInputs(MobileVoiceSource source, bool requested) const {
  using Phase = MacMicrophoneSessionState::Phase;
  const Phase macPhase = published_.macMicrophoneState.get().phase();
  const MobileVoiceLifecycleState& lifecycle = companion_->mobileVoiceLifecycle;
  return {
      .source = source == MobileVoiceSource::macMicrophone ? VoiceStartSource::macMicrophone
                                                           : VoiceStartSource::companion,
      .macMicrophoneBusy = macPhase == Phase::preparing || macPhase == Phase::recording ||
                           macPhase == Phase::stopping,
      .outputReady = port_.output().isReady(),
      .companionVoiceActive = lifecycle.activeSource.has_value(),
      .sameSourceStopping = lifecycle.activeSource == source && lifecycle.stoppingSource == source,
      .restartPending = lifecycle.pendingRestartSource.has_value(),
      .requested = requested,
  };
}

void VoiceRoad::requestPhoneVoiceStart(MobileVoiceSource source,
                                       std::function<void(RemoteVoiceStartResult)> completion) {
  const VoiceStartDecision decision = decideVoiceStart(companionStartInputs(source, true));
  CompanionVoiceState& companion = *companion_;
  MobileVoiceLifecycleState& lifecycle = companion.mobileVoiceLifecycle;
  if (std::holds_alternative<VoiceStartDuplicate>(decision)) {
    lifecycle.pendingRestartSource = source;
    // A completion kept from before is replaced; the restart source and its completion are set
    // and cleared together, so none is waiting here.
    companion.pendingMobileVoiceRestart.wait(std::move(completion));
    lumaro::writeLog("MOBILE VOICE restart_deferred source=" + std::string(logToken(source)));
    return;
  }
  const VoiceStartRefusal* refusal = refusalOf(decision);
  if (!refusal) {
    startPhoneVoiceAfterAudioReady(source, std::move(completion));
    return;
  }
  if (refusal->reason == VoiceStartRefusalReason::busy) {
    lumaro::writeLog(
        "MOBILE VOICE start_rejected reason=busy requested=" + std::string(logToken(source)) +
        " active=" + std::string(logToken(lifecycle.activeSource)) +
        " stopping=" + std::string(logToken(lifecycle.stoppingSource)));
  }
  completion(RemoteVoiceStartResult::busy);
}

void VoiceRoad::receivePhoneAudio(std::span<const std::int16_t> samples, MobileVoiceSource source) {
  CompanionVoiceState& companion = *companion_;
  const std::optional<MobileVoiceSource> active = companion.mobileVoiceLifecycle.activeSource;
  if (active != source) {
    const int dropped = ++companion.mobileVoiceAudioSourceMismatchCount;
    if (isLoggedOccurrence(dropped)) {
      lumaro::writeLog("MOBILE VOICE audio_dropped reason=source_mismatch requested=" +
                       std::string(logToken(source)) + " active=" + std::string(logToken(active)) +
                       " count=" + std::to_string(dropped));
    }
    return;
  }
  ++companion.mobileVoiceAudioReceivedBatchCount;
  constexpr VoicePreroll::Road road = VoicePreroll::Road::companion;
  if (preroll_->waitsFor(road, source) && preroll_->hold(road, samples)) {
    lumaro::writeLog("MOBILE VOICE audio buffered_during_configuration source=" +
                     std::string(logToken(source)) + " samples=" + std::to_string(samples.size()) +
                     " total=" + std::to_string(preroll_->heldSampleCount(road)));
    return;
  }
  port_.recording().append(samples);
  if (!samples.empty() && !published_.hasReceivedCurrentVoiceSamples.get()) {
    writes_.hasReceivedCurrentVoiceSamples = true;
  }
  const int batches = ++companion.mobileVoiceAudioBatchCount;
  companion.mobileVoiceAudioSignalMetrics.append(samples);

  VoiceAudioDeliveryDiagnostic& delivery = voiceKey_->voiceAudioDeliveryDiagnostic;
  const std::int64_t generation = delivery.generation;
  const bool accepted = port_.output().enqueue(samples, generation);
  recordVoiceAudioReceipt(samples.size(), VoiceAudioDeliveryRoute::virtualAudioDirect);
  if (!accepted) {
    // The receipt may have begun a newer delivery; only the one this batch was sent under
    // counts the refusal.
    if (generation > 0 && voiceKey_->voiceAudioDeliveryDiagnostic.generation == generation) {
      ++delivery.enqueueFailures;
      delivery.outputAtObservation = port_.output().diagnosticSnapshot(generation);
    }
    ++companion.mobileVoiceAudioEnqueueFailureCount;
    if (source == MobileVoiceSource::macMicrophone) {
      port_.stopMacMicrophone(MacMicrophoneFailure::capture);
    }
  }
  if (isLoggedOccurrence(batches)) {
    const auto& metrics = companion.mobileVoiceAudioSignalMetrics;
    lumaro::writeLog("MOBILE VOICE audio source=" + std::string(logToken(source)) + " batches=" +
                     std::to_string(batches) + " samples=" + std::to_string(metrics.sampleCount()) +
                     " nonzero=" + std::to_string(metrics.nonZeroSampleCount()) + " peak=" +
                     std::to_string(metrics.peak()) + " rms=" + std::to_string(metrics.rms()) +
                     " accepted=" + std::string(logtext::flag(accepted)) + " enqueue_failures=" +
                     std::to_string(companion.mobileVoiceAudioEnqueueFailureCount) +
                     " pending_buffers=" + std::to_string(port_.output().pendingVoiceBuffers()));
  }
}

void VoiceRoad::stopPhoneVoice(MobileVoiceSource source, std::string_view reason) {
  CompanionVoiceState& companion = *companion_;
  if (source == MobileVoiceSource::nearbyWatch) {
    companion.mobileVoiceNoAudioRecoveryTimer.cancel();
  }
  const std::string token(logToken(source));
  constexpr VoicePreroll::Road road = VoicePreroll::Road::companion;
  if (preroll_->waitsFor(road, source)) {
    if (companion.mobileVoiceLifecycle.activeSource == source) {
      preroll_->requestStop(road);
      lumaro::writeLog("MOBILE VOICE stop_deferred_until_audio_ready source=" + token);
      return;
    }
    preroll_->cancel(road, "stop_before_audio_ready");
    companion.mobileVoiceNoAudioRecoveryTimer.cancel();
    companion.mobileVoiceAudioReceivedBatchCount = 0;
    lumaro::writeLog("MOBILE VOICE stop_ignored reason=start_pending_audio_configuration source=" +
                     token);
    return;
  }
  using Disposition = MobileVoiceStopDisposition;
  const Disposition disposition = companion.mobileVoiceLifecycle.beginStop(source);
  if (const auto* begin = std::get_if<Disposition::Begin>(&disposition.value)) {
    logMobileVoiceAudioSummary(source, reason);
    const std::uint64_t generation = begin->generation;
    port_.output().endSessionAfterDraining(
        token, generation, kCompanionDrainMaximumDelaySeconds,
        whenDrained([this, source, generation,
                     reason = std::string(reason)](VirtualAudioDrainOutcome outcome) {
          finishPhoneVoiceStop(outcome, source, generation, reason);
        }));
    return;
  }
  if (std::holds_alternative<Disposition::NotActive>(disposition.value)) {
    lumaro::writeLog("MOBILE VOICE stop_ignored requested=" + token + " active=" +
                     std::string(logToken(companion.mobileVoiceLifecycle.activeSource)));
    recordPublicDiagnosticEvent({
        .operationID = lumaro::platform::randomUuid(dependencies_.random).uuidString(),
        .component = "voice",
        .action = "session",
        .phase = "rejected",
        .result = "inactive",
        .reason = "stop_without_active_session",
        .source = token,
    });
    return;
  }
  const auto& stopping = std::get<Disposition::AlreadyStopping>(disposition.value);
  if (stopping.cancelledRestart) {
    companion.pendingMobileVoiceRestart.answer(RemoteVoiceStartResult::unavailable);
    lumaro::writeLog("MOBILE VOICE restart_cancelled source=" + token +
                     " reason=stop_before_ready");
  }
  lumaro::writeLog("MOBILE VOICE stop_ignored reason=already_stopping source=" + token);
}

}  // namespace kestrune
