#pragma once

// What the remote-inputs role needs of the onboarding controller's other roles: choosing an
// already connected remote, and the voice test's attempt that a voice stream of the chosen
// control begins and ends. The controller's assembly hands the role an adapter over its other
// roles. Main queue only.

#include <string_view>

#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace kestrune {

class OnboardingRemoteInputsPort {
 public:
  virtual ~OnboardingRemoteInputsPort() = default;

  // Stores the source and starts the remote's observation afresh.
  virtual void selectControlSource(OnboardingControlSource source) = 0;
  // The voice test's attempt: whether its session has started, its start named by the voice
  // source's raw value, and its end.
  virtual bool voiceSessionStarted() const = 0;
  virtual void beginVoiceAttempt(std::string_view triggerPath) = 0;
  virtual void endVoiceAttempt() = 0;
};

}  // namespace kestrune
