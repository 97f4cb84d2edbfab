#pragma once

// What the failure record needs of the onboarding controller's other roles: the failure reason
// of the current step as the Continue gate derives it. The controller's assembly hands the role
// an adapter over its other roles. Main queue only.

#include <optional>

#include "Kestrune/onboarding/FirstUseEvent.h"

namespace kestrune {

class OnboardingFailureRecordPort {
 public:
  virtual ~OnboardingFailureRecordPort() = default;

  // What blocks the current step, or none.
  virtual std::optional<FirstUseFailureReason> failureReason() const = 0;
};

}  // namespace kestrune
