#include "Kestrune/onboarding_controller/views/OnboardingWelcomeAndCompletePresenter.h"

namespace kestrune {

std::array<OnboardingFeatureLine, 3> welcomeFeatureLines() {
  return {{
      {"waveform", "onboarding.welcome.feature.voice"},
      {"rectangle.and.hand.point.up.left", "onboarding.welcome.feature.controls"},
      {"checkmark.shield", "onboarding.welcome.feature.verify"},
  }};
}

std::array<OnboardingFeatureLine, 3> completeFeatureLines(OnboardingControlSource source) {
  return {{
      {"mic.fill", "onboarding.complete.voice"},
      {"button.programmable", source == OnboardingControlSource::chromecastRemote
                                  ? "onboarding.chromecast.check_buttons_later_help"
                                  : "onboarding.complete.controls"},
      {"gearshape", "onboarding.complete.settings"},
  }};
}

std::optional<OnboardingWarningCard> completeWarningCard(bool canContinue) {
  if (canContinue) {
    return std::nullopt;
  }
  return OnboardingWarningCard{"exclamationmark.triangle.fill",
                               "onboarding.complete.runtime_changed",
                               "onboarding.complete.runtime_changed_detail"};
}

}  // namespace kestrune
