#pragma once

// What the control-sources role needs of the onboarding controller's other roles: a new choice
// of control starts the remote's observation afresh. The controller's assembly hands the role an
// adapter over its other roles. Main queue only.

namespace kestrune {

class OnboardingControlSourcesPort {
 public:
  virtual ~OnboardingControlSourcesPort() = default;

  // Forgets what was seen of the remote (its buttons, its inputs, the buttons tried) and the
  // secure-input watch.
  virtual void observeTheRemoteAfresh() = 0;
};

}  // namespace kestrune
