#pragma once

// A cancellable piece of scheduled work: the handle every delayed or repeating operation
// returns. Any thread may cancel; a cancelled item never starts afterwards.

#include <atomic>
#include <functional>
#include <memory>

namespace lumaro {

class WorkItem {
 public:
  WorkItem() = default;
  explicit WorkItem(std::function<void()> body);

  // Cancels the work; it never runs again, also when called from inside its own body.
  void cancel() const;
  bool isCancelled() const;
  // True while the work is scheduled and may still run.
  bool isPending() const;
  bool isEmpty() const { return !state_; }

  // For queue implementations: runs the body unless cancelled. Returns whether it ran.
  bool perform() const;
  // For queue implementations: marks a one-shot item as done so isPending() turns false.
  void markFinished() const;

  friend bool operator==(const WorkItem& a, const WorkItem& b) { return a.state_ == b.state_; }

 private:
  struct State {
    std::function<void()> body;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
  };
  std::shared_ptr<State> state_;
};

// Holds at most one pending work item: setting a new one cancels the previous, so timers of
// one purpose are replaced, never stacked. Cancels on destruction. Owner's thread only.
class TimerSlot {
 public:
  TimerSlot() = default;
  TimerSlot(const TimerSlot&) = delete;
  TimerSlot& operator=(const TimerSlot&) = delete;
  ~TimerSlot() { cancel(); }

  void replace(WorkItem item) {
    current_.cancel();
    current_ = std::move(item);
  }
  void cancel() {
    current_.cancel();
    current_ = WorkItem();
  }
  bool isPending() const { return current_.isPending(); }
  const WorkItem& current() const { return current_; }

 private:
  WorkItem current_;
};

}  // namespace lumaro
