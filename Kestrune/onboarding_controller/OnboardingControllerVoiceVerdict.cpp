// The voice-test attempt's verdict, recorded once: the first-use event, the public diagnostic
// event and the terminal log line with everything known of the attempt. And the first-use events
// of the current step's failure reason as it changes.

#include <algorithm>
#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/OnboardingVoiceTestTerms.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

namespace {

// The output's counts of a session: its counters now less the same counters at the session's
// start, never below 0.
struct SessionPlayback {
  std::int64_t scheduledSamples = 0;
  std::int64_t playedSamples = 0;
  std::int64_t interruptedSamples = 0;
};

SessionPlayback sessionPlayback(const VoiceAudioDeliveryDiagnostic& delivery) {
  const VirtualAudioPlaybackCounters& now = delivery.outputAtObservation.counters;
  const VirtualAudioPlaybackCounters& start = delivery.countersAtStart;
  const auto since = [](std::int64_t current, std::int64_t atStart) {
    return std::max<std::int64_t>(current - atStart, 0);
  };
  return SessionPlayback{
      .scheduledSamples = since(now.scheduledSamples, start.scheduledSamples),
      .playedSamples = since(now.playedSamples, start.playedSamples),
      .interruptedSamples = since(now.interruptedSamples, start.interruptedSamples),
  };
}

std::string terminalLine(const FirstUseVoiceAttemptDiagnostic& attempt) {
  using voice_test::flagText;
  using voice_test::millisecondsText;
  const auto text = [](auto value) { return std::string(value); };
  const VoiceAudioDeliveryDiagnostic& delivery = attempt.audioDelivery;
  const VirtualAudioOutputDiagnosticSnapshot& start = delivery.outputAtStart;
  const VirtualAudioOutputDiagnosticSnapshot& observation = delivery.outputAtObservation;
  const SessionPlayback playback = sessionPlayback(delivery);
  std::string line =
      "ONBOARDING VOICE_ATTEMPT terminal attempt=" + std::to_string(attempt.attemptID);
  line += " result=" + text(lumaro::toRaw(attempt.result));
  line += " observed_failure=" + text(observedFailure(attempt.result));
  line += " probable_cause=" + attempt.probableCause();
  line += " probable_cause_confirmed=" + text(flagText(attempt.probableCauseConfirmed()));
  line += " boundary=" + text(diagnosticBoundary(attempt.result));
  line += " audio_generation=" + std::to_string(delivery.generation);
  line += " audio_route=" + text(lumaro::toRaw(delivery.route));
  line += " audio_result=" + text(lumaro::toRaw(VoiceAudioDeliveryPolicy::result(delivery)));
  line += " audio_selected=" + text(lumaro::toRaw(start.selectedDeviceKind));
  line += " audio_actual_start=" + text(lumaro::toRaw(start.actualDeviceKind));
  line += " audio_bound_start=" + text(flagText(start.boundToSelectedDevice));
  line += " audio_actual_observation=" + text(lumaro::toRaw(observation.actualDeviceKind));
  line += " audio_bound_observation=" + text(flagText(observation.boundToSelectedDevice));
  line += " audio_received_samples=" + std::to_string(delivery.receivedSamples);
  line += " audio_scheduled_samples=" + std::to_string(playback.scheduledSamples);
  line += " audio_played_samples=" + std::to_string(playback.playedSamples);
  line += " audio_interrupted_samples=" + std::to_string(playback.interruptedSamples);
  line += " audio_pending_samples=" + std::to_string(observation.pendingSamples);
  line += " audio_enqueue_failures=" + std::to_string(delivery.enqueueFailures);
  line += " focus_loss_count=" + std::to_string(attempt.focusLossCount);
  line += " focus_editor_unmounted=" + text(flagText(attempt.focusEditorUnmounted));
  line += " focus_window_not_key=" + text(flagText(attempt.focusWindowNotKey));
  line += " focus_first_responder_changed=" + text(flagText(attempt.focusFirstResponderChanged));
  line += " focus_recovered=" + text(flagText(attempt.focusRecovered));
  line += " focus_ready_at_end=" + text(flagText(attempt.focusReadyAtEnd));
  line += " focus_ready_at_deadline=" + text(flagText(attempt.focusReadyAtDeadline));
  line += " focus_total_loss_ms=" + std::to_string(attempt.totalFocusLossMilliseconds);
  line += " external_voice_key_observable=false external_voice_key_user_confirmed=" +
          text(flagText(attempt.externalToolVoiceKeyUserConfirmed));
  line += " external_expected_voice_key=" + attempt.externalToolExpectedVoiceKey;
  line += " external_global_voice_observable=false external_global_voice_applicable=" +
          text(flagText(attempt.externalToolGlobalVoiceApplicable));
  line += " external_global_voice_user_confirmed=" +
          text(flagText(attempt.externalToolGlobalVoiceUserConfirmed));
  line += " external_microphone_observable=false external_microphone_user_confirmed=" +
          text(flagText(attempt.externalToolMicrophoneUserConfirmed));
  line +=
      " external_next_checks=trigger_matches_binding,global_voice_enabled_if_required,"
      "microphone_matches_selected_device";
  line += " first_sample_latency_ms=" + millisecondsText(attempt.firstSampleLatencyMilliseconds);
  line += " session_duration_ms=" + millisecondsText(attempt.sessionDurationMilliseconds);
  line += " session_under_1s=" + text(flagText(attempt.sessionDurationMilliseconds.has_value() &&
                                               *attempt.sessionDurationMilliseconds < 1000));
  line += " transcript_wait_ms=" + millisecondsText(attempt.transcriptWaitMilliseconds);
  return line;
}

}  // namespace

void OnboardingController::finishVoiceAttempt(FirstUseVoiceAttemptResult result) {
  // During the recording a verdict waits for the release; after a verdict nothing changes it.
  if (state_.voiceAttempt.phase != FirstUseVoiceAttemptPhase::awaitingTranscript) {
    return;
  }
  const lumaro::Uuid token = lumaro::platform::randomUuid(dependencies_.random);
  update([&](OnboardingControllerState& state) { state.voiceTranscriptDeadlineToken = token; });
  refreshVoiceAttemptObservableState(false);
  const lumaro::MonotonicTime now = dependencies_.mainQueue.clock().uptime();
  const bool passed = result == FirstUseVoiceAttemptResult::passed;
  update([&](OnboardingControllerState& state) {
    FirstUseVoiceAttemptDiagnostic& attempt = state.voiceAttempt;
    if (state.voiceTranscriptWaitStartedAtUptime) {
      attempt.transcriptWaitMilliseconds =
          voice_test::millisecondsBetween(*state.voiceTranscriptWaitStartedAtUptime, now);
    }
    attempt.result = result;
    attempt.phase = passed ? FirstUseVoiceAttemptPhase::passed : FirstUseVoiceAttemptPhase::failed;
  });
  const std::optional<FirstUseFailureReason> reason = kestrune::failureReason(result);
  dependencies_.settings.recordFirstUseEvent(
      passed ? FirstUseEventKind::passed : FirstUseEventKind::blocked, OnboardingStep::voiceTest,
      reason, state_.voiceAttempt.attemptID, result, dependencies_.mainQueue.clock().now());
  update([&](OnboardingControllerState& state) { state.lastRecordedFailure = reason; });
  recordPublicVoiceAttemptEvent(state_.voiceAttempt);
  lumaro::writeLog(terminalLine(state_.voiceAttempt));
}

void OnboardingController::recordPublicVoiceAttemptEvent(
    const FirstUseVoiceAttemptDiagnostic& attempt) {
  const VoiceAudioDeliveryDiagnostic& delivery = attempt.audioDelivery;
  const SessionPlayback playback = sessionPlayback(delivery);
  const bool passed = attempt.result == FirstUseVoiceAttemptResult::passed;
  CoordinatorDiagnosticEventRequest request{
      .operationID = "onboarding_voice_" + std::to_string(attempt.attemptID),
      .component = "onboarding",
      .action = "voice_test",
      .phase = "completed",
      .result = passed ? "passed" : "failed",
      .reason = std::string(lumaro::toRaw(attempt.result)),
      .source = "onboarding",
      .elapsedMS = attempt.sessionDurationMilliseconds.value_or(0) +
                   attempt.transcriptWaitMilliseconds.value_or(0),
      .receivedSamples = delivery.receivedSamples,
      .scheduledSamples = playback.scheduledSamples,
      .playedSamples = playback.playedSamples,
      .interruptedSamples = playback.interruptedSamples,
      .pendingSamples = delivery.outputAtObservation.pendingSamples,
      .failureCount = delivery.enqueueFailures,
  };
  // Refused or unapproved values (Melra is no approved voice tool) record no event, silently.
  const AppSettings& settings = dependencies_.settings;
  if (const auto event =
          coordinatorDiagnosticEvent(std::move(request), settings.selectedAudioDeviceUID.get(),
                                     settings.onboardingVoiceTool.get(), dependencies_.random)) {
    dependencies_.events.record(*event);
  }
}

void OnboardingController::recordFailureTransition(std::optional<FirstUseFailureReason> reason) {
  AppSettings& settings = dependencies_.settings;
  const OnboardingStep step = settings.onboardingStep.get();
  const std::optional<FirstUseFailureReason> last = state_.lastRecordedFailure;
  if (reason && reason == last) {
    return;
  }
  const lumaro::Date now = dependencies_.mainQueue.clock().now();
  const auto record = [&](FirstUseEventKind kind, std::optional<FirstUseFailureReason> failure) {
    settings.recordFirstUseEvent(kind, step, failure, std::nullopt, std::nullopt, now);
  };
  if (step != OnboardingStep::voiceTest) {
    if (reason) {
      if (last) {
        record(FirstUseEventKind::recovered, last);
      }
      record(FirstUseEventKind::blocked, reason);
    } else if (last) {
      record(FirstUseEventKind::recovered, last);
      record(FirstUseEventKind::passed, std::nullopt);
    }
  } else {
    // The voice test's own results are recorded by the attempt's verdict; here only what blocks
    // the test before any attempt can run.
    if (reason == FirstUseFailureReason::voiceAuthorizationRequired ||
        reason == FirstUseFailureReason::voiceComponentMissing) {
      record(FirstUseEventKind::blocked, reason);
    }
    if (reason == FirstUseFailureReason::voiceComponentMissing) {
      dependencies_.coordinator.logSiriRemoteComponentState("onboarding_voice_test", true);
    }
  }
  update([&](OnboardingControllerState& state) { state.lastRecordedFailure = reason; });
}

}  // namespace kestrune
