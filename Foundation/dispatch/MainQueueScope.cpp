#include "Foundation/dispatch/MainQueueScope.h"

namespace lumaro {

MainQueueScope::MainQueueScope(MainQueue& queue)
    : queue_(queue), state_(std::make_shared<State>()) {}

MainQueueScope::~MainQueueScope() {
  end();
}

std::function<void()> MainQueueScope::scoped(std::function<void()> work) const {
  return [state = state_, work = std::move(work)] {
    if (state->live) {
      work();
    }
  };
}

void MainQueueScope::post(std::function<void()> work) {
  queue_.post(scoped(std::move(work)));
}

WorkItem MainQueueScope::postAfter(Duration delay, std::function<void()> work) {
  return queue_.postAfter(delay, scoped(std::move(work)));
}

WorkItem MainQueueScope::scheduleRepeating(Duration delay, Duration interval,
                                           std::function<void()> work) {
  return queue_.scheduleRepeating(delay, interval, scoped(std::move(work)));
}

void MainQueueScope::end() {
  state_->live = false;
}

}  // namespace lumaro
