// The record of a voice-test attempt and the judgements drawn from it: what each result stands
// for, observes and blames, and on which side of the voice-input tool the failure lies.

#include "Kestrune/onboarding/FirstUseVoiceAttempt.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {

TEST(FirstUseVoiceAttemptDiagnostic, StartsAsTheIdleRecordOfTheVoiceTest) {
  const FirstUseVoiceAttemptDiagnostic idle;
  EXPECT_EQ(idle.attemptID, 0);
  EXPECT_EQ(idle.phase, FirstUseVoiceAttemptPhase::idle);
  EXPECT_EQ(idle.triggerPath, "none");
  EXPECT_FALSE(idle.triggerReady || idle.editorMounted || idle.windowKeyAtStart ||
               idle.firstResponderAtStart || idle.firstResponderAtEnd || idle.focusLost ||
               idle.focusEditorUnmounted || idle.focusWindowNotKey ||
               idle.focusFirstResponderChanged || idle.focusRecovered || idle.focusReadyAtEnd);
  EXPECT_EQ(idle.focusLossCount, 0);
  EXPECT_EQ(idle.totalFocusLossMilliseconds, 0);
  EXPECT_FALSE(idle.focusReadyAtDeadline || idle.firstFocusLossLatencyMilliseconds ||
               idle.firstSampleLatencyMilliseconds || idle.sessionDurationMilliseconds ||
               idle.transcriptWaitMilliseconds);
  EXPECT_FALSE(idle.externalToolVoiceKeyUserConfirmed);
  EXPECT_EQ(idle.externalToolExpectedVoiceKey, "fn_hold");
  EXPECT_FALSE(idle.externalToolGlobalVoiceApplicable);
  EXPECT_TRUE(idle.externalToolGlobalVoiceUserConfirmed);
  EXPECT_FALSE(idle.externalToolMicrophoneUserConfirmed);
  EXPECT_EQ(idle.audioDelivery, VoiceAudioDeliveryDiagnostic());
  EXPECT_EQ(idle.result, FirstUseVoiceAttemptResult::none);
}

// What each result stands for, as a failure reason, an observed failure, a boundary and a
// probable cause, for an attempt whose user confirmed everything about the tool.
TEST(FirstUseVoiceAttemptDiagnostic, JudgementsOfEachResult) {
  struct Case {
    FirstUseVoiceAttemptResult result;
    std::optional<FirstUseFailureReason> reason;
    const char* observed;
    const char* boundary;
    const char* cause;
  };
  const Case cases[] = {
      {FirstUseVoiceAttemptResult::none, std::nullopt, "none", "lumaro_observable_state", "none"},
      {FirstUseVoiceAttemptResult::passed, std::nullopt, "none", "lumaro_observable_state",
       "passed"},
      {FirstUseVoiceAttemptResult::inputTargetNotReady,
       FirstUseFailureReason::voiceInputTargetNotReady, "input_target_not_ready",
       "lumaro_observable_state", "input_target_not_ready"},
      {FirstUseVoiceAttemptResult::inputTargetFocusLost,
       FirstUseFailureReason::voiceInputTargetFocusLost, "input_target_not_ready_at_deadline",
       "lumaro_observable_state", "input_target_focus_lost"},
      {FirstUseVoiceAttemptResult::audioDeliveryFailed,
       FirstUseFailureReason::voiceAudioDeliveryFailed, "audio_not_delivered_to_selected_device",
       "lumaro_observable_state", "audio_unavailable"},
      {FirstUseVoiceAttemptResult::noSamples, FirstUseFailureReason::voiceNoSamples,
       "audio_samples_not_received", "lumaro_observable_state", "no_samples"},
      {FirstUseVoiceAttemptResult::manualInput, FirstUseFailureReason::voiceManualInput,
       "manual_input_observed", "lumaro_observable_state", "manual_input"},
      {FirstUseVoiceAttemptResult::externalToolNoCommit,
       FirstUseFailureReason::voiceExternalToolNoCommit, "transcript_commit_not_observed",
       "external_tool_internal_state_unavailable", "external_tool_no_commit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.result));
    FirstUseVoiceAttemptDiagnostic attempt;
    attempt.externalToolVoiceKeyUserConfirmed = true;
    attempt.externalToolGlobalVoiceApplicable = true;
    attempt.externalToolGlobalVoiceUserConfirmed = true;
    attempt.externalToolMicrophoneUserConfirmed = true;
    attempt.result = c.result;
    EXPECT_EQ(failureReason(c.result), c.reason);
    EXPECT_EQ(observedFailure(c.result), c.observed);
    EXPECT_EQ(diagnosticBoundary(c.result), c.boundary);
    EXPECT_EQ(attempt.probableCause(), c.cause);
    EXPECT_EQ(attempt.probableCauseConfirmed(),
              c.result != FirstUseVoiceAttemptResult::externalToolNoCommit);
  }
}

TEST(FirstUseVoiceAttemptDiagnostic, AnAudioFailureIsBlamedOnTheDeliveryVerdict) {
  FirstUseVoiceAttemptDiagnostic attempt;
  attempt.result = FirstUseVoiceAttemptResult::audioDeliveryFailed;
  attempt.audioDelivery.generation = 4;
  attempt.audioDelivery.receivedSamples = 640;
  attempt.audioDelivery.outputAtStart.selectedDeviceKind =
      VirtualAudioDeviceDiagnosticKind::blackHole2ch;
  attempt.audioDelivery.outputAtStart.engineRunning = true;
  attempt.audioDelivery.outputAtStart.playerPlaying = true;
  EXPECT_EQ(attempt.probableCause(), "audio_route_mismatch");
  EXPECT_TRUE(attempt.probableCauseConfirmed());
}

// A tool that committed nothing is blamed on the first confirmation the user has not given:
// the voice key, then the global voice switch where the tool has one, then the microphone.
TEST(FirstUseVoiceAttemptDiagnostic, AToolThatCommittedNothingIsBlamedOnAMissingConfirmation) {
  struct Case {
    bool voiceKey;
    bool globalApplicable;
    bool global;
    bool microphone;
    const char* cause;
  };
  const Case cases[] = {
      {false, true, false, false, "external_tool_voice_key_not_confirmed"},
      {true, true, false, false, "external_tool_global_voice_not_confirmed"},
      {true, false, false, false, "external_tool_microphone_not_confirmed"},
      {true, true, true, false, "external_tool_microphone_not_confirmed"},
      {true, false, false, true, "external_tool_no_commit"},
      {true, true, true, true, "external_tool_no_commit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    FirstUseVoiceAttemptDiagnostic attempt;
    attempt.result = FirstUseVoiceAttemptResult::externalToolNoCommit;
    attempt.externalToolVoiceKeyUserConfirmed = c.voiceKey;
    attempt.externalToolGlobalVoiceApplicable = c.globalApplicable;
    attempt.externalToolGlobalVoiceUserConfirmed = c.global;
    attempt.externalToolMicrophoneUserConfirmed = c.microphone;
    EXPECT_EQ(attempt.probableCause(), c.cause);
    EXPECT_FALSE(attempt.probableCauseConfirmed());
  }
}

}  // namespace
}  // namespace kestrune
