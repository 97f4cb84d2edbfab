#pragma once

// A named serial queue on its own thread: work runs one item at a time in the order posted
// (delayed work in deadline order). Any thread. Destruction runs the work already posted for
// now, cancels delayed work, and joins the thread; a queue destroyed by its own work stops after
// the work already posted without joining.

#include <memory>
#include <string>
#include <thread>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {

class TaskLoop;

class SerialQueue {
 public:
  explicit SerialQueue(std::string name);
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;
  ~SerialQueue();

  const std::string& name() const { return name_; }
  void async(std::function<void()> work);
  // Runs the work on the queue and waits for it; on the queue itself it runs inline.
  void sync(const std::function<void()>& work);
  // Runs the work on the queue and waits for it at most `timeout`: true when it has run by then,
  // false past the time-out (it still runs, later) or when the queue is shutting down. On the
  // queue itself it runs inline.
  bool syncFor(Duration timeout, std::function<void()> work);
  WorkItem asyncAfter(Duration delay, std::function<void()> work);
  // Runs the work after `delay`, then every `interval`, until the item is cancelled.
  WorkItem scheduleRepeating(Duration delay, Duration interval, std::function<void()> work);
  bool isCurrent() const;

 private:
  std::string name_;
  std::shared_ptr<TaskLoop> loop_;
  std::thread thread_;
};

// Names the calling thread (shortened to what the OS keeps).
void setCurrentThreadName(const std::string& name);

}  // namespace lumaro
