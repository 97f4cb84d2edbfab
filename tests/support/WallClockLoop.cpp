#include "tests/support/WallClockLoop.h"

#include <thread>

#include "Foundation/dispatch/VirtualMainQueue.h"

namespace lumaro::test {

bool runOnWallClock(VirtualMainQueue& queue, const std::function<void()>& runOtherQueues,
                    const std::function<bool()>& done, std::chrono::milliseconds bound) {
  using Steady = std::chrono::steady_clock;
  const Steady::time_point start = Steady::now();
  const MonotonicTime virtualStart = queue.clock().uptime();
  const auto check = [&] {
    runOtherQueues();
    return done();
  };
  while (Steady::now() - start < bound) {
    const auto elapsed = std::chrono::duration_cast<Duration>(Steady::now() - start);
    if (queue.runUntil(virtualStart + elapsed, check)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return check();
}

}  // namespace lumaro::test
