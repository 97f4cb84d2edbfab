#include "Foundation/dispatch/TaskLoop.h"

#include <algorithm>

namespace lumaro {

MonotonicTime TaskLoop::now() {
  return std::chrono::duration_cast<MonotonicTime>(
      std::chrono::steady_clock::now().time_since_epoch());
}

WorkItem TaskLoop::add(Duration delay, std::optional<Duration> interval,
                       std::function<void()> work) {
  WorkItem item(std::move(work));
  {
    std::lock_guard lock(mutex_);
    if (stopped_) {
      item.cancel();
      return item;
    }
    if (interval) {
      interval = std::max(*interval, Duration(1));
    }
    entries_.push_back(Entry{saturatingAdd(now(), std::max(delay, Duration::zero())), nextOrder_++,
                             item, interval});
  }
  wake_.notify_all();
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
    const MonotonicTime current = now();
    if (deadline && current >= *deadline) {
      return std::nullopt;
    }
    std::erase_if(entries_, [](const Entry& e) { return !e.item.isPending(); });
    auto earliest =
        std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
          return a.fireAt != b.fireAt ? a.fireAt < b.fireAt : a.order < b.order;
        });
    if (earliest != entries_.end() && earliest->fireAt <= current) {
      Entry entry = std::move(*earliest);
      entries_.erase(earliest);
      return entry;
    }
    std::optional<MonotonicTime> wakeAt = deadline;
    if (earliest != entries_.end() && (!wakeAt || earliest->fireAt < *wakeAt)) {
      wakeAt = earliest->fireAt;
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
    entries_.push_back(Entry{saturatingAdd(entry.fireAt, *entry.interval), nextOrder_++, entry.item,
                             entry.interval});
  }
  entry.item.perform();
  if (!entry.interval) {
    entry.item.markFinished();
  }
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

void TaskLoop::stop() {
  std::vector<Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(entries_);
  }
  for (auto& entry : dropped) {
    entry.item.cancel();
  }
  wake_.notify_all();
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
