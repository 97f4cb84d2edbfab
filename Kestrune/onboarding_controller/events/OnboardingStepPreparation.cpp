// The work of entering a step: the refreshes it runs, what it starts and forgets, and its
// first-use event.

#include <algorithm>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/events/OnboardingEvents.h"
#include "Kestrune/onboarding_controller/events/OnboardingEventsPort.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"

namespace kestrune {

void OnboardingEvents::prepareForStep(OnboardingStep step) {
  ++stepPreparations_;
  port_.refreshPermissionStates();
  if (returnToRemoteChoiceWithoutSiriRemote()) {
    return;
  }
  prepareStepContent(step);
  onboarding_.recordFirstUseEvent(FirstUseEventKind::entered, step, std::nullopt, std::nullopt,
                                  std::nullopt, mainQueue_.clock().now());
  port_.stepEntered();
}

bool OnboardingEvents::returnToRemoteChoiceWithoutSiriRemote() {
  // A Siri Remote chosen while it is not offered (an older choice, or the component went away)
  // sends the user back to the choice of remote.
  const auto physical = port_.availablePhysicalControlSources();
  if (onboarding_.onboardingControlSource.get() != OnboardingControlSource::siriRemote ||
      std::ranges::find(physical, OnboardingControlSource::siriRemote) != physical.end()) {
    return false;
  }
  port_.selectControlSource(OnboardingControlSource::unselected);
  const std::uint64_t preparationsBefore = stepPreparations_;
  onboarding_.setOnboardingStep(OnboardingStep::remoteAvailability);
  // The step observer prepares the new step; when the step already was the choice of remote
  // nothing comes back, and the choice is prepared here (the source is unselected by now).
  if (stepPreparations_ == preparationsBefore &&
      onboarding_.onboardingStep.get() == OnboardingStep::remoteAvailability) {
    prepareForStep(OnboardingStep::remoteAvailability);
  }
  return true;
}

void OnboardingEvents::prepareStepContent(OnboardingStep step) {
  switch (step) {
    case OnboardingStep::welcome:
    case OnboardingStep::controlMethod:
    case OnboardingStep::permissions:
      port_.clearSecureInputWatch();
      return;
    case OnboardingStep::voiceTool:
      if (onboarding_.onboardingVoiceBindingPreference.get() !=
          OnboardingVoiceBindingPreference::documentedDefault) {
        onboarding_.setOnboardingVoiceBindingPreference(
            OnboardingVoiceBindingPreference::documentedDefault);
      }
      port_.refreshVoiceToolAvailability();
      port_.refreshSelectedInputMethodStatus();
      port_.refreshSystemFunctionKeyUsage();
      return;
    case OnboardingStep::remoteAvailability:
      if (onboarding_.onboardingControlSource.get() == OnboardingControlSource::siriRemote &&
          !onboarding_.onboardingAppleRemoteGeneration.get()) {
        const std::optional<RemoteDeviceProfile> profile = profiles_.selectedRemoteProfile();
        onboarding_.setOnboardingAppleRemoteGeneration(
            profile && profile->model == XiaomiRemoteModel::appleSiriRemoteA2540
                ? OnboardingAppleRemoteGeneration::generation6
                : OnboardingAppleRemoteGeneration::generation7);
      }
      port_.routeConnectedPhysicalRemoteIfNeeded();
      return;
    case OnboardingStep::remote:
      port_.beginRemoteStep();
      port_.prepareSelectedControlConnection();
      return;
    case OnboardingStep::audio:
      coordinator_.refreshAudioDevices();
      return;
    case OnboardingStep::voiceTest:
      port_.refreshSelectedVoiceToolRuntimeState();
      port_.ensureSelectedVoiceToolRunning();
      port_.resetVoiceTestForRetry();
      return;
    case OnboardingStep::controls:
      port_.beginControlsStep();
      return;
    case OnboardingStep::complete:
      port_.clearSecureInputWatch();
      port_.prepareSelectedControlConnection();
      coordinator_.refreshAudioDevices();
      return;
  }
}

}  // namespace kestrune
