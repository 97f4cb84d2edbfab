#pragma once

// The timer of every voice-session component and of the Mac microphone session: a delayed
// operation on the main queue, and the handle that cancels it. Each component receives a
// VoiceFnTapSchedule at construction (mainQueueSchedule in the application, any function of the
// same shape in a test) and makes all its timers through it. Main queue only.

#include <functional>

namespace lumaro {
class MainQueue;
}

namespace kestrune {

struct VoiceFnTapScheduledTask {
  // Cancels the scheduled operation; copies of a task cancel the same operation. Cancelling
  // after the operation ran, or twice, does nothing.
  std::function<void()> cancellation;

  void cancel() const {
    if (cancellation) {
      cancellation();
    }
  }

  // Runs `operation` once on `queue` after `after` seconds on the queue's monotonic clock, on a
  // later turn even for a delay of 0 (a negative or not-a-number delay counts as 0, a delay too
  // long to represent as the longest one), unless the task is cancelled before it begins. The
  // task does not keep the operation's owner alive: operations capture their owner weakly and
  // check its state when they run. The queue must outlive the task.
  static VoiceFnTapScheduledTask mainQueue(lumaro::MainQueue& queue, double after,
                                           std::function<void()> operation);
};

// (delay in seconds, operation) → the task that cancels it.
using VoiceFnTapSchedule =
    std::function<VoiceFnTapScheduledTask(double after, std::function<void()> operation)>;

// VoiceFnTapScheduledTask::mainQueue on one queue, which must outlive every task it makes.
VoiceFnTapSchedule mainQueueSchedule(lumaro::MainQueue& queue);

}  // namespace kestrune
