// Help for a button check that does not progress: the secure-input watch and its warning with
// the Recheck, the Chromecast remote's deferral of its button check.

#include "Kestrune/onboarding_controller/button_check_help/OnboardingButtonCheckHelp.h"

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/button_check_help/OnboardingButtonCheckHelpPort.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlSources.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

namespace {

// How long the connected remote may show no button under secure keyboard entry before the
// warning explains it, and when Recheck looks at the outcome.
constexpr lumaro::Duration kSecureInputWarningDelay = lumaro::fromMilliseconds(3000);
constexpr lumaro::Duration kSecureInputRecheckDelay = lumaro::fromMilliseconds(250);
constexpr std::int64_t kButtonsToTry = 3;

}  // namespace

OnboardingButtonCheckHelp::OnboardingButtonCheckHelp(Services services, Writes writes,
                                                     OnboardingButtonCheckHelpPort& port)
    : mainQueue_(services.mainQueue),
      settings_(services.settings),
      coordinator_(services.coordinator),
      inputSession_(services.inputSession),
      scope_(services.scope),
      port_(port),
      state_(writes.state) {}

void OnboardingButtonCheckHelp::refreshSecureInputState() {
  const OnboardingStep step = settings_.onboardingStep.get();
  if ((step != OnboardingStep::remote && step != OnboardingStep::controls) ||
      !isPhysicalRemote(settings_.onboardingControlSource.get())) {
    clearSecureInputWatch();
    return;
  }
  const bool active = inputSession_.isSecureEventInputEnabled();
  if (state_->lastLoggedSecureInputState != active) {
    lumaro::writeLog(std::string("ONBOARDING SECURE_INPUT phase=state_changed active=") +
                     (active ? "true" : "false"));
  }
  // The controls step counts its own buttons, the remote step those it has seen.
  const bool buttonSeen = !port_.stepButtons().empty();
  const bool waiting = port_.selectedControlConnected() && !buttonSeen;
  const lumaro::MonotonicTime now = mainQueue_.clock().uptime();
  state_.update([&](OnboardingSecureInputState& state) {
    state.secureInputActive = active;
    state.lastLoggedSecureInputState = active;
    if (!waiting) {
      state.secureInputWaitStartedAtUptime.reset();
    } else if (!state.secureInputWaitStartedAtUptime) {
      state.secureInputWaitStartedAtUptime = now;
    }
  });
}

void OnboardingButtonCheckHelp::arrange(const OnboardingSecureInputState& arranged) {
  state_.update([&](OnboardingSecureInputState& state) { state = arranged; });
}

void OnboardingButtonCheckHelp::clearSecureInputWatch() {
  state_.update([](OnboardingSecureInputState& state) {
    state.secureInputActive.reset();
    state.secureInputWaitStartedAtUptime.reset();
    state.lastLoggedSecureInputState.reset();
  });
}

void OnboardingButtonCheckHelp::forgetSecureInputWait() {
  state_.update(
      [](OnboardingSecureInputState& state) { state.secureInputWaitStartedAtUptime.reset(); });
}

bool OnboardingButtonCheckHelp::shouldShowSecureInputWarning() const {
  const OnboardingStep step = settings_.onboardingStep.get();
  if ((step != OnboardingStep::remote && step != OnboardingStep::controls) ||
      !isPhysicalRemote(settings_.onboardingControlSource.get()) || !port_.stepButtons().empty() ||
      !state_->secureInputActive.value_or(false) || !port_.selectedControlConnected() ||
      !state_->secureInputWaitStartedAtUptime) {
    return false;
  }
  const lumaro::MonotonicTime now = mainQueue_.clock().uptime();
  return now - *state_->secureInputWaitStartedAtUptime >= kSecureInputWarningDelay;
}

void OnboardingButtonCheckHelp::recheckSecureInput() {
  lumaro::writeLog("ONBOARDING SECURE_INPUT phase=recovery_requested");
  const lumaro::MonotonicTime now = mainQueue_.clock().uptime();
  state_.update(
      [now](OnboardingSecureInputState& state) { state.secureInputWaitStartedAtUptime = now; });
  switch (settings_.onboardingControlSource.get()) {
    case OnboardingControlSource::xiaomiRemote:
    case OnboardingControlSource::siriRemote:
      coordinator_.applyHIDSettings(true, true);
      break;
    case OnboardingControlSource::chromecastRemote:
      port_.prepareSelectedControlConnection();
      break;
    case OnboardingControlSource::unselected:
    case OnboardingControlSource::appleCompanion:
    case OnboardingControlSource::webRemote:
      break;
  }
  // Leaving the page does not cancel the outcome; only the controller's end does.
  scope_.postAfter(kSecureInputRecheckDelay, [this] {
    refreshSecureInputState();
    const char* result = !port_.stepButtons().empty()     ? "button_received"
                         : shouldShowSecureInputWarning() ? "retry_required"
                                                          : "unknown";
    lumaro::writeLog(std::string("ONBOARDING SECURE_INPUT phase=recovery_completed result=") +
                     result);
  });
}

std::optional<OnboardingStep> OnboardingButtonCheckHelp::deferredChromecastButtonCheckDestination()
    const {
  if (settings_.onboardingControlSource.get() != OnboardingControlSource::chromecastRemote) {
    return std::nullopt;
  }
  const OnboardingCapabilities facts = port_.capabilities();
  if (!facts.bluetoothGranted || !facts.inputMonitoringGranted || !facts.accessibilityGranted ||
      !facts.remoteConnected) {
    return std::nullopt;
  }
  const OnboardingStep step = settings_.onboardingStep.get();
  if (step == OnboardingStep::remote && !facts.remoteButtonObserved) {
    return OnboardingStep::audio;
  }
  const std::optional<VoiceToolUserBinding>& verified = settings_.verifiedVoiceToolBinding.get();
  if (step == OnboardingStep::controls && verified &&
      verified->tool == settings_.onboardingVoiceTool.get() &&
      verified->validationState == VoiceToolBindingValidationState::verified &&
      facts.testedRemoteButtonCount < kButtonsToTry) {
    return OnboardingStep::complete;
  }
  return std::nullopt;
}

void OnboardingButtonCheckHelp::deferChromecastButtonCheck(OnboardingStep destination) {
  if (deferredChromecastButtonCheckDestination() != destination) {
    return;
  }
  lumaro::writeLog(std::string("ONBOARDING CHROMECAST controls=deferred step=") +
                   std::string(lumaro::toRaw(settings_.onboardingStep.get())));
  settings_.setOnboardingStep(destination);
}

}  // namespace kestrune
