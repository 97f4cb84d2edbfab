#pragma once

// What a test's fakes and log were asked to do, one line each, stamped with the whole
// milliseconds of the virtual clock since the timeline began ("270 key up"); and the way to move
// that clock, running each timer of the main queue and of the work queues on the same clock at
// its own time.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"

namespace lumaro::test {

class VirtualTimeline {
 public:
  explicit VirtualTimeline(VirtualMainQueue& queue, std::vector<VirtualWorkQueue*> workQueues = {})
      : queue_(queue), workQueues_(std::move(workQueues)), start_(queue.clock().uptime()) {}

  void record(const std::string& what) {
    lines.push_back(std::to_string(elapsedMilliseconds()) + " " + what);
  }

  // Moves the clock to `milliseconds` since the start.
  void at(std::int64_t milliseconds) {
    VirtualWorkQueue::advanceAll(
        queue_, workQueues_,
        start_ + std::chrono::milliseconds(milliseconds) - queue_.clock().uptime());
  }

  // Stamps from now on count from now.
  void restart() { start_ = queue_.clock().uptime(); }

  std::int64_t elapsedMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(queue_.clock().uptime() - start_)
        .count();
  }

  std::vector<std::string> lines;

 private:
  VirtualMainQueue& queue_;
  std::vector<VirtualWorkQueue*> workQueues_;
  MonotonicTime start_;
};

}  // namespace lumaro::test
