#pragma once

// The loop behind every real queue: timed work in deadline order on whichever thread runs it.
// Any thread may add work; one thread at a time runs the loop. Shared by its owner and its
// thread, so a thread that outlives its owner's bounded join still has a live loop to finish.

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
  TaskLoop(const TaskLoop&) = delete;
  TaskLoop& operator=(const TaskLoop&) = delete;

  WorkItem add(Duration delay, std::optional<Duration> interval, std::function<void()> work);

  // Records the calling thread as the one that runs this loop (for isCurrent()).
  void markRunner();
  // Runs work until stop() is called.
  void run();
  // Runs due work until `done` answers true or the deadline passes (nested use).
  bool runUntil(MonotonicTime deadline, const std::function<bool()>& done);
  void stop();
  bool isStopped() const;
  bool isCurrent() const;

 private:
  using Entry = TimerQueue::Entry;
  // Waits for and takes the next due entry; none when stopped or past `deadline`.
  std::optional<Entry> next(std::optional<MonotonicTime> deadline,
                            const std::function<bool()>& done);
  void runEntry(Entry entry);

  const SystemClock clock_;  // deadlines are the host's uptime, as its queues report it
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  TimerQueue timers_;
  bool stopped_ = false;
  std::thread::id runner_;
};

}  // namespace lumaro
