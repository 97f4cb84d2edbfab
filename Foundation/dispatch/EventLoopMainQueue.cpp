#include "Foundation/dispatch/EventLoopMainQueue.h"

#include "Foundation/dispatch/TaskLoop.h"

namespace lumaro {

EventLoopMainQueue::EventLoopMainQueue()
    : loop_(std::make_unique<TaskLoop>()), owner_(std::this_thread::get_id()) {
  loop_->markRunner();
}

EventLoopMainQueue::~EventLoopMainQueue() {
  loop_->stop();
}

void EventLoopMainQueue::post(std::function<void()> work) {
  loop_->add(Duration::zero(), std::nullopt, std::move(work));
}

WorkItem EventLoopMainQueue::postAfter(Duration delay, std::function<void()> work) {
  return loop_->add(delay, std::nullopt, std::move(work));
}

WorkItem EventLoopMainQueue::scheduleRepeating(Duration delay, Duration interval,
                                               std::function<void()> work) {
  return loop_->add(delay, interval, std::move(work));
}

bool EventLoopMainQueue::isCurrent() const {
  return std::this_thread::get_id() == owner_;
}

bool EventLoopMainQueue::runUntil(MonotonicTime deadline, const std::function<bool()>& done) {
  // The loop measures on the steady clock, as does clock().uptime().
  return loop_->runUntil(deadline, done);
}

void EventLoopMainQueue::run() {
  loop_->run();
}

void EventLoopMainQueue::quit() {
  loop_->stop();
}

}  // namespace lumaro
