#pragma once

// One request posted to a queue and waited for across threads, shared by the dispatch sources
// that post and then wait with a bound (not for use outside Foundation/dispatch). Any thread.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace lumaro::detail {

// The request's state: exactly one of running and withdrawing takes the work, and the wait ends
// once the work has run or has been dropped unrun.
struct PendingWork {
  std::mutex mutex;
  std::condition_variable ended;
  std::optional<std::function<void()>> work;
  bool finished = false;
  bool ran = false;

  std::optional<std::function<void()>> take() {
    std::lock_guard lock(mutex);
    return std::exchange(work, std::nullopt);
  }

  void finish(bool hasRun) {
    {
      std::lock_guard lock(mutex);
      if (finished) {
        return;
      }
      finished = true;
      ran = hasRun;
    }
    ended.notify_all();
  }
};

// Queued in the work's place: runs it unless withdrawn, and ends the wait when it has run or
// when the queue drops it unrun.
class PendingRun {
 public:
  explicit PendingRun(std::shared_ptr<PendingWork> pending) : pending_(std::move(pending)) {}
  PendingRun(const PendingRun&) = delete;
  PendingRun& operator=(const PendingRun&) = delete;
  ~PendingRun() { pending_->finish(false); }

  void run() {
    if (auto work = pending_->take()) {
      (*work)();
      work.reset();
      pending_->finish(true);
    }
  }

 private:
  const std::shared_ptr<PendingWork> pending_;
};

}  // namespace lumaro::detail
