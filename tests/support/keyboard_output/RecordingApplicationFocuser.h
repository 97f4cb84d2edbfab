#pragma once

// An application focuser that records each focus it is asked to start, for the keyboard
// output's tests. Test thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Kestrune/keyboard_output/ApplicationLauncher.h"

namespace kestrune::test {

class RecordingApplicationFocuser final : public ApplicationFocuser {
 public:
  struct Focus {
    std::string bundleIdentifier;
    std::int32_t processIdentifier = 0;
    std::uint64_t requestID = 0;
    friend bool operator==(const Focus&, const Focus&) = default;
  };

  void focusApplication(const URL&, PresetApplication application, std::int32_t processIdentifier,
                        std::uint64_t requestID) override {
    focused_.push_back({std::string(bundleIdentifier(application)), processIdentifier, requestID});
  }
  void focusCustomApplication(const CustomApplicationProfile& profile,
                              std::int32_t processIdentifier, std::uint64_t requestID) override {
    focused_.push_back({profile.bundleIdentifier, processIdentifier, requestID});
  }

  // Each focus so far, in order.
  const std::vector<Focus>& focused() const { return focused_; }

 private:
  std::vector<Focus> focused_;
};

}  // namespace kestrune::test
