// The Continue gate of each step, Continue and Back, and the failure reason of the current step
// with where its recovery card stands.

#include "Kestrune/onboarding_controller/navigation/OnboardingNavigation.h"

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding_controller/OnboardingControllerState.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/navigation/OnboardingNavigationPort.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

bool hasValidControlSelection(const OnboardingSettingsStore& settings) {
  return OnboardingFlowPolicy::isControlSelectionValid(settings.onboardingRemoteAvailability.get(),
                                                       settings.onboardingControlMethod.get());
}

}  // namespace

OnboardingNavigation::OnboardingNavigation(Services services, OnboardingNavigationPort& port)
    : mainQueue_(services.mainQueue),
      onboarding_(services.onboarding),
      preferences_(services.preferences),
      voiceAudio_(services.voiceAudio),
      coordinator_(services.coordinator),
      state_(services.state),
      completeRuntimeReadyOverride_(services.completeRuntimeReadyOverride),
      siriRemoteComponentInstalledOverride_(services.siriRemoteComponentInstalledOverride),
      port_(port) {}

OnboardingCapabilities OnboardingNavigation::capabilities() const {
  return OnboardingCapabilities{
      .systemFunctionKeyAvailable = port_.systemFunctionKeyAvailable(),
      .bluetoothGranted =
          state_.bluetoothAuthorization == lumaro::platform::BluetoothAuthorization::allowedAlways,
      .inputMonitoringGranted = state_.inputMonitoringGranted,
      .accessibilityGranted = state_.accessibilityGranted,
      .remoteConnected = port_.selectedControlConnected(),
      .remoteButtonObserved = !state_.observedRemoteButtons.empty(),
      .audioReady = coordinator_.isAudioOutputReady().get(),
      .audioOutputSelected = port_.audioOutputSelected(),
      .voiceSessionStarted = state_.voiceSessionStarted,
      .voiceSamplesReceived = state_.voiceSamplesReceived,
      .voiceSessionEnded = state_.voiceSessionEnded,
      .transcriptionAppeared =
          !lumaro::platform::text::trimmingWhitespaceAndNewlines(state_.transcript).empty(),
      .manualTranscriptInputObserved = state_.manualTranscriptInputObserved,
      .testedRemoteButtonCount = static_cast<std::int64_t>(state_.testedControlButtons.size()),
  };
}

bool OnboardingNavigation::canContinue() const {
  const OnboardingStep step = onboarding_.onboardingStep.get();
  if (step == OnboardingStep::complete && completeRuntimeReadyOverride_) {
    return *completeRuntimeReadyOverride_;
  }
  const OnboardingControlMethod method = onboarding_.onboardingControlMethod.get();
  const OnboardingControlSource source = onboarding_.onboardingControlSource.get();
  switch (step) {
    case OnboardingStep::welcome:
      return true;
    case OnboardingStep::remoteAvailability:
      return source == OnboardingControlSource::xiaomiRemote ||
             source == OnboardingControlSource::chromecastRemote;
    case OnboardingStep::controlMethod:
      return onboarding_.onboardingRemoteAvailability.get() ==
                 OnboardingRemoteAvailability::noRemote &&
             (method == OnboardingControlMethod::iPhoneApp ||
              method == OnboardingControlMethod::webRemote);
    case OnboardingStep::permissions: {
      const OnboardingCapabilities facts = capabilities();
      return hasValidControlSelection(onboarding_) &&
             (method != OnboardingControlMethod::iPhoneApp || state_.didConfirmPhoneAppInstalled) &&
             facts.bluetoothGranted && facts.inputMonitoringGranted && facts.accessibilityGranted;
    }
    case OnboardingStep::remote: {
      const OnboardingCapabilities facts = capabilities();
      return facts.remoteConnected && facts.remoteButtonObserved;
    }
    case OnboardingStep::audio:
      return port_.onboardingAudioReady();
    case OnboardingStep::voiceTool:
      return onboarding_.onboardingVoiceTool.get() != OnboardingVoiceTool::unselected &&
             port_.voiceToolSelectionIsValid() && port_.proposedPairingPlan().has_value() &&
             port_.inputMethodGuideStepsCompleted();
    case OnboardingStep::voiceTest: {
      const OnboardingCapabilities facts = capabilities();
      return facts.voiceSessionStarted && facts.voiceSamplesReceived && facts.voiceSessionEnded &&
             facts.transcriptionAppeared && !facts.manualTranscriptInputObserved &&
             port_.selectedVoiceToolRuntimeReady();
    }
    case OnboardingStep::controls:
      return state_.testedControlButtons.size() >= 3;
    case OnboardingStep::complete: {
      const OnboardingCapabilities facts = capabilities();
      return hasValidControlSelection(onboarding_) && facts.bluetoothGranted &&
             facts.inputMonitoringGranted && facts.accessibilityGranted && facts.remoteConnected &&
             port_.onboardingAudioReady();
    }
  }
  return false;
}

void OnboardingNavigation::continueFlow() {
  if (!canContinue()) {
    return;
  }
  const OnboardingStep step = onboarding_.onboardingStep.get();
  const lumaro::Date now = mainQueue_.clock().now();
  if (step == OnboardingStep::voiceTool) {
    port_.stageCurrentDocumentedPairingPlanIfPossible();
  }
  if (step == OnboardingStep::voiceTest) {
    onboarding_.verifyOnboardingVoiceBinding(now);
  } else {
    onboarding_.recordFirstUseEvent(FirstUseEventKind::passed, step, std::nullopt, std::nullopt,
                                    std::nullopt, now);
  }
  switch (step) {
    case OnboardingStep::remoteAvailability:
      onboarding_.setOnboardingStep(OnboardingStep::permissions);
      return;
    case OnboardingStep::permissions:
      if (onboarding_.onboardingControlMethod.get() == OnboardingControlMethod::physicalRemote) {
        preferences_.customMappingEnabled = true;
      }
      break;
    case OnboardingStep::complete:
      onboarding_.completeOnboarding();
      return;
    default:
      break;
  }
  if (const std::optional<OnboardingStep> following = next(step)) {
    onboarding_.setOnboardingStep(*following);
  }
}

void OnboardingNavigation::goBack(OnboardingStep target) {
  lumaro::writeLog(
      "ONBOARDING NAVIGATION from=" + std::string(lumaro::toRaw(onboarding_.onboardingStep.get())) +
      " to=" + std::string(lumaro::toRaw(target)) + " reason=user_back");
  if (onboarding_.stagedVoiceToolBinding.get()) {
    onboarding_.discardOnboardingVoiceTrial();
    coordinator_.applyHIDSettings(true, true);
  }
  onboarding_.setOnboardingStep(target);
}

FirstUseDiagnosticContext OnboardingNavigation::diagnosticContext() const {
  FirstUseDiagnosticContext context{
      .step = onboarding_.onboardingStep.get(),
      .remoteAvailability = onboarding_.onboardingRemoteAvailability.get(),
      .controlMethod = onboarding_.onboardingControlMethod.get(),
      .controlSource = onboarding_.onboardingControlSource.get(),
      .capabilities = capabilities(),
      .hasSelectedAudioUID = !voiceAudio_.selectedAudioDeviceUID.get().empty(),
      .voiceAttempt = std::nullopt,
      .remoteInput = state_.remoteInputDiagnostic,
      .voiceComponentMissing = false,
      .voiceAuthorizationRequired = false,
  };
  if (context.step == OnboardingStep::voiceTest) {
    context.voiceAttempt = state_.voiceAttempt;
  }
  if (context.controlSource == OnboardingControlSource::siriRemote) {
    const bool componentInstalled = siriRemoteComponentInstalledOverride_.value_or(
        coordinator_.screenshotSiriComponentInstalled().value_or(true));
    context.voiceComponentMissing = !componentInstalled;
    context.voiceAuthorizationRequired =
        componentInstalled && preferences_.siriRemoteNeedsUserAction.get();
  }
  return context;
}

std::optional<FirstUseFailureReason> OnboardingNavigation::failureReason() const {
  if (onboarding_.onboardingStep.get() == OnboardingStep::complete &&
      completeRuntimeReadyOverride_ == true) {
    return std::nullopt;
  }
  return diagnosticContext().failureReason();
}

bool OnboardingNavigation::shouldShowStandaloneRecoveryCard(FirstUseFailureReason reason) const {
  const OnboardingStep step = onboarding_.onboardingStep.get();
  if (step == OnboardingStep::voiceTest) {
    // The voice-test page shows these itself.
    const std::optional<FirstUseFailureReason> current = failureReason();
    const bool shownByPage =
        current == reason && (reason == FirstUseFailureReason::voiceComponentMissing ||
                              reason == FirstUseFailureReason::voiceAuthorizationRequired ||
                              reason == FirstUseFailureReason::voiceNoSamples ||
                              reason == FirstUseFailureReason::voiceAudioDeliveryFailed);
    return !shownByPage;
  }
  if (step != OnboardingStep::remote ||
      onboarding_.onboardingControlMethod.get() != OnboardingControlMethod::physicalRemote) {
    return true;
  }
  // The physical remote's page shows a missing remote itself.
  return reason != FirstUseFailureReason::remoteNotFound;
}

}  // namespace kestrune
