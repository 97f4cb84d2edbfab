#pragma once

// A serial queue that work is handed to: the one operation set that code needing "its own
// queue" depends on, so the queue can be a real thread in the application and run on virtual
// time in tests. Backends: SerialWorkQueue (a SerialQueue's thread), VirtualWorkQueue (a
// virtual clock, run by the test).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
  // Any thread. Like sync(), but waits at most `timeout`: true when the work has run by then.
  // Past the time-out the caller goes on and the work still runs on the queue, later; a caller
  // that must not wait on another process (the main queue) hands work over this way.
  virtual bool syncFor(Duration timeout, std::function<void()> work) = 0;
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
  bool syncFor(Duration timeout, std::function<void()> work) override;
  bool isCurrent() const override;

 private:
  SerialQueue& queue_;
};

// A work queue with a named thread of its own (a SerialQueue it owns): what the composition root
// makes for a component's off-main work. Destroying it runs the work already posted for now and
// joins the thread, or, from its own work, stops after that work without joining. Any thread.
class ThreadWorkQueue final : public WorkQueue {
 public:
  explicit ThreadWorkQueue(std::string label);
  ~ThreadWorkQueue() override;
  ThreadWorkQueue(const ThreadWorkQueue&) = delete;
  ThreadWorkQueue& operator=(const ThreadWorkQueue&) = delete;

  void post(std::function<void()> work) override;
  WorkItem postAfter(Duration delay, std::function<void()> work) override;
  WorkItem scheduleRepeating(Duration delay, Duration interval,
                             std::function<void()> work) override;
  void sync(const std::function<void()>& work) override;
  bool syncFor(Duration timeout, std::function<void()> work) override;
  bool isCurrent() const override;

 private:
  std::unique_ptr<SerialQueue> queue_;
};

// Makes a work queue with the given label: how a component that needs a queue per task (a
// recording's writer) gets its queues from the composition root, or from a test.
using WorkQueueFactory = std::function<std::unique_ptr<WorkQueue>(std::string_view label)>;

// Queues of their own threads, named by their labels.
WorkQueueFactory threadWorkQueues();

}  // namespace lumaro
