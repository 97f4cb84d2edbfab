#pragma once

// The loop behind every real queue: timed work in deadline order on whichever thread runs it.
// Any thread may add work; one thread at a time runs the loop. Shared by its owner and its
// thread, so a thread that outlives its owner's bounded join still has a live loop to finish.
// A runner that waits on something other than this loop (descriptors) runs it pass by pass with
// runDue() and is woken by the function given at construction.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "Foundation/Time.h"
#include "Foundation/dispatch/TimerQueue.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {

class TaskLoop {
 public:
  TaskLoop() = default;
  // `wake` is called, on the adding or stopping thread and outside the loop's lock, whenever
  // work is added or the loop stops.
  explicit TaskLoop(std::function<void()> wake) : wakeRunner_(std::move(wake)) {}
  TaskLoop(const TaskLoop&) = delete;
  TaskLoop& operator=(const TaskLoop&) = delete;

  WorkItem add(Duration delay, std::optional<Duration> interval, std::function<void()> work);

  // Records the calling thread as the one that runs this loop (for isCurrent()).
  void markRunner();
  // Runs work until stop() is called.
  void run();
  // Runs due work until `done` answers true or the deadline passes (nested use).
  bool runUntil(MonotonicTime deadline, const std::function<bool()>& done);
  // Runs the work already due, none once stopped, without waiting; answers how long until the
  // next work falls due (none when nothing is queued).
  std::optional<Duration> runDue();
  // Ends run() and refuses work from now on; what was queued is cancelled and dropped here.
  void stop();
  // As stop(), but leaves what was queued, unrun, for a later stop() to drop: the runner's, so
  // that what the work holds is released on the runner's thread.
  void close();
  bool isStopped() const;
  bool isCurrent() const;

 private:
  using Entry = TimerQueue::Entry;
  // Waits for and takes the next due entry; none when stopped or past `deadline`.
  std::optional<Entry> next(std::optional<MonotonicTime> deadline,
                            const std::function<bool()>& done);
  void runEntry(Entry entry);
  // Outside the lock.
  void notifyRunner();

  const SystemClock clock_;  // deadlines are the host's uptime, as its queues report it
  const std::function<void()> wakeRunner_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  TimerQueue timers_;
  bool stopped_ = false;
  std::thread::id runner_;
};

}  // namespace lumaro
