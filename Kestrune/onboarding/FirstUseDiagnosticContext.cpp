#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"

namespace kestrune {

namespace {

using Reason = FirstUseFailureReason;

std::optional<Reason> permissionsReason(const FirstUseDiagnosticContext& context) {
  const OnboardingCapabilities& facts = context.capabilities;
  // With no control method chosen yet, only accessibility is needed.
  const bool methodChosen = context.controlMethod != OnboardingControlMethod::unselected;
  if (methodChosen && !facts.bluetoothGranted) {
    return Reason::bluetoothPermissionDenied;
  }
  if (methodChosen && !facts.inputMonitoringGranted) {
    return Reason::inputMonitoringPermissionDenied;
  }
  if (!facts.accessibilityGranted) {
    return Reason::accessibilityPermissionDenied;
  }
  return std::nullopt;
}

std::optional<Reason> audioReason(const FirstUseDiagnosticContext& context, bool onDemandAudio) {
  if (!context.hasSelectedAudioUID) {
    return Reason::audioNoOutputDevice;
  }
  if (!context.capabilities.audioOutputSelected) {
    return Reason::audioSelectedDeviceMissing;
  }
  // An output configured on demand need not be ready beforehand.
  if (!onDemandAudio && !context.capabilities.audioReady) {
    return Reason::audioOutputNotReady;
  }
  return std::nullopt;
}

std::optional<Reason> voiceTestReason(const FirstUseDiagnosticContext& context) {
  if (context.voiceComponentMissing) {
    return Reason::voiceComponentMissing;
  }
  if (context.voiceAuthorizationRequired) {
    return Reason::voiceAuthorizationRequired;
  }
  if (context.voiceAttempt) {
    return context.voiceAttempt->phase == FirstUseVoiceAttemptPhase::failed
               ? failureReason(context.voiceAttempt->result)
               : std::nullopt;
  }
  const OnboardingCapabilities& facts = context.capabilities;
  if (!facts.voiceSessionStarted) {
    return Reason::voiceSessionNotStarted;
  }
  if (!facts.voiceSamplesReceived) {
    return Reason::voiceNoSamples;
  }
  if (!facts.voiceSessionEnded) {
    return Reason::voiceSessionNotEnded;
  }
  if (facts.manualTranscriptInputObserved) {
    return Reason::voiceManualInput;
  }
  if (facts.transcriptionAppeared) {
    return std::nullopt;
  }
  return Reason::voiceNoTranscript;
}

bool runtimeRegressed(const FirstUseDiagnosticContext& context, bool onDemandAudio) {
  const OnboardingCapabilities& facts = context.capabilities;
  const bool methodChosen = context.controlMethod != OnboardingControlMethod::unselected;
  return !OnboardingFlowPolicy::isControlSelectionValid(context.remoteAvailability,
                                                        context.controlMethod) ||
         (methodChosen && (!facts.bluetoothGranted || !facts.inputMonitoringGranted)) ||
         !facts.accessibilityGranted || !facts.remoteConnected || !facts.audioOutputSelected ||
         (!onDemandAudio && !facts.audioReady);
}

}  // namespace

std::optional<FirstUseFailureReason> FirstUseDiagnosticContext::failureReason() const {
  const bool onDemandAudio =
      OnboardingAudioReadinessPolicy::usesOnDemandAudioOutput(controlMethod, controlSource);
  switch (step) {
    case OnboardingStep::welcome:
    case OnboardingStep::voiceTool:
    case OnboardingStep::remoteAvailability:
    case OnboardingStep::controlMethod:
      return std::nullopt;
    case OnboardingStep::permissions:
      return permissionsReason(*this);
    case OnboardingStep::remote:
      if (!capabilities.remoteConnected) {
        return Reason::remoteNotFound;
      }
      if (!capabilities.remoteButtonObserved) {
        return Reason::remoteButtonNotReady;
      }
      return std::nullopt;
    case OnboardingStep::audio:
      return audioReason(*this, onDemandAudio);
    case OnboardingStep::voiceTest:
      return voiceTestReason(*this);
    case OnboardingStep::controls:
      if (capabilities.testedRemoteButtonCount >= 3) {
        return std::nullopt;
      }
      return Reason::controlsNotConfirmed;
    case OnboardingStep::complete:
      if (runtimeRegressed(*this, onDemandAudio)) {
        return Reason::completeRuntimeRegressed;
      }
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace kestrune
