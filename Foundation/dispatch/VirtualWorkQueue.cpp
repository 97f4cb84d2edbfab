#include "Foundation/dispatch/VirtualWorkQueue.h"

#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"

namespace lumaro {

VirtualWorkQueue::VirtualWorkQueue(VirtualClock& clock) : clock_(clock) {}

VirtualWorkQueue::~VirtualWorkQueue() {
  std::vector<TimerQueue::Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = timers_.takeAll();
  }
  for (auto& entry : dropped) {
    entry.item.cancel();
  }
}

void VirtualWorkQueue::post(std::function<void()> work) {
  postAfter(Duration::zero(), std::move(work));
}

WorkItem VirtualWorkQueue::postAfter(Duration delay, std::function<void()> work) {
  const MonotonicTime fireAt = TimerQueue::deadlineAfter(clock_.uptime(), delay);
  std::lock_guard lock(mutex_);
  return timers_.add(fireAt, std::nullopt, std::move(work));
}

WorkItem VirtualWorkQueue::scheduleRepeating(Duration delay, Duration interval,
                                             std::function<void()> work) {
  const MonotonicTime fireAt = TimerQueue::deadlineAfter(clock_.uptime(), delay);
  std::lock_guard lock(mutex_);
  return timers_.add(fireAt, interval, std::move(work));
}

void VirtualWorkQueue::sync(const std::function<void()>& work) {
  if (!isCurrent()) {
    runDue();
  }
  {
    std::lock_guard lock(mutex_);
    runner_ = std::this_thread::get_id();
    ++depth_;
  }
  work();
  std::lock_guard lock(mutex_);
  --depth_;
}

bool VirtualWorkQueue::syncFor(Duration /*timeout*/, std::function<void()> work) {
  sync(work);
  return true;
}

bool VirtualWorkQueue::isCurrent() const {
  std::lock_guard lock(mutex_);
  return depth_ > 0 && runner_ == std::this_thread::get_id();
}

std::size_t VirtualWorkQueue::runDue() {
  std::size_t count = 0;
  while (true) {
    std::optional<TimerQueue::Entry> entry;
    {
      std::lock_guard lock(mutex_);
      entry = timers_.takeDue(clock_.uptime());
      if (!entry) {
        break;
      }
      runner_ = std::this_thread::get_id();
      ++depth_;
      if (entry->interval) {
        // Re-armed before it runs, so the work may cancel its own item.
        timers_.rearm(*entry);
      }
    }
    TimerQueue::perform(*entry);
    {
      std::lock_guard lock(mutex_);
      --depth_;
    }
    ++count;
  }
  return count;
}

std::optional<MonotonicTime> VirtualWorkQueue::nextDeadline() const {
  std::lock_guard lock(mutex_);
  return timers_.nextDeadline();
}

std::size_t VirtualWorkQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return timers_.pendingCount();
}

void VirtualWorkQueue::settle(VirtualMainQueue& main, std::span<VirtualWorkQueue* const> queues) {
  bool ran = true;
  while (ran) {
    ran = main.runDue() > 0;
    for (VirtualWorkQueue* queue : queues) {
      ran = queue->runDue() > 0 || ran;
    }
  }
}

void VirtualWorkQueue::advanceAll(VirtualMainQueue& main, std::span<VirtualWorkQueue* const> queues,
                                  Duration by) {
  VirtualClock& clock = main.virtualClock();
  const MonotonicTime target = saturatingAdd(clock.uptime(), by);
  while (true) {
    settle(main, queues);
    std::optional<MonotonicTime> next = main.nextDeadline();
    for (VirtualWorkQueue* queue : queues) {
      const auto deadline = queue->nextDeadline();
      if (deadline && (!next || *deadline < *next)) {
        next = deadline;
      }
    }
    if (!next || *next > target) {
      break;
    }
    if (*next > clock.uptime()) {
      clock.setUptime(*next);
    }
  }
  if (clock.uptime() < target) {
    clock.setUptime(target);
  }
  settle(main, queues);
}

}  // namespace lumaro
