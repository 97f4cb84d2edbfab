#pragma once

// The timer interface of the HID button path: every delay, timeout and repeat of the HID
// monitor and of the button interaction controllers is scheduled through it. The one
// implementation runs its timers on a main queue given at creation.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

// A scheduled timer. Destroying the task does not stop the timer: owners cancel the tasks they
// no longer want.
class HIDRemoteScheduledTask {
 public:
  virtual ~HIDRemoteScheduledTask() = default;
  // Stops the timer; the operation is not called afterwards. Cancelling twice, or after a
  // one-shot timer fired, has no further effect. Also allowed from inside the operation.
  virtual void cancel() = 0;
};

class HIDRemoteScheduling {
 public:
  virtual ~HIDRemoteScheduling() = default;
  // Calls the operation on the scheduler's queue after the delay and then, with an interval,
  // every interval until the task is cancelled. Never fails.
  virtual std::shared_ptr<HIDRemoteScheduledTask> schedule(
      std::uint64_t afterMilliseconds, std::optional<std::uint64_t> repeatingEveryMilliseconds,
      std::function<void()> operation) = 0;
};

// The task of a DispatchHIDRemoteScheduler: it controls one work item of the queue.
class DispatchHIDRemoteScheduledTask final : public HIDRemoteScheduledTask {
 public:
  explicit DispatchHIDRemoteScheduledTask(lumaro::WorkItem source) : source_(std::move(source)) {}
  void cancel() override { source_.cancel(); }

 private:
  lumaro::WorkItem source_;
};

// Timers on one main queue, with no leeway. Schedule from any thread; the operations run on
// the queue. The queue must outlive the scheduler and its timers.
class DispatchHIDRemoteScheduler final : public HIDRemoteScheduling {
 public:
  explicit DispatchHIDRemoteScheduler(lumaro::MainQueue& queue) : queue_(&queue) {}

  std::shared_ptr<HIDRemoteScheduledTask> schedule(
      std::uint64_t afterMilliseconds, std::optional<std::uint64_t> repeatingEveryMilliseconds,
      std::function<void()> operation) override;

  lumaro::MainQueue& queue() const { return *queue_; }

 private:
  lumaro::MainQueue* queue_;
};

}  // namespace kestrune
