#include "Kestrune/onboarding/FirstUseVoiceAttempt.h"

namespace kestrune {

std::string FirstUseVoiceAttemptDiagnostic::probableCause() const {
  using R = FirstUseVoiceAttemptResult;
  switch (result) {
    case R::none:
    case R::passed:
    case R::inputTargetNotReady:
    case R::inputTargetFocusLost:
    case R::noSamples:
    case R::manualInput:
      return std::string(lumaro::toRaw(result));
    case R::audioDeliveryFailed:
      return "audio_" + std::string(lumaro::toRaw(VoiceAudioDeliveryPolicy::result(audioDelivery)));
    case R::externalToolNoCommit:
      if (!externalToolVoiceKeyUserConfirmed) {
        return "external_tool_voice_key_not_confirmed";
      }
      if (externalToolGlobalVoiceApplicable && !externalToolGlobalVoiceUserConfirmed) {
        return "external_tool_global_voice_not_confirmed";
      }
      if (!externalToolMicrophoneUserConfirmed) {
        return "external_tool_microphone_not_confirmed";
      }
      return "external_tool_no_commit";
  }
  return std::string(lumaro::toRaw(result));
}

bool FirstUseVoiceAttemptDiagnostic::probableCauseConfirmed() const {
  return result != FirstUseVoiceAttemptResult::externalToolNoCommit;
}

std::optional<FirstUseFailureReason> failureReason(FirstUseVoiceAttemptResult result) {
  using R = FirstUseVoiceAttemptResult;
  using F = FirstUseFailureReason;
  switch (result) {
    case R::none:
    case R::passed:
      return std::nullopt;
    case R::inputTargetNotReady:
      return F::voiceInputTargetNotReady;
    case R::inputTargetFocusLost:
      return F::voiceInputTargetFocusLost;
    case R::audioDeliveryFailed:
      return F::voiceAudioDeliveryFailed;
    case R::noSamples:
      return F::voiceNoSamples;
    case R::manualInput:
      return F::voiceManualInput;
    case R::externalToolNoCommit:
      return F::voiceExternalToolNoCommit;
  }
  return std::nullopt;
}

std::string_view observedFailure(FirstUseVoiceAttemptResult result) {
  using R = FirstUseVoiceAttemptResult;
  switch (result) {
    case R::none:
    case R::passed:
      return "none";
    case R::inputTargetNotReady:
      return "input_target_not_ready";
    case R::inputTargetFocusLost:
      return "input_target_not_ready_at_deadline";
    case R::audioDeliveryFailed:
      return "audio_not_delivered_to_selected_device";
    case R::noSamples:
      return "audio_samples_not_received";
    case R::manualInput:
      return "manual_input_observed";
    case R::externalToolNoCommit:
      return "transcript_commit_not_observed";
  }
  return "none";
}

std::string_view diagnosticBoundary(FirstUseVoiceAttemptResult result) {
  return result == FirstUseVoiceAttemptResult::externalToolNoCommit
             ? "external_tool_internal_state_unavailable"
             : "lumaro_observable_state";
}

}  // namespace kestrune
