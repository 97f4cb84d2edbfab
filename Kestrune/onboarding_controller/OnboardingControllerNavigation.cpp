// The Continue gate of each step, Continue and Back, and the failure reason of the current step
// with where its recovery card stands.

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

bool hasValidControlSelection(const AppSettings& settings) {
  return OnboardingFlowPolicy::isControlSelectionValid(settings.onboardingRemoteAvailability.get(),
                                                       settings.onboardingControlMethod.get());
}

}  // namespace

OnboardingCapabilities OnboardingController::capabilities() const {
  const OnboardingCoordinator& coordinator = dependencies_.coordinator;
  return OnboardingCapabilities{
      .systemFunctionKeyAvailable = options_.systemFunctionKeyAvailableOverride.value_or(
          state_.systemFunctionKeyUsage == OnboardingSystemFunctionKeyUsage::available),
      .bluetoothGranted =
          state_.bluetoothAuthorization == lumaro::platform::BluetoothAuthorization::allowedAlways,
      .inputMonitoringGranted = state_.inputMonitoringGranted,
      .accessibilityGranted = state_.accessibilityGranted,
      .remoteConnected = selectedControlConnected(),
      .remoteButtonObserved = !state_.observedRemoteButtons.empty(),
      .audioReady = coordinator.isAudioOutputReady().get(),
      .audioOutputSelected = audioOutputSelected(),
      .voiceSessionStarted = state_.voiceSessionStarted,
      .voiceSamplesReceived = state_.voiceSamplesReceived,
      .voiceSessionEnded = state_.voiceSessionEnded,
      .transcriptionAppeared =
          !lumaro::platform::text::trimmingWhitespaceAndNewlines(state_.transcript).empty(),
      .manualTranscriptInputObserved = state_.manualTranscriptInputObserved,
      .testedRemoteButtonCount = static_cast<std::int64_t>(state_.testedControlButtons.size()),
  };
}

bool OnboardingController::selectedControlConnected() const {
  const AppSettings& settings = dependencies_.settings;
  if (dependencies_.coordinator.isOnboardingControlSourceConnected(
          settings.onboardingControlSource.get())) {
    return true;
  }
  return settings.onboardingControlMethod.get() == OnboardingControlMethod::physicalRemote &&
         settings.onboardingStep.get() == OnboardingStep::remote &&
         !state_.observedRemoteButtons.empty();
}

bool OnboardingController::audioOutputSelected() const {
  const std::string& uid = dependencies_.settings.selectedAudioDeviceUID.get();
  if (uid.empty()) {
    return false;
  }
  for (const AudioDeviceInfo& device : supportedAudioDevices()) {
    if (device.uid == uid) {
      return true;
    }
  }
  return false;
}

bool OnboardingController::onboardingAudioReady() const {
  // The output may stay idle until a voice session needs it, or it must play now.
  const AppSettings& settings = dependencies_.settings;
  return audioOutputSelected() &&
         (OnboardingAudioReadinessPolicy::usesOnDemandAudioOutput(
              settings.onboardingControlMethod.get(), settings.onboardingControlSource.get()) ||
          dependencies_.coordinator.isAudioOutputReady().get());
}

std::vector<AudioDeviceInfo> OnboardingController::supportedAudioDevices() const {
  return OnboardingAudioSelectionPolicy::supportedDevices(
      dependencies_.coordinator.audioDevices().get());
}

bool OnboardingController::selectedVoiceToolRuntimeReady() const {
  const OnboardingVoiceTool tool = dependencies_.settings.onboardingVoiceTool.get();
  const VoiceToolIntegrationKind kind = VoiceToolAdapterProfile::profile(tool).integrationKind;
  if (kind != VoiceToolIntegrationKind::applicationBundle &&
      kind != VoiceToolIntegrationKind::publicURLScheme) {
    return true;
  }
  const auto entry = state_.voiceToolRuntimeState.find(tool);
  return entry != state_.voiceToolRuntimeState.end() &&
         entry->second == OnboardingVoiceToolRuntimeState::running;
}

bool OnboardingController::canContinue() const {
  const AppSettings& settings = dependencies_.settings;
  const OnboardingStep step = settings.onboardingStep.get();
  if (step == OnboardingStep::complete && options_.completeRuntimeReadyOverride) {
    return *options_.completeRuntimeReadyOverride;
  }
  const OnboardingControlMethod method = settings.onboardingControlMethod.get();
  const OnboardingControlSource source = settings.onboardingControlSource.get();
  switch (step) {
    case OnboardingStep::welcome:
      return true;
    case OnboardingStep::remoteAvailability:
      return source == OnboardingControlSource::xiaomiRemote ||
             source == OnboardingControlSource::chromecastRemote;
    case OnboardingStep::controlMethod:
      return settings.onboardingRemoteAvailability.get() ==
                 OnboardingRemoteAvailability::noRemote &&
             (method == OnboardingControlMethod::iPhoneApp ||
              method == OnboardingControlMethod::webRemote);
    case OnboardingStep::permissions: {
      const OnboardingCapabilities facts = capabilities();
      return hasValidControlSelection(settings) &&
             (method != OnboardingControlMethod::iPhoneApp || state_.didConfirmPhoneAppInstalled) &&
             facts.bluetoothGranted && facts.inputMonitoringGranted && facts.accessibilityGranted;
    }
    case OnboardingStep::remote: {
      const OnboardingCapabilities facts = capabilities();
      return facts.remoteConnected && facts.remoteButtonObserved;
    }
    case OnboardingStep::audio:
      return onboardingAudioReady();
    case OnboardingStep::voiceTool:
      return settings.onboardingVoiceTool.get() != OnboardingVoiceTool::unselected &&
             voiceToolSelectionIsValid() && proposedPairingPlan().has_value() &&
             inputMethodGuideStepsCompleted();
    case OnboardingStep::voiceTest: {
      const OnboardingCapabilities facts = capabilities();
      return facts.voiceSessionStarted && facts.voiceSamplesReceived && facts.voiceSessionEnded &&
             facts.transcriptionAppeared && !facts.manualTranscriptInputObserved &&
             selectedVoiceToolRuntimeReady();
    }
    case OnboardingStep::controls:
      return state_.testedControlButtons.size() >= 3;
    case OnboardingStep::complete: {
      const OnboardingCapabilities facts = capabilities();
      return hasValidControlSelection(settings) && facts.bluetoothGranted &&
             facts.inputMonitoringGranted && facts.accessibilityGranted && facts.remoteConnected &&
             onboardingAudioReady();
    }
  }
  return false;
}

void OnboardingController::continueFlow() {
  if (!canContinue()) {
    return;
  }
  AppSettings& settings = dependencies_.settings;
  const OnboardingStep step = settings.onboardingStep.get();
  const lumaro::Date now = dependencies_.mainQueue.clock().now();
  if (step == OnboardingStep::voiceTool) {
    stageCurrentDocumentedPairingPlanIfPossible();
  }
  if (step == OnboardingStep::voiceTest) {
    settings.verifyOnboardingVoiceBinding(now);
  } else {
    settings.recordFirstUseEvent(FirstUseEventKind::passed, step, std::nullopt, std::nullopt,
                                 std::nullopt, now);
  }
  switch (step) {
    case OnboardingStep::remoteAvailability:
      settings.setOnboardingStep(OnboardingStep::permissions);
      return;
    case OnboardingStep::permissions:
      if (settings.onboardingControlMethod.get() == OnboardingControlMethod::physicalRemote) {
        settings.customMappingEnabled = true;
      }
      break;
    case OnboardingStep::complete:
      settings.completeOnboarding();
      return;
    default:
      break;
  }
  if (const std::optional<OnboardingStep> following = next(step)) {
    settings.setOnboardingStep(*following);
  }
}

void OnboardingController::goBack(OnboardingStep target) {
  AppSettings& settings = dependencies_.settings;
  lumaro::writeLog(
      "ONBOARDING NAVIGATION from=" + std::string(lumaro::toRaw(settings.onboardingStep.get())) +
      " to=" + std::string(lumaro::toRaw(target)) + " reason=user_back");
  if (settings.stagedVoiceToolBinding.get()) {
    settings.discardOnboardingVoiceTrial();
    dependencies_.coordinator.applyHIDSettings(true, true);
  }
  settings.setOnboardingStep(target);
}

FirstUseDiagnosticContext OnboardingController::diagnosticContext() const {
  const AppSettings& settings = dependencies_.settings;
  FirstUseDiagnosticContext context{
      .step = settings.onboardingStep.get(),
      .remoteAvailability = settings.onboardingRemoteAvailability.get(),
      .controlMethod = settings.onboardingControlMethod.get(),
      .controlSource = settings.onboardingControlSource.get(),
      .capabilities = capabilities(),
      .hasSelectedAudioUID = !settings.selectedAudioDeviceUID.get().empty(),
      .voiceAttempt = std::nullopt,
      .remoteInput = state_.remoteInputDiagnostic,
      .voiceComponentMissing = false,
      .voiceAuthorizationRequired = false,
  };
  if (context.step == OnboardingStep::voiceTest) {
    context.voiceAttempt = state_.voiceAttempt;
  }
  if (context.controlSource == OnboardingControlSource::siriRemote) {
    const bool componentInstalled = options_.siriRemoteComponentInstalledOverride.value_or(
        dependencies_.coordinator.screenshotSiriComponentInstalled().value_or(true));
    context.voiceComponentMissing = !componentInstalled;
    context.voiceAuthorizationRequired =
        componentInstalled && settings.siriRemoteNeedsUserAction.get();
  }
  return context;
}

std::optional<FirstUseFailureReason> OnboardingController::failureReason() const {
  if (dependencies_.settings.onboardingStep.get() == OnboardingStep::complete &&
      options_.completeRuntimeReadyOverride == true) {
    return std::nullopt;
  }
  return diagnosticContext().failureReason();
}

bool OnboardingController::shouldShowStandaloneRecoveryCard(FirstUseFailureReason reason) const {
  const AppSettings& settings = dependencies_.settings;
  const OnboardingStep step = settings.onboardingStep.get();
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
      settings.onboardingControlMethod.get() != OnboardingControlMethod::physicalRemote) {
    return true;
  }
  // The physical remote's page shows a missing remote itself.
  return reason != FirstUseFailureReason::remoteNotFound;
}

}  // namespace kestrune
