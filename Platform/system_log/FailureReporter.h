#pragma once

// The failure reporter: where a component sends one text about a problem of its own that it
// cannot log through itself (the system log). Any thread.

#include <string_view>

namespace lumaro::platform {

class FailureReporter {
 public:
  virtual ~FailureReporter() = default;
  // Reports one text as one entry at error level.
  virtual void report(std::string_view text) = 0;
};

}  // namespace lumaro::platform
