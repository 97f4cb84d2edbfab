#pragma once

// A serial queue that work is handed to: the one operation set that code needing "its own
// queue" depends on, so the queue can be a real thread in the application and run on virtual
// time in tests. Backends: SerialWorkQueue (a SerialQueue's thread), VirtualWorkQueue (a
// virtual clock, run by the test).

#include <functional>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {

class SerialQueue;

class WorkQueue {
 public:
  virtual ~WorkQueue() = default;

  // Any thread. Runs the work later on the queue, after the work posted before it; never inline.
  virtual void post(std::function<void()> work) = 0;
  // Any thread. Runs the work once on the queue after the delay unless the item is cancelled.
  virtual WorkItem postAfter(Duration delay, std::function<void()> work) = 0;
  // Any thread. Runs the work after `delay`, then every `interval`, until the item is
  // cancelled (also from inside the work itself).
  virtual WorkItem scheduleRepeating(Duration delay, Duration interval,
                                     std::function<void()> work) = 0;
  // Any thread but the queue's. Runs the work after the work posted before it and returns when
  // it has run: the synchronous hand-over of a store's operation or a flush. On the queue itself
  // the work runs inline.
  virtual void sync(const std::function<void()>& work) = 0;
  // True while the calling thread is running this queue's work.
  virtual bool isCurrent() const = 0;
};

// A WorkQueue over a SerialQueue, which outlives it. Any thread.
class SerialWorkQueue final : public WorkQueue {
 public:
  explicit SerialWorkQueue(SerialQueue& queue) : queue_(queue) {}

  void post(std::function<void()> work) override;
  WorkItem postAfter(Duration delay, std::function<void()> work) override;
  WorkItem scheduleRepeating(Duration delay, Duration interval,
                             std::function<void()> work) override;
  void sync(const std::function<void()>& work) override;
  bool isCurrent() const override;

 private:
  SerialQueue& queue_;
};

}  // namespace lumaro
