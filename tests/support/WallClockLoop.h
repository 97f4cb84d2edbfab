#pragma once

// Runs a virtual main queue in real time, for the tests whose far side (a real audio server)
// keeps its own time: the virtual clock is moved on from the monotonic clock, and whatever is
// due runs, every couple of milliseconds, until a condition holds or a bound passes.

#include <chrono>
#include <functional>

namespace lumaro {
class VirtualMainQueue;
}

namespace lumaro::test {

// Each round runs `runOtherQueues` and then checks `done` between the main queue's entries;
// gives done() at the end.
bool runOnWallClock(VirtualMainQueue& queue, const std::function<void()>& runOtherQueues,
                    const std::function<bool()>& done, std::chrono::milliseconds bound);

}  // namespace lumaro::test
