#pragma once

// The timer interface of the HID button path: every delay, timeout and repeat of the HID
// monitor and of the button interaction controllers is scheduled through it, in whole
// milliseconds. The one implementation turns each timer into a work item of a main queue given
// at creation.

#include <cstdint>
#include <functional>
#include <optional>

#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

// A scheduled timer: the queue's own cancellable work item. Copies share the timer, and
// dropping every copy does not stop it: owners cancel the tasks they no longer want. Cancelling
// twice, after a one-shot timer fired, or from inside the operation is allowed.
using HIDRemoteScheduledTask = lumaro::WorkItem;

class HIDRemoteScheduling {
 public:
  virtual ~HIDRemoteScheduling() = default;
  // Calls the operation on the scheduler's queue after the delay and then, with an interval,
  // every interval until the task is cancelled. Never fails.
  virtual HIDRemoteScheduledTask schedule(std::uint64_t afterMilliseconds,
                                          std::optional<std::uint64_t> repeatingEveryMilliseconds,
                                          std::function<void()> operation) = 0;
};

// Timers on one main queue, with no leeway. Schedule from any thread; the operations run on
// the queue. The queue must outlive the scheduler and its timers.
class DispatchHIDRemoteScheduler final : public HIDRemoteScheduling {
 public:
  explicit DispatchHIDRemoteScheduler(lumaro::MainQueue& queue) : queue_(&queue) {}

  HIDRemoteScheduledTask schedule(std::uint64_t afterMilliseconds,
                                  std::optional<std::uint64_t> repeatingEveryMilliseconds,
                                  std::function<void()> operation) override;

  lumaro::MainQueue& queue() const { return *queue_; }

 private:
  lumaro::MainQueue* queue_;
};

}  // namespace kestrune
