#pragma once

// What the voice-tool page's role needs of the onboarding controller's other roles: the chosen
// input method's status and the Fn key's setting read again when the tool changes, and the plan
// the chooser's gesture falls back on. The controller's assembly hands the role an adapter over
// its other roles. Main queue only.

#include <optional>

#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"

namespace kestrune {

class OnboardingVoiceToolPagePort {
 public:
  virtual ~OnboardingVoiceToolPagePort() = default;

  virtual void refreshSelectedInputMethodStatus() = 0;
  virtual void refreshSystemFunctionKeyUsage() = 0;
  virtual std::optional<OnboardingVoicePairingPlan> proposedPairingPlan() const = 0;
};

}  // namespace kestrune
