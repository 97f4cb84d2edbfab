// The control sources the remote-availability page offers, choosing one of them, and choosing a
// control method without a physical remote.

#include "Kestrune/onboarding_controller/control_sources/OnboardingControlSources.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>

#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlSourcesPort.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"

namespace kestrune {

namespace {

bool isOfferedCompanion(OnboardingControlSource source) {
  return source == OnboardingControlSource::appleCompanion ||
         source == OnboardingControlSource::webRemote;
}

}  // namespace

bool isPhysicalRemote(OnboardingControlSource source) {
  return source == OnboardingControlSource::xiaomiRemote ||
         source == OnboardingControlSource::siriRemote ||
         source == OnboardingControlSource::chromecastRemote;
}

OnboardingControlSources::OnboardingControlSources(Services services, Writes writes,
                                                   OnboardingControlSourcesPort& port)
    : settings_(services.settings),
      coordinator_(services.coordinator),
      selectableControlSources_(services.selectableControlSources),
      port_(port),
      state_(writes.state) {
  state_.start(OnboardingControlChoiceState{
      .showAlternativeControlSources = isOfferedCompanion(settings_.onboardingControlSource.get()),
      .didConfirmPhoneAppInstalled = services.didConfirmPhoneAppInstalled,
  });
}

void OnboardingControlSources::arrange(const OnboardingControlChoiceState& arranged) {
  state_.update([&](OnboardingControlChoiceState& state) { state = arranged; });
}

std::vector<OnboardingControlSource> OnboardingControlSources::availablePhysicalControlSources()
    const {
  std::vector<OnboardingControlSource> sources;
  std::ranges::copy_if(selectableControlSources_, std::back_inserter(sources), isPhysicalRemote);
  return sources;
}

std::vector<OnboardingControlSource> OnboardingControlSources::availableAlternativeControlSources()
    const {
  std::vector<OnboardingControlSource> sources;
  std::ranges::copy_if(selectableControlSources_, std::back_inserter(sources), isOfferedCompanion);
  return sources;
}

void OnboardingControlSources::selectControlSource(OnboardingControlSource source) {
  if (source != OnboardingControlSource::siriRemote) {
    settings_.onboardingAppleRemoteGeneration = std::nullopt;
  }
  settings_.setOnboardingControlSource(source);
  const auto alternatives = availableAlternativeControlSources();
  const bool alternative = std::ranges::find(alternatives, source) != alternatives.end();
  // A source that drives exactly one voice gesture itself presets it.
  const std::set<VoiceGestureMode> gestures = supportedGestureModes(source);
  settings_.setOnboardingPreferredGesture(gestures.size() == 1 ? std::optional(*gestures.begin())
                                                               : std::nullopt);
  state_.update([&](OnboardingControlChoiceState& state) {
    state.showAlternativeControlSources = alternative;
  });
  port_.observeTheRemoteAfresh();
}

void OnboardingControlSources::selectAppleRemote(OnboardingAppleRemoteGeneration generation) {
  if (std::ranges::find(selectableControlSources_, OnboardingControlSource::siriRemote) ==
      selectableControlSources_.end()) {
    return;
  }
  settings_.setOnboardingAppleRemoteGeneration(generation);
  selectControlSource(OnboardingControlSource::siriRemote);
  coordinator_.enableSiriRemoteForOnboarding();
}

void OnboardingControlSources::toggleAlternativeControlSources() {
  state_.update([](OnboardingControlChoiceState& state) {
    state.showAlternativeControlSources = !state.showAlternativeControlSources;
  });
}

void OnboardingControlSources::selectControlMethod(OnboardingControlMethod method) {
  const OnboardingControlMethod stored = settings_.onboardingControlMethod.get();
  if (method == stored) {
    return;
  }
  // The connection of the method being left goes off.
  if (stored == OnboardingControlMethod::iPhoneApp) {
    coordinator_.disablePhoneRemoteConnection();
  } else if (stored == OnboardingControlMethod::webRemote) {
    coordinator_.disableWebRemoteConnection();
  }
  settings_.setOnboardingControlMethod(method);
  port_.observeTheRemoteAfresh();
}

void OnboardingControlSources::setPhoneAppInstalledConfirmed(bool confirmed) {
  state_.update([confirmed](OnboardingControlChoiceState& state) {
    state.didConfirmPhoneAppInstalled = confirmed;
  });
}

}  // namespace kestrune
