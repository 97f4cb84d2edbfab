// The control sources the remote-availability page offers, choosing one of them, and choosing a
// control method without a physical remote.

#include <algorithm>

#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

bool isOfferedCompanion(OnboardingControlSource source) {
  return source == OnboardingControlSource::appleCompanion ||
         source == OnboardingControlSource::webRemote;
}

// Forgets what was seen of the remote and the secure-input watch: a new choice starts afresh.
void observeTheRemoteAfresh(OnboardingControllerState& state) {
  state.observedRemoteButtons.clear();
  state.remoteInputDiagnostic = FirstUseRemoteInputDiagnostic{};
  state.testedControlButtons.clear();
  state.secureInputActive.reset();
  state.secureInputWaitStartedAtUptime.reset();
  state.lastLoggedSecureInputState.reset();
}

}  // namespace

bool OnboardingController::isPhysicalRemote(OnboardingControlSource source) {
  return source == OnboardingControlSource::xiaomiRemote ||
         source == OnboardingControlSource::siriRemote ||
         source == OnboardingControlSource::chromecastRemote;
}

std::vector<OnboardingControlSource> OnboardingController::availablePhysicalControlSources() const {
  std::vector<OnboardingControlSource> sources;
  std::ranges::copy_if(options_.selectableControlSources, std::back_inserter(sources),
                       isPhysicalRemote);
  return sources;
}

std::vector<OnboardingControlSource> OnboardingController::availableAlternativeControlSources()
    const {
  std::vector<OnboardingControlSource> sources;
  std::ranges::copy_if(options_.selectableControlSources, std::back_inserter(sources),
                       isOfferedCompanion);
  return sources;
}

void OnboardingController::selectControlSource(OnboardingControlSource source) {
  AppSettings& settings = dependencies_.settings;
  if (source != OnboardingControlSource::siriRemote) {
    settings.onboardingAppleRemoteGeneration = std::nullopt;
  }
  settings.setOnboardingControlSource(source);
  const auto alternatives = availableAlternativeControlSources();
  const bool alternative = std::ranges::find(alternatives, source) != alternatives.end();
  // A source that drives exactly one voice gesture itself presets it.
  const std::set<VoiceGestureMode> gestures = supportedGestureModes(source);
  settings.setOnboardingPreferredGesture(gestures.size() == 1 ? std::optional(*gestures.begin())
                                                              : std::nullopt);
  update([&](OnboardingControllerState& state) {
    state.showAlternativeControlSources = alternative;
    observeTheRemoteAfresh(state);
  });
}

void OnboardingController::selectAppleRemote(OnboardingAppleRemoteGeneration generation) {
  if (std::ranges::find(options_.selectableControlSources, OnboardingControlSource::siriRemote) ==
      options_.selectableControlSources.end()) {
    return;
  }
  dependencies_.settings.setOnboardingAppleRemoteGeneration(generation);
  selectControlSource(OnboardingControlSource::siriRemote);
  dependencies_.coordinator.enableSiriRemoteForOnboarding();
}

void OnboardingController::toggleAlternativeControlSources() {
  update([](OnboardingControllerState& state) {
    state.showAlternativeControlSources = !state.showAlternativeControlSources;
  });
}

void OnboardingController::selectControlMethod(OnboardingControlMethod method) {
  AppSettings& settings = dependencies_.settings;
  const OnboardingControlMethod stored = settings.onboardingControlMethod.get();
  if (method == stored) {
    return;
  }
  // The connection of the method being left goes off.
  if (stored == OnboardingControlMethod::iPhoneApp) {
    dependencies_.coordinator.disablePhoneRemoteConnection();
  } else if (stored == OnboardingControlMethod::webRemote) {
    dependencies_.coordinator.disableWebRemoteConnection();
  }
  settings.setOnboardingControlMethod(method);
  update(observeTheRemoteAfresh);
}

}  // namespace kestrune
