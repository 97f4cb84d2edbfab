#pragma once

// What the application shell tells the onboarding window about the application as a whole:
// whether it is the active application now (its window has the focus), each time it becomes
// active, and each launch deep link a voice tool calls it back with. The shell's composition
// root adapts its own signals to this; tests drive a plain implementation. Main queue only.

#include <optional>
#include <string>

#include "Foundation/Signal.h"

namespace kestrune {

class OnboardingApplicationActivity {
 public:
  virtual ~OnboardingApplicationActivity() = default;

  // The application is the active one now.
  virtual bool isActive() const = 0;
  // Raised each time the application becomes active.
  virtual lumaro::Signal<>& becameActive() = 0;
  // Raised with the "source" of each launch deep link received; none when the link names none.
  virtual lumaro::Signal<std::optional<std::string>>& launchDeepLinkReceived() = 0;
};

}  // namespace kestrune
