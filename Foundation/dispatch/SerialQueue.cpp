#include "Foundation/dispatch/SerialQueue.h"

#include <pthread.h>

#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "Foundation/dispatch/PendingWork.h"
#include "Foundation/dispatch/TaskLoop.h"

namespace lumaro {

void setCurrentThreadName(const std::string& name) {
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

SerialQueue::SerialQueue(std::string name)
    : name_(std::move(name)), loop_(std::make_shared<TaskLoop>()) {
  std::promise<void> started;
  auto ready = started.get_future();
  thread_ = std::thread([loop = loop_, name = name_, &started] {
    setCurrentThreadName(name);
    loop->markRunner();
    started.set_value();
    loop->run();
  });
  ready.wait();
}

SerialQueue::~SerialQueue() {
  loop_->add(Duration::zero(), std::nullopt, [loop = loop_.get()] { loop->stop(); });
  if (loop_->isCurrent()) {
    // Released by its own work: the thread cannot join itself. It finishes the work already
    // posted and stops on its own, keeping the shared loop alive until then.
    thread_.detach();
    return;
  }
  thread_.join();
}

void SerialQueue::async(std::function<void()> work) {
  loop_->add(Duration::zero(), std::nullopt, std::move(work));
}

void SerialQueue::sync(const std::function<void()>& work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  WorkItem item = loop_->add(Duration::zero(), std::nullopt, [&] {
    work();
    done.set_value();
  });
  if (item.isCancelled()) {
    return;  // the queue is shutting down
  }
  finished.wait();
}

bool SerialQueue::syncFor(Duration timeout, std::function<void()> work) {
  if (isCurrent()) {
    work();
    return true;
  }
  // Shared with the queued work, which may run after the caller has stopped waiting: it is not
  // withdrawn on a time-out.
  auto pending = std::make_shared<detail::PendingWork>();
  pending->work = std::move(work);
  WorkItem item = loop_->add(Duration::zero(), std::nullopt,
                             [run = std::make_shared<detail::PendingRun>(pending)] { run->run(); });
  if (item.isCancelled()) {
    return false;  // the queue is shutting down
  }
  std::unique_lock lock(pending->mutex);
  return pending->ended.wait_for(lock, timeout, [&pending] { return pending->finished; }) &&
         pending->ran;
}

WorkItem SerialQueue::asyncAfter(Duration delay, std::function<void()> work) {
  return loop_->add(delay, std::nullopt, std::move(work));
}

WorkItem SerialQueue::scheduleRepeating(Duration delay, Duration interval,
                                        std::function<void()> work) {
  return loop_->add(delay, interval, std::move(work));
}

bool SerialQueue::isCurrent() const {
  return loop_->isCurrent();
}

}  // namespace lumaro
