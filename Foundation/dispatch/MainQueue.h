#pragma once

// The main queue: where all model state lives. Other threads hop here with post().

#include <functional>
#include <optional>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {

class MainQueue {
 public:
  virtual ~MainQueue() = default;

  // Any thread. Runs the work on a later turn of the main queue, never inline.
  virtual void post(std::function<void()> work) = 0;

  // Any thread. Runs the work once after the delay unless the returned item is cancelled.
  // A zero or negative delay runs on a later turn, never inline.
  virtual WorkItem postAfter(Duration delay, std::function<void()> work) = 0;

  // Any thread. Runs the work after `delay`, then every `interval`, until the item is
  // cancelled (also from inside the work itself).
  virtual WorkItem scheduleRepeating(Duration delay, Duration interval,
                                     std::function<void()> work) = 0;

  // True on the thread that runs this queue.
  virtual bool isCurrent() const = 0;

  // Main queue only. Runs due work (re-entrantly) until `done` answers true or the monotonic
  // deadline passes, asking both before each item; work due at or after the deadline stays
  // queued. Returns whether `done` answered true.
  virtual bool runUntil(MonotonicTime deadline, const std::function<bool()>& done) = 0;

  // The clock this queue measures its delays on.
  virtual const Clock& clock() const = 0;
};

}  // namespace lumaro
