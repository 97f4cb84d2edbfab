#pragma once

// A pause that takes no real time, for the keyboard output's tests: it records each duration,
// moves a virtual clock on by it when it has one, then runs the test's step. On the thread that
// runs the virtual queues only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard_output/ThreadPause.h"

namespace kestrune::test {

class VirtualThreadPause final : public ThreadPause {
 public:
  // Without a clock the pauses leave time where it is.
  explicit VirtualThreadPause(lumaro::VirtualClock* clock = nullptr) : clock_(clock) {}

  void pause(lumaro::Duration duration) override {
    pauses_.push_back(duration);
    if (clock_ != nullptr) {
      clock_->advance(duration);
    }
    if (atPause) {
      atPause(duration);
    }
  }

  // Each pause so far, in whole milliseconds.
  std::vector<std::int64_t> milliseconds() const {
    std::vector<std::int64_t> whole;
    for (const auto duration : pauses_) {
      whole.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
    }
    return whole;
  }

  // Runs after each pause, once the clock has moved, with the pause's duration.
  std::function<void(lumaro::Duration)> atPause;

 private:
  lumaro::VirtualClock* clock_;
  std::vector<lumaro::Duration> pauses_;
};

}  // namespace kestrune::test
