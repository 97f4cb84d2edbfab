#pragma once

// A scroller that records what it is asked ("lines -3", "page up", "edge top") and answers every
// page and edge scroll with the outcome a test set, for the keyboard output's tests. Test thread
// only.

#include <string>
#include <vector>

#include "Kestrune/keyboard_output/KeyboardScroller.h"

namespace kestrune::test {

class FakeKeyboardScroller final : public KeyboardScroller {
 public:
  void scrollLines(std::int32_t lines) override {
    calls_.push_back("lines " + std::to_string(lines));
  }
  ScrollPageOutcome scrollPage(ScrollPageDirection direction) override {
    calls_.push_back("page " + std::string(lumaro::toRaw(direction)));
    return outcome;
  }
  ScrollPageOutcome scrollToEdge(ScrollEdge edge) override {
    calls_.push_back("edge " + std::string(lumaro::toRaw(edge)));
    return outcome;
  }

  // Each scroll asked for so far, in order.
  const std::vector<std::string>& calls() const { return calls_; }

  // What every page and edge scroll answers.
  ScrollPageOutcome outcome = ScrollPageOutcome::scrolledByPageAction;

 private:
  std::vector<std::string> calls_;
};

}  // namespace kestrune::test
