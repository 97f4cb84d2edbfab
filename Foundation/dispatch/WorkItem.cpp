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
  // The body is copied so that a repeating item that cancels itself, or a queue that drops
  // the item while it runs, does not destroy the callable under its own feet.
  auto body = state_->body;
  if (body) {
    body();
  }
  return true;
}

void WorkItem::markFinished() const {
  if (state_) {
    state_->finished = true;
  }
}

}  // namespace lumaro
