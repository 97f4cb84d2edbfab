#include "Kestrune/keyboard_output/ApplicationFocusRequestGate.h"

#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {

std::uint64_t ApplicationFocusRequestGate::nextRequestID() {
  std::lock_guard lock(mutex_);
  return ++latestRequestID_;
}

bool ApplicationFocusRequestGate::isCurrent(std::uint64_t requestID) const {
  std::lock_guard lock(mutex_);
  return latestRequestID_ == requestID;
}

void completeComposerFocus(bool result, std::uint64_t requestID,
                           const ApplicationFocusRequestGate& requestGate,
                           const std::function<void(bool)>& completion,
                           lumaro::MainQueue& mainQueue) {
  if (!completion) {
    return;
  }
  auto deliver = [result, requestID, &requestGate, completion] {
    if (requestGate.isCurrent(requestID)) {
      completion(result);
    }
  };
  if (mainQueue.isCurrent()) {
    deliver();
  } else {
    mainQueue.post(std::move(deliver));
  }
}

}  // namespace kestrune
