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

bool SerialWorkQueue::isCurrent() const {
  return queue_.isCurrent();
}

}  // namespace lumaro
