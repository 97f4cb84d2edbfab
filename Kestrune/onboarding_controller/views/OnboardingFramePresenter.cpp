#include "Kestrune/onboarding_controller/views/OnboardingFramePresenter.h"

#include <algorithm>

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::SystemColor;

namespace {

constexpr double kLeftPaneShare = 0.53;
constexpr double kLeftPaneMinimumWidth = 520;

}  // namespace

std::array<OnboardingPhaseTitle, 3> phaseTitles(OnboardingStep step) {
  const OnboardingPhase currentPhase = phase(step);
  std::array<OnboardingPhaseTitle, 3> titles;
  const OnboardingPhase phases[] = {OnboardingPhase::prepare, OnboardingPhase::setup,
                                    OnboardingPhase::tryIt};
  for (std::size_t index = 0; index < titles.size(); ++index) {
    const bool current = phases[index] == currentPhase;
    titles[index] = OnboardingPhaseTitle{
        .phase = phases[index],
        .titleKey = localizationKey(phases[index]),
        .current = current,
        .font = {14, current ? FontWeight::semibold : FontWeight::regular},
        .color = ColorSpec::system(current ? SystemColor::primary : SystemColor::secondary),
        .followsChevron = index > 0,
    };
  }
  return titles;
}

double progressFillWidth(OnboardingStep step, double barWidth) {
  return std::max(0.0, barWidth) * progress(step);
}

OnboardingPaneWidths paneWidths(double windowWidth) {
  const double left = std::max(kLeftPaneShare * windowWidth, kLeftPaneMinimumWidth);
  return {left, std::max(0.0, windowWidth - left)};
}

std::optional<OnboardingStep> backTarget(OnboardingStep step) {
  return previous(step);
}

std::string_view continueTitleKey(OnboardingStep step) {
  switch (step) {
    case OnboardingStep::welcome:
      return "onboarding.action.start";
    case OnboardingStep::complete:
      return "onboarding.action.open_app";
    default:
      return "onboarding.action.continue";
  }
}

bool showsContinueHint(OnboardingStep step, bool canContinue) {
  return step == OnboardingStep::voiceTool && !canContinue;
}

}  // namespace kestrune
