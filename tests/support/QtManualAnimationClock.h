#pragma once

// Qt's animations on a clock the test moves. While one is alive it drives every animation of the
// thread, and none advances until `pass` moves it on, however long the test itself takes: a test
// sees an easing half-way or ended because it said so, never because the machine was slow.

#include <QAnimationDriver>
#include <chrono>

namespace lumaro::test {

class ManualAnimationClock final : public QAnimationDriver {
 public:
  ManualAnimationClock() { install(); }
  ~ManualAnimationClock() override { uninstall(); }
  ManualAnimationClock(const ManualAnimationClock&) = delete;
  ManualAnimationClock& operator=(const ManualAnimationClock&) = delete;

  // Moves the clock on by `time` and lets each running animation catch up.
  void pass(std::chrono::milliseconds time) {
    now_ += time.count();
    if (isRunning()) {
      advanceAnimation();
    }
  }

  // The time since Qt last started the clock, as the default clock counts it.
  qint64 elapsed() const override { return isRunning() ? now_ - startedAt_ : 0; }

 protected:
  // Starts without a timer: only `pass` advances the animations.
  void start() override {
    startedAt_ = now_;
    QAnimationDriver::start();
  }

 private:
  qint64 now_ = 0;
  qint64 startedAt_ = 0;
};

}  // namespace lumaro::test
