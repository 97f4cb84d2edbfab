#include "Foundation/dispatch/WorkQueue.h"

#include "Foundation/dispatch/SerialQueue.h"

namespace lumaro {

void SerialWorkQueue::post(std::function<void()> work) {
  queue_.async(std::move(work));
}

WorkItem SerialWorkQueue::postAfter(Duration delay, std::function<void()> work) {
  return queue_.asyncAfter(delay, std::move(work));
}

WorkItem SerialWorkQueue::scheduleRepeating(Duration delay, Duration interval,
                                            std::function<void()> work) {
  return queue_.scheduleRepeating(delay, interval, std::move(work));
}

void SerialWorkQueue::sync(const std::function<void()>& work) {
  queue_.sync(work);
}

bool SerialWorkQueue::syncFor(Duration timeout, std::function<void()> work) {
  return queue_.syncFor(timeout, std::move(work));
}

bool SerialWorkQueue::isCurrent() const {
  return queue_.isCurrent();
}

ThreadWorkQueue::ThreadWorkQueue(std::string label)
    : queue_(std::make_unique<SerialQueue>(std::move(label))) {}

ThreadWorkQueue::~ThreadWorkQueue() = default;

void ThreadWorkQueue::post(std::function<void()> work) {
  queue_->async(std::move(work));
}

WorkItem ThreadWorkQueue::postAfter(Duration delay, std::function<void()> work) {
  return queue_->asyncAfter(delay, std::move(work));
}

WorkItem ThreadWorkQueue::scheduleRepeating(Duration delay, Duration interval,
                                            std::function<void()> work) {
  return queue_->scheduleRepeating(delay, interval, std::move(work));
}

void ThreadWorkQueue::sync(const std::function<void()>& work) {
  queue_->sync(work);
}

bool ThreadWorkQueue::syncFor(Duration timeout, std::function<void()> work) {
  return queue_->syncFor(timeout, std::move(work));
}

bool ThreadWorkQueue::isCurrent() const {
  return queue_->isCurrent();
}

WorkQueueFactory threadWorkQueues() {
  return [](std::string_view label) -> std::unique_ptr<WorkQueue> {
    return std::make_unique<ThreadWorkQueue>(std::string(label));
  };
}

}  // namespace lumaro
