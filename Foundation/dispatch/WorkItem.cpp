#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {

WorkItem::WorkItem(std::function<void()> body) : state_(std::make_shared<State>()) {
  state_->body = std::move(body);
}

void WorkItem::cancel() const {
  if (state_) {
    state_->cancelled = true;
  }
}

bool WorkItem::isCancelled() const {
  return state_ && state_->cancelled;
}

bool WorkItem::isPending() const {
  return state_ && !state_->cancelled && !state_->finished;
}

bool WorkItem::perform() const {
  if (!state_ || state_->cancelled || state_->finished) {
    return false;
  }
  // The state is held for the call so that a queue that drops the item while it runs does not
  // destroy the callable under its own feet; cancelling only marks it, and nothing replaces the
  // body once made, so the callable itself need not be copied at every run.
  const std::shared_ptr<const State> state = state_;
  if (state->body) {
    state->body();
  }
  return true;
}

void WorkItem::markFinished() const {
  if (state_) {
    state_->finished = true;
  }
}

}  // namespace lumaro
