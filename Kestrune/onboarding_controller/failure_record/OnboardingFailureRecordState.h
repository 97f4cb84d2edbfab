#pragma once

// The failure reason last recorded as a first-use event. The failure-record role
// (OnboardingFailureRecord) alone writes it; main queue only.

#include <optional>

#include "Kestrune/onboarding/FirstUseEvent.h"

namespace kestrune {

struct OnboardingFailureRecordState {
  std::optional<FirstUseFailureReason> lastRecordedFailure;

  friend bool operator==(const OnboardingFailureRecordState&,
                         const OnboardingFailureRecordState&) = default;
};

}  // namespace kestrune
