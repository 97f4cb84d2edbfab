// The control sources the remote-availability page offers, and choosing one of them.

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
    state.observedRemoteButtons.clear();
    state.remoteInputDiagnostic = FirstUseRemoteInputDiagnostic{};
    state.testedControlButtons.clear();
    state.secureInputActive.reset();
    state.secureInputWaitStartedAtUptime.reset();
    state.lastLoggedSecureInputState.reset();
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

}  // namespace kestrune
