#pragma once

// The composer focus and trust as a test sets them, for the keyboard output's tests: the trust
// it answers, and whether a focus starts (a started one completes at once as focused). Test
// thread only.

#include <functional>

#include "Kestrune/keyboard_output/ComposerFocusAccess.h"

namespace kestrune::test {

class FakeComposerFocusAccess final : public ComposerFocusAccess {
 public:
  bool isAccessibilityTrusted() override { return trusted; }
  bool focusFrontmostComposer(std::function<void(bool focused)> completion) override {
    ++starts_;
    if (startsSucceed) {
      completion(true);
    }
    return startsSucceed;
  }

  // How many focuses were asked for.
  int starts() const { return starts_; }

  bool trusted = true;
  bool startsSucceed = true;

 private:
  int starts_ = 0;
};

}  // namespace kestrune::test
