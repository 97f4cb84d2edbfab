// Help for a button check that does not progress: the secure-input warning with its Recheck, the
// Chromecast remote's deferral of its button check.

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

// How long the connected remote may show no button under secure keyboard entry before the
// warning explains it, and when Recheck looks at the outcome.
constexpr lumaro::Duration kSecureInputWarningDelay = lumaro::fromMilliseconds(3000);
constexpr lumaro::Duration kSecureInputRecheckDelay = lumaro::fromMilliseconds(250);
constexpr std::int64_t kButtonsToTry = 3;

}  // namespace

const std::set<RemoteButton>& OnboardingController::stepButtons() const {
  return dependencies_.settings.onboardingStep.get() == OnboardingStep::controls
             ? state_.testedControlButtons
             : state_.observedRemoteButtons;
}

bool OnboardingController::shouldShowSecureInputWarning() const {
  const AppSettings& settings = dependencies_.settings;
  const OnboardingStep step = settings.onboardingStep.get();
  if ((step != OnboardingStep::remote && step != OnboardingStep::controls) ||
      !isPhysicalRemote(settings.onboardingControlSource.get()) || !stepButtons().empty() ||
      !state_.secureInputActive.value_or(false) || !selectedControlConnected() ||
      !state_.secureInputWaitStartedAtUptime) {
    return false;
  }
  const lumaro::MonotonicTime now = dependencies_.mainQueue.clock().uptime();
  return now - *state_.secureInputWaitStartedAtUptime >= kSecureInputWarningDelay;
}

void OnboardingController::recheckSecureInput() {
  lumaro::writeLog("ONBOARDING SECURE_INPUT phase=recovery_requested");
  const lumaro::MonotonicTime now = dependencies_.mainQueue.clock().uptime();
  update([now](OnboardingControllerState& state) { state.secureInputWaitStartedAtUptime = now; });
  switch (dependencies_.settings.onboardingControlSource.get()) {
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::siriRemote:
      dependencies_.coordinator.applyHIDSettings(true, true);
      break;
    case OnboardingControlSource::chromecastRemote:
      prepareSelectedControlConnection();
      break;
    case OnboardingControlSource::unselected:
    case OnboardingControlSource::appleCompanion:
    case OnboardingControlSource::webRemote:
      break;
  }
  // Leaving the page does not cancel the outcome; only the controller's end does.
  scope_.postAfter(kSecureInputRecheckDelay, [this] {
    refreshSecureInputState();
    const char* result = !stepButtons().empty()           ? "button_received"
                         : shouldShowSecureInputWarning() ? "retry_required"
                                                          : "unknown";
    lumaro::writeLog(std::string("ONBOARDING SECURE_INPUT phase=recovery_completed result=") +
                     result);
  });
}

std::optional<OnboardingStep> OnboardingController::deferredChromecastButtonCheckDestination()
    const {
  const AppSettings& settings = dependencies_.settings;
  if (settings.onboardingControlSource.get() != OnboardingControlSource::chromecastRemote) {
    return std::nullopt;
  }
  const OnboardingCapabilities facts = capabilities();
  if (!facts.bluetoothGranted || !facts.inputMonitoringGranted || !facts.accessibilityGranted ||
      !facts.remoteConnected) {
    return std::nullopt;
  }
  const OnboardingStep step = settings.onboardingStep.get();
  if (step == OnboardingStep::remote && !facts.remoteButtonObserved) {
    return OnboardingStep::audio;
  }
  const std::optional<VoiceToolUserBinding>& verified = settings.verifiedVoiceToolBinding.get();
  if (step == OnboardingStep::controls && verified &&
      verified->tool == settings.onboardingVoiceTool.get() &&
      verified->validationState == VoiceToolBindingValidationState::verified &&
      facts.testedRemoteButtonCount < kButtonsToTry) {
    return OnboardingStep::complete;
  }
  return std::nullopt;
}

void OnboardingController::deferChromecastButtonCheck(OnboardingStep destination) {
  if (deferredChromecastButtonCheckDestination() != destination) {
    return;
  }
  AppSettings& settings = dependencies_.settings;
  lumaro::writeLog(std::string("ONBOARDING CHROMECAST controls=deferred step=") +
                   std::string(lumaro::toRaw(settings.onboardingStep.get())));
  settings.setOnboardingStep(destination);
}

}  // namespace kestrune
