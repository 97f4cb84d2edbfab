#pragma once

// What the Continue gate needs of the onboarding controller's other roles: the facts each step's
// gate decides on that other roles keep (the connection, the audio output, the voice tool and
// its guide), and the trial a Continue from the voice-tool step stages. The controller's
// assembly hands the role an adapter over its other roles. Main queue only.

#include <optional>

#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"

namespace kestrune {

class OnboardingNavigationPort {
 public:
  virtual ~OnboardingNavigationPort() = default;

  virtual bool selectedControlConnected() const = 0;
  virtual bool audioOutputSelected() const = 0;
  virtual bool onboardingAudioReady() const = 0;
  virtual bool systemFunctionKeyAvailable() const = 0;
  virtual bool voiceToolSelectionIsValid() const = 0;
  virtual std::optional<OnboardingVoicePairingPlan> proposedPairingPlan() const = 0;
  virtual bool inputMethodGuideStepsCompleted() const = 0;
  virtual bool selectedVoiceToolRuntimeReady() const = 0;
  virtual void stageCurrentDocumentedPairingPlanIfPossible() = 0;
};

}  // namespace kestrune
