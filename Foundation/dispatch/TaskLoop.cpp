#include "Foundation/dispatch/TaskLoop.h"

#include <algorithm>

namespace lumaro {

WorkItem TaskLoop::add(Duration delay, std::optional<Duration> interval,
                       std::function<void()> work) {
  WorkItem item;
  {
    std::lock_guard lock(mutex_);
    if (stopped_) {
      item = WorkItem(std::move(work));
      item.cancel();
      return item;
    }
    item =
        timers_.add(TimerQueue::deadlineAfter(clock_.uptime(), delay), interval, std::move(work));
  }
  notifyRunner();
  return item;
}

std::optional<TaskLoop::Entry> TaskLoop::next(std::optional<MonotonicTime> deadline,
                                              const std::function<bool()>& done) {
  std::unique_lock lock(mutex_);
  while (true) {
    if (stopped_) {
      return std::nullopt;
    }
    // A nested pass asks before each item, so work that keeps arriving cannot hold it past
    // its condition or its deadline. The condition runs unlocked and may add work.
    if (done) {
      lock.unlock();
      const bool finished = done();
      lock.lock();
      if (finished || stopped_) {
        return std::nullopt;
      }
    }
    const MonotonicTime current = clock_.uptime();
    if (deadline && current >= *deadline) {
      return std::nullopt;
    }
    if (auto entry = timers_.takeDue(current)) {
      return entry;
    }
    std::optional<MonotonicTime> wakeAt = deadline;
    if (auto earliest = timers_.nextDeadline(); earliest && (!wakeAt || *earliest < *wakeAt)) {
      wakeAt = earliest;
    }
    if (wakeAt) {
      // A nested pass with a `done` condition polls it at least every few milliseconds.
      auto limit = done ? std::min(*wakeAt, current + fromMilliseconds(5)) : *wakeAt;
      // Waits in bounded steps: a far-future deadline must not overflow the wait's own sum.
      wake_.wait_for(lock, std::min<Duration>(limit - current, std::chrono::hours(1)));
    } else {
      wake_.wait(lock);
    }
  }
}

void TaskLoop::runEntry(Entry entry) {
  if (entry.interval) {
    std::lock_guard lock(mutex_);
    timers_.rearm(entry);
  }
  TimerQueue::perform(entry);
}

void TaskLoop::markRunner() {
  std::lock_guard lock(mutex_);
  runner_ = std::this_thread::get_id();
}

void TaskLoop::run() {
  while (auto entry = next(std::nullopt, {})) {
    runEntry(std::move(*entry));
  }
}

bool TaskLoop::runUntil(MonotonicTime deadline, const std::function<bool()>& done) {
  while (auto entry = next(deadline, done)) {
    runEntry(std::move(*entry));
  }
  return done && done();
}

std::optional<Duration> TaskLoop::runDue() {
  // Only what is due as the pass begins: work that keeps adding work cannot hold the runner.
  const MonotonicTime passStart = clock_.uptime();
  while (true) {
    std::optional<Entry> entry;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) {
        return std::nullopt;
      }
      entry = timers_.takeDue(passStart);
      if (!entry) {
        const auto next = timers_.nextDeadline();
        if (!next) {
          return std::nullopt;
        }
        return std::max(*next - clock_.uptime(), Duration::zero());
      }
    }
    runEntry(std::move(*entry));
  }
}

void TaskLoop::stop() {
  std::vector<Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped = timers_.takeAll();
  }
  for (auto& entry : dropped) {
    entry.item.cancel();
  }
  notifyRunner();
}

void TaskLoop::close() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  notifyRunner();
}

void TaskLoop::notifyRunner() {
  wake_.notify_all();
  if (wakeRunner_) {
    wakeRunner_();
  }
}

bool TaskLoop::isStopped() const {
  std::lock_guard lock(mutex_);
  return stopped_;
}

bool TaskLoop::isCurrent() const {
  std::lock_guard lock(mutex_);
  return runner_ == std::this_thread::get_id();
}

}  // namespace lumaro
