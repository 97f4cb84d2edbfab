#pragma once

// The input-method guide of each voice tool: the tool's two own steps, then the two steps every
// guide shares (freeing the Fn key from the system and from WeChat). The voice-tool step cannot
// be continued until every step of the chosen tool's guide has been opened. Constant tables;
// any thread.

#include <string>
#include <variant>
#include <vector>

#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

struct OnboardingInputMethodGuideStep {
  // A guide screenshot from the application's resources, by name.
  struct Screenshot {
    std::string resourceName;
    friend bool operator==(const Screenshot&, const Screenshot&) = default;
  };
  // A system symbol beside an instruction text.
  struct Instruction {
    std::string systemImage;
    std::string detailKey;
    friend bool operator==(const Instruction&, const Instruction&) = default;
  };
  // The instruction to free the Fn key from the system, with its live state.
  struct SystemFunctionKey {
    friend bool operator==(const SystemFunctionKey&, const SystemFunctionKey&) = default;
  };
  using Content = std::variant<Screenshot, Instruction, SystemFunctionKey>;

  // The number on the step's tile, and what marks the step done: 1 and 2 for the tool's own
  // steps, 3 and 4 for the shared ones.
  int id = 0;
  std::string titleKey;
  Content content;

  friend bool operator==(const OnboardingInputMethodGuideStep&,
                         const OnboardingInputMethodGuideStep&) = default;
};

// The tool's four steps in order; none for `unselected`.
std::vector<OnboardingInputMethodGuideStep> inputMethodGuideSteps(OnboardingVoiceTool tool);

}  // namespace kestrune
