#pragma once

// The timed work of one queue in deadline order (ties in the order added): the bookkeeping
// that every queue shares, whatever runs it (a thread, a virtual clock, Qt's event loop).
// Not synchronised: its owner serialises every call, the const ones included.
//
// A binary heap, so a queue that holds many items (a logger's lines, say) adds and takes each in
// logarithmic time. Cancelled entries leave lazily: when they reach the front, and all at once
// whenever the heap has doubled since the last sweep, so cancelled work cannot pile up.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {

class TimerQueue {
 public:
  struct Entry {
    MonotonicTime fireAt;
    std::uint64_t order;
    WorkItem item;
    std::optional<Duration> interval;  // set for repeating work
  };

  // `now + delay`, where a negative delay counts as none and a far-future one saturates.
  static MonotonicTime deadlineAfter(MonotonicTime now, Duration delay) {
    return saturatingAdd(now, std::max(delay, Duration::zero()));
  }

  // Adds work due at `fireAt`, repeating every `interval` (at least 1 ns) when one is given.
  WorkItem add(MonotonicTime fireAt, std::optional<Duration> interval, std::function<void()> work);
  // Takes the earliest pending entry due at or before `limit`.
  std::optional<Entry> takeDue(MonotonicTime limit);
  // Puts a repeating entry back for its next time. Done before its work runs, so that the
  // work may cancel its own item.
  void rearm(const Entry& entry);
  // Takes every entry out, pending or not, leaving the queue empty. The caller cancels them,
  // outside any lock its work might need.
  std::vector<Entry> takeAll();

  // The deadline of the earliest pending entry. Drops cancelled entries from the front.
  std::optional<MonotonicTime> nextDeadline() const;
  std::size_t pendingCount() const;

  // Runs a taken entry's work unless it was cancelled; a one-shot entry is finished afterwards.
  // Re-arm a repeating entry first.
  static void perform(const Entry& entry);

 private:
  // Below this many entries no sweep is worth its pass.
  static constexpr std::size_t kSmallestSweep = 64;

  void push(Entry entry);
  // Pops cancelled entries off the front, so that the front is pending or the heap is empty.
  void dropCancelledFront() const;

  // A heap whose front is the earliest (deadline, then order). Mutable because dropping
  // cancelled entries changes nothing a caller can see.
  mutable std::vector<Entry> entries_;
  std::size_t sweepAt_ = kSmallestSweep;
  std::uint64_t nextOrder_ = 0;
};

}  // namespace lumaro
