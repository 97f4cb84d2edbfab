#pragma once

// A main queue run by the thread that calls run(), for processes without a GUI event loop
// (command modes, the helper service). Posting: any thread; run/quit: the main thread.

#include <memory>
#include <thread>

#include "Foundation/dispatch/MainQueue.h"

namespace lumaro {

class TaskLoop;

class EventLoopMainQueue final : public MainQueue {
 public:
  EventLoopMainQueue();
  ~EventLoopMainQueue() override;

  void post(std::function<void()> work) override;
  WorkItem postAfter(Duration delay, std::function<void()> work) override;
  WorkItem scheduleRepeating(Duration delay, Duration interval,
                             std::function<void()> work) override;
  bool isCurrent() const override;
  bool runUntil(MonotonicTime deadline, const std::function<bool()>& done) override;
  const Clock& clock() const override { return clock_; }

  // Runs posted work until quit() is called.
  void run();
  void quit();

 private:
  SystemClock clock_;
  std::unique_ptr<TaskLoop> loop_;
  std::thread::id owner_;
};

}  // namespace lumaro
