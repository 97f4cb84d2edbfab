// The voice-test attempt's verdict, recorded once: the first-use event, the public diagnostic
// event and the terminal log line with everything known of the attempt.

#include <algorithm>
#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/onboarding_controller/OnboardingVoiceTestTerms.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTest.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTestPort.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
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

std::string fieldText(std::string_view value) {
  return std::string(value);
}

// The terminal line's fields of the attempt's audio: its route and result, the devices at the
// start and at the observation, and the session's samples.
void appendAudioFields(std::string& line, const VoiceAudioDeliveryDiagnostic& delivery) {
  using voice_test::flagText;
  const VirtualAudioOutputDiagnosticSnapshot& start = delivery.outputAtStart;
  const VirtualAudioOutputDiagnosticSnapshot& observation = delivery.outputAtObservation;
  const SessionPlayback playback = sessionPlayback(delivery);
  line += " audio_generation=" + std::to_string(delivery.generation);
  line += " audio_route=" + fieldText(lumaro::toRaw(delivery.route));
  line += " audio_result=" + fieldText(lumaro::toRaw(VoiceAudioDeliveryPolicy::result(delivery)));
  line += " audio_selected=" + fieldText(lumaro::toRaw(start.selectedDeviceKind));
  line += " audio_actual_start=" + fieldText(lumaro::toRaw(start.actualDeviceKind));
  line += " audio_bound_start=" + fieldText(flagText(start.boundToSelectedDevice));
  line += " audio_actual_observation=" + fieldText(lumaro::toRaw(observation.actualDeviceKind));
  line += " audio_bound_observation=" + fieldText(flagText(observation.boundToSelectedDevice));
  line += " audio_received_samples=" + std::to_string(delivery.receivedSamples);
  line += " audio_scheduled_samples=" + std::to_string(playback.scheduledSamples);
  line += " audio_played_samples=" + std::to_string(playback.playedSamples);
  line += " audio_interrupted_samples=" + std::to_string(playback.interruptedSamples);
  line += " audio_pending_samples=" + std::to_string(observation.pendingSamples);
  line += " audio_enqueue_failures=" + std::to_string(delivery.enqueueFailures);
}

// The terminal line's fields of the transcript editor's focus over the attempt.
void appendFocusFields(std::string& line, const FirstUseVoiceAttemptDiagnostic& attempt) {
  using voice_test::flagText;
  line += " focus_loss_count=" + std::to_string(attempt.focusLossCount);
  line += " focus_editor_unmounted=" + fieldText(flagText(attempt.focusEditorUnmounted));
  line += " focus_window_not_key=" + fieldText(flagText(attempt.focusWindowNotKey));
  line +=
      " focus_first_responder_changed=" + fieldText(flagText(attempt.focusFirstResponderChanged));
  line += " focus_recovered=" + fieldText(flagText(attempt.focusRecovered));
  line += " focus_ready_at_end=" + fieldText(flagText(attempt.focusReadyAtEnd));
  line += " focus_ready_at_deadline=" + fieldText(flagText(attempt.focusReadyAtDeadline));
  line += " focus_total_loss_ms=" + std::to_string(attempt.totalFocusLossMilliseconds);
}

// The terminal line's fields of the voice tool's own settings, which only the user can confirm,
// and the checks that come next.
void appendExternalToolFields(std::string& line, const FirstUseVoiceAttemptDiagnostic& attempt) {
  using voice_test::flagText;
  line += " external_voice_key_observable=false external_voice_key_user_confirmed=" +
          fieldText(flagText(attempt.externalToolVoiceKeyUserConfirmed));
  line += " external_expected_voice_key=" + attempt.externalToolExpectedVoiceKey;
  line += " external_global_voice_observable=false external_global_voice_applicable=" +
          fieldText(flagText(attempt.externalToolGlobalVoiceApplicable));
  line += " external_global_voice_user_confirmed=" +
          fieldText(flagText(attempt.externalToolGlobalVoiceUserConfirmed));
  line += " external_microphone_observable=false external_microphone_user_confirmed=" +
          fieldText(flagText(attempt.externalToolMicrophoneUserConfirmed));
  line +=
      " external_next_checks=trigger_matches_binding,global_voice_enabled_if_required,"
      "microphone_matches_selected_device";
}

// The terminal line's durations of the attempt.
void appendTimingFields(std::string& line, const FirstUseVoiceAttemptDiagnostic& attempt) {
  using voice_test::flagText;
  using voice_test::millisecondsText;
  line += " first_sample_latency_ms=" + millisecondsText(attempt.firstSampleLatencyMilliseconds);
  line += " session_duration_ms=" + millisecondsText(attempt.sessionDurationMilliseconds);
  line +=
      " session_under_1s=" + fieldText(flagText(attempt.sessionDurationMilliseconds.has_value() &&
                                                *attempt.sessionDurationMilliseconds < 1000));
  line += " transcript_wait_ms=" + millisecondsText(attempt.transcriptWaitMilliseconds);
}

std::string terminalLine(const FirstUseVoiceAttemptDiagnostic& attempt) {
  using voice_test::flagText;
  std::string line =
      "ONBOARDING VOICE_ATTEMPT terminal attempt=" + std::to_string(attempt.attemptID);
  line += " result=" + fieldText(lumaro::toRaw(attempt.result));
  line += " observed_failure=" + fieldText(observedFailure(attempt.result));
  line += " probable_cause=" + attempt.probableCause();
  line += " probable_cause_confirmed=" + fieldText(flagText(attempt.probableCauseConfirmed()));
  line += " boundary=" + fieldText(diagnosticBoundary(attempt.result));
  appendAudioFields(line, attempt.audioDelivery);
  appendFocusFields(line, attempt);
  appendExternalToolFields(line, attempt);
  appendTimingFields(line, attempt);
  return line;
}

}  // namespace

void OnboardingVoiceTest::finishVoiceAttempt(FirstUseVoiceAttemptResult result) {
  // During the recording a verdict waits for the release; after a verdict nothing changes it.
  if (state_->voiceAttempt.phase != FirstUseVoiceAttemptPhase::awaitingTranscript) {
    return;
  }
  const lumaro::Uuid token = lumaro::platform::randomUuid(random_);
  state_.update(
      [&](OnboardingVoiceTestState& state) { state.voiceTranscriptDeadlineToken = token; });
  refreshVoiceAttemptObservableState(false);
  const lumaro::MonotonicTime now = mainQueue_.clock().uptime();
  const bool passed = result == FirstUseVoiceAttemptResult::passed;
  state_.update([&](OnboardingVoiceTestState& state) {
    FirstUseVoiceAttemptDiagnostic& attempt = state.voiceAttempt;
    if (state.voiceTranscriptWaitStartedAtUptime) {
      attempt.transcriptWaitMilliseconds =
          voice_test::millisecondsBetween(*state.voiceTranscriptWaitStartedAtUptime, now);
    }
    attempt.result = result;
    attempt.phase = passed ? FirstUseVoiceAttemptPhase::passed : FirstUseVoiceAttemptPhase::failed;
  });
  const std::optional<FirstUseFailureReason> reason = kestrune::failureReason(result);
  onboarding_.recordFirstUseEvent(passed ? FirstUseEventKind::passed : FirstUseEventKind::blocked,
                                  OnboardingStep::voiceTest, reason, state_->voiceAttempt.attemptID,
                                  result, mainQueue_.clock().now());
  port_.failureRecorded(reason);
  recordPublicVoiceAttemptEvent(state_->voiceAttempt);
  lumaro::writeLog(terminalLine(state_->voiceAttempt));
}

void OnboardingVoiceTest::recordPublicVoiceAttemptEvent(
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
  if (const auto event =
          coordinatorDiagnosticEvent(std::move(request), voiceAudio_.selectedAudioDeviceUID.get(),
                                     onboarding_.onboardingVoiceTool.get(), random_)) {
    events_.record(*event);
  }
}

}  // namespace kestrune
