#pragma once

// A main queue on a virtual clock, for tests: nothing runs until the test advances time or
// drains the queue, and then work runs in deadline order (ties in posting order).
// Posting is allowed from any thread; running happens on the thread that drives the queue.

#include <mutex>
#include <thread>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/TimerQueue.h"

namespace lumaro {

// A clock whose uptime and wall time move only when told. Wall time moves with uptime.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(Date start = Date{800000000.0},
                        MonotonicTime uptime = uptimeAt(fromSeconds(1000)));

  Date now() const override;
  MonotonicTime uptime() const override;

  void advance(Duration by);
  void setUptime(MonotonicTime uptime);
  // Moves wall time alone (a clock change), leaving uptime where it is.
  void setNow(Date now);

 private:
  mutable std::mutex mutex_;
  Date wallAtOrigin_;
  MonotonicTime origin_;
  MonotonicTime uptime_;
};

class VirtualMainQueue final : public MainQueue {
 public:
  VirtualMainQueue();
  explicit VirtualMainQueue(VirtualClock& clock);
  ~VirtualMainQueue() override;

  void post(std::function<void()> work) override;
  WorkItem postAfter(Duration delay, std::function<void()> work) override;
  WorkItem scheduleRepeating(Duration delay, Duration interval,
                             std::function<void()> work) override;
  bool isCurrent() const override;
  bool runUntil(MonotonicTime deadline, const std::function<bool()>& done) override;
  const Clock& clock() const override { return *clock_; }

  VirtualClock& virtualClock() { return *clock_; }

  // Runs everything due now, including work that due work posts for now. Returns the count.
  std::size_t runDue();
  // Moves time forward by `by`, running each due item at its own time, in order.
  std::size_t advance(Duration by);
  // Moves time to the next deadline and runs what is due then. False when nothing is queued.
  bool advanceToNext();
  // Number of queued items that may still run.
  std::size_t pendingCount() const;
  // Deadline of the earliest pending item, if any.
  std::optional<MonotonicTime> nextDeadline() const;

 private:
  using Entry = TimerQueue::Entry;

  WorkItem enqueue(Duration delay, std::optional<Duration> interval, std::function<void()> work);
  // Takes the earliest live entry due at or before `limit`.
  std::optional<Entry> takeDue(MonotonicTime limit);
  void runEntry(Entry entry);

  std::unique_ptr<VirtualClock> ownedClock_;
  VirtualClock* clock_;
  std::thread::id owner_;
  mutable std::mutex mutex_;
  TimerQueue timers_;
};

}  // namespace lumaro
