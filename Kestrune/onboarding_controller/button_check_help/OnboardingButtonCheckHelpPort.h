#pragma once

// What the button-check help needs of the onboarding controller's other roles: the buttons the
// current step's check counts, whether the chosen control is connected and its connection, and the
// facts the Continue gate decides on. The controller's assembly hands the role an adapter over its
// other roles. Main queue only.

#include <set>

#include "Kestrune/onboarding/OnboardingPolicies.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

class OnboardingButtonCheckHelpPort {
 public:
  virtual ~OnboardingButtonCheckHelpPort() = default;

  virtual const std::set<RemoteButton>& stepButtons() const = 0;
  virtual bool selectedControlConnected() const = 0;
  // Starts the chosen source's connection again.
  virtual void prepareSelectedControlConnection() = 0;
  virtual OnboardingCapabilities capabilities() const = 0;
};

}  // namespace kestrune
