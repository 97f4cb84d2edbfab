#pragma once

// A work queue on a virtual clock, for tests: nothing runs until the test runs it (or a `sync`
// hands work over), and then work runs in deadline order (ties in posting order) on the test's
// thread. Posting is allowed from any thread. Several virtual queues and a VirtualMainQueue can
// share one clock; moving that clock is the test's (or VirtualWorkQueue::advanceAll's) job.

#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <thread>

#include "Foundation/dispatch/TimerQueue.h"
#include "Foundation/dispatch/WorkQueue.h"

namespace lumaro {

class VirtualClock;
class VirtualMainQueue;

class VirtualWorkQueue final : public WorkQueue {
 public:
  // The clock outlives the queue.
  explicit VirtualWorkQueue(VirtualClock& clock);
  ~VirtualWorkQueue() override;
  VirtualWorkQueue(const VirtualWorkQueue&) = delete;
  VirtualWorkQueue& operator=(const VirtualWorkQueue&) = delete;

  void post(std::function<void()> work) override;
  WorkItem postAfter(Duration delay, std::function<void()> work) override;
  WorkItem scheduleRepeating(Duration delay, Duration interval,
                             std::function<void()> work) override;
  // Runs the work due now (what was posted before it), then the work itself, at once on the
  // calling thread, which counts as the queue's meanwhile; from inside the queue's work, only
  // the work, inline.
  void sync(const std::function<void()>& work) override;
  // As sync(): the work has always run by the time it returns.
  bool syncFor(Duration timeout, std::function<void()> work) override;
  // True while this queue runs work.
  bool isCurrent() const override;

  // Runs everything due now, including what due work posts for now. Returns the count.
  std::size_t runDue();
  std::optional<MonotonicTime> nextDeadline() const;
  std::size_t pendingCount() const;

  // Runs the main queue and the work queues, all on one clock, until none has work due now.
  static void settle(VirtualMainQueue& main, std::span<VirtualWorkQueue* const> queues);
  static void settle(VirtualMainQueue& main, std::initializer_list<VirtualWorkQueue*> queues) {
    settle(main, std::span(queues.begin(), queues.size()));
  }
  // Moves their shared clock forward by `by`, running each item of every queue at its own time
  // in deadline order, and settles at every step.
  static void advanceAll(VirtualMainQueue& main, std::span<VirtualWorkQueue* const> queues,
                         Duration by);
  static void advanceAll(VirtualMainQueue& main, std::initializer_list<VirtualWorkQueue*> queues,
                         Duration by) {
    advanceAll(main, std::span(queues.begin(), queues.size()), by);
  }

 private:
  VirtualClock& clock_;
  mutable std::mutex mutex_;
  TimerQueue timers_;
  std::thread::id runner_;
  int depth_ = 0;
};

}  // namespace lumaro
