#pragma once

// What the onboarding window's frame shows, decided without Qt: the three phases of the header
// with the current step's phase marked, how far the progress bar is filled, the widths of the
// two panes, where Back leads, and the footer's Continue title and hint. Pure functions; any
// thread.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace kestrune {

// One phase of the header. Every phase but the first follows a chevron.
struct OnboardingPhaseTitle {
  OnboardingPhase phase = OnboardingPhase::prepare;
  std::string titleKey;
  // The phase of the current step: semibold in the primary colour; the others regular in the
  // secondary colour.
  bool current = false;
  lumaro::viewkit::FontSpec font;
  lumaro::viewkit::ColorSpec color;
  bool followsChevron = false;

  friend bool operator==(const OnboardingPhaseTitle&, const OnboardingPhaseTitle&) = default;
};

// The phases in the header's order: prepare, setup, try it.
std::array<OnboardingPhaseTitle, 3> phaseTitles(OnboardingStep step);

// The filled part of a progress bar `barWidth` wide: the step's position in the walk, in eighths
// of the bar.
double progressFillWidth(OnboardingStep step, double barWidth);

// The body's two panes side by side: the left one 0.53 of the window's width but never narrower
// than 520, the right one the rest.
struct OnboardingPaneWidths {
  double left = 0;
  double right = 0;
  friend bool operator==(const OnboardingPaneWidths&, const OnboardingPaneWidths&) = default;
};
OnboardingPaneWidths paneWidths(double windowWidth);

// The step Back returns to; none on the walk's first step, which keeps the back row empty.
std::optional<OnboardingStep> backTarget(OnboardingStep step);

inline constexpr std::string_view kBackTitleKey = "onboarding.action.back";

// Start on the welcome step, Open App on the complete step, Continue everywhere else.
std::string_view continueTitleKey(OnboardingStep step);

// The hint beside Continue: only on the voice-tool step while Continue cannot pass.
bool showsContinueHint(OnboardingStep step, bool canContinue);
inline constexpr std::string_view kContinueHintKey = "onboarding.voice_tool.guide.continue_hint";

}  // namespace kestrune
