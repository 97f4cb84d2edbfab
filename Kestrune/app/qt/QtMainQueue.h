#pragma once

// The application's main queue: Foundation's main queue over Qt's event loop. Work waits in
// the queue's own deadline order and one Qt timer wakes the loop for the earliest item, which
// runs on its own turn of the event loop, so Qt's events interleave with the queue's work. A
// nested pass is a local event loop bounded by its deadline. Made and destroyed on the thread
// that runs the Qt event loop, after the Qt application object exists; posting from any thread.

#include <memory>
#include <thread>

#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {

class QtMainQueue final : public lumaro::MainQueue {
 public:
  // Measures on the system's clock.
  QtMainQueue();
  // Measures on `clock`, whose uptime must follow real time; it outlives the queue. (A run drawn
  // for a reference image shows a fixed wall time.)
  explicit QtMainQueue(const lumaro::Clock& clock);
  // Cancels the work still queued.
  ~QtMainQueue() override;
  QtMainQueue(const QtMainQueue&) = delete;
  QtMainQueue& operator=(const QtMainQueue&) = delete;

  void post(std::function<void()> work) override;
  lumaro::WorkItem postAfter(lumaro::Duration delay, std::function<void()> work) override;
  lumaro::WorkItem scheduleRepeating(lumaro::Duration delay, lumaro::Duration interval,
                                     std::function<void()> work) override;
  bool isCurrent() const override;
  bool runUntil(lumaro::MonotonicTime deadline, const std::function<bool()>& done) override;
  const lumaro::Clock& clock() const override { return clock_; }

  // Any thread. Whether work is due by now (repeating work too, when its time has come again).
  // Run the queue until this is false to have what was posted for now happen, and what that
  // posted in turn.
  bool hasWorkDue() const;

 private:
  class Dispatcher;

  lumaro::WorkItem add(lumaro::Duration delay, std::optional<lumaro::Duration> interval,
                       std::function<void()> work);

  lumaro::SystemClock systemClock_;
  const lumaro::Clock& clock_;
  std::thread::id owner_;
  std::unique_ptr<Dispatcher> dispatcher_;
};

}  // namespace kestrune
