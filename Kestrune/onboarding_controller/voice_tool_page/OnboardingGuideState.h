#pragma once

// The input-method guide of the voice-tool page: the position of the step shown, the ids of the
// steps opened, and the screenshot zoomed over the whole window. The voice-tool page's role
// (OnboardingVoiceToolPage) alone writes it; main queue only.

#include <optional>
#include <set>
#include <string>

namespace kestrune {

struct OnboardingGuideState {
  std::optional<int> selectedInputMethodGuideStep;
  std::set<int> completedInputMethodGuideSteps;
  std::optional<std::string> zoomedGuideImageResourceName;

  friend bool operator==(const OnboardingGuideState&, const OnboardingGuideState&) = default;
};

}  // namespace kestrune
