#pragma once

// What the welcome and complete pages list, decided without Qt: their feature lines (a symbol
// and a text key each) and the complete page's warning while the setup no longer holds. Pure
// functions; any thread.

#include <array>
#include <optional>
#include <string_view>

#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

struct OnboardingFeatureLine {
  std::string_view symbol;
  std::string_view key;
  friend bool operator==(const OnboardingFeatureLine&, const OnboardingFeatureLine&) = default;
};

// Voice, controls and a verified result, whatever the stored choices.
std::array<OnboardingFeatureLine, 3> welcomeFeatureLines();

// Voice, controls (for the Chromecast remote, that its buttons are checked later) and settings.
std::array<OnboardingFeatureLine, 3> completeFeatureLines(OnboardingControlSource source);

// The status card the complete page shows while Continue cannot pass: something that worked
// during the setup no longer does. Not complete, without a pending colour.
struct OnboardingWarningCard {
  std::string_view symbol;
  std::string_view titleKey;
  std::string_view detailKey;
  friend bool operator==(const OnboardingWarningCard&, const OnboardingWarningCard&) = default;
};
std::optional<OnboardingWarningCard> completeWarningCard(bool canContinue);

}  // namespace kestrune
