#pragma once

// Secure keyboard entry as the onboarding window last sampled and logged it, and since when the
// chosen remote has been connected on the remote or controls step with no button seen. The
// button-check help role (OnboardingButtonCheckHelp) alone writes it; main queue only.

#include <optional>

#include "Foundation/Time.h"

namespace kestrune {

struct OnboardingSecureInputState {
  std::optional<bool> secureInputActive;
  std::optional<lumaro::MonotonicTime> secureInputWaitStartedAtUptime;
  std::optional<bool> lastLoggedSecureInputState;

  friend bool operator==(const OnboardingSecureInputState&,
                         const OnboardingSecureInputState&) = default;
};

}  // namespace kestrune
