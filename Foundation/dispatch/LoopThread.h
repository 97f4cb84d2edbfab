#pragma once

// A dedicated thread with its own loop (the event-tap and HID report threads). Other threads
// run short operations there and wait for them with a time-out; an operation whose wait timed
// out is withdrawn and never starts later. The thread starts with a time-out and stops with a
// bounded join. Each start makes a DedicatedThread, whose state lives in a block shared with the
// thread, so a thread that outlives the join touches nothing freed.
// start/stop: one controlling thread; perform: any thread.

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {

class DedicatedThread;

class LoopThread {
 public:
  explicit LoopThread(std::string name);
  LoopThread(const LoopThread&) = delete;
  LoopThread& operator=(const LoopThread&) = delete;
  // Stops with a join bounded by half a second.
  ~LoopThread();

  // Starts the thread unless it runs already. True when the thread is running and ready
  // within the time-out; a start that timed out stops what it began and answers false.
  bool start(Duration timeout);
  // Stops the loop and waits at most `waitTimeout` for the thread to end. True when it ended
  // in time or there was none.
  bool stop(Duration waitTimeout);
  bool isRunning() const;

  // Runs the operation on the thread and waits for it. On the thread itself it runs inline.
  // True when it ran to completion within the time-out; false when the thread is not running,
  // or when the time-out passed (then the operation, if it had not started, never runs).
  bool performAndWait(Duration timeout, std::function<void()> operation);
  // Queues the operation on the thread without waiting. False when the thread is not running.
  bool post(std::function<void()> operation);
  WorkItem postAfter(Duration delay, std::function<void()> operation);
  bool isCurrent() const;

  const std::string& name() const { return name_; }

 private:
  std::shared_ptr<DedicatedThread> snapshot() const;

  std::string name_;
  mutable std::mutex currentMutex_;
  // Shared with the callers that reach the thread from elsewhere, so that a stop and restart
  // meanwhile does not free it under them.
  std::shared_ptr<DedicatedThread> current_;
};

}  // namespace lumaro
