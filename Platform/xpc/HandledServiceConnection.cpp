#include "Platform/xpc/HandledServiceConnection.h"

namespace lumaro::platform {

void HandledServiceConnection::setCodeSigningRequirement(std::string requirement) {
  std::lock_guard lock(mutex_);
  requirement_ = std::move(requirement);
}

void HandledServiceConnection::setExportedObject(ServiceRequestHandler handler) {
  std::lock_guard lock(mutex_);
  exported_ = std::move(handler);
}

void HandledServiceConnection::setInvalidationHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  onInvalidated_ = std::move(handler);
}

void HandledServiceConnection::setInterruptionHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  onInterrupted_ = std::move(handler);
}

std::optional<std::string> HandledServiceConnection::requirement() const {
  std::lock_guard lock(mutex_);
  return requirement_;
}

ServiceRequestHandler HandledServiceConnection::exportedObject() const {
  std::lock_guard lock(mutex_);
  return ended_ ? nullptr : exported_;
}

void HandledServiceConnection::end(bool interrupted) {
  std::function<void()> invalidated;
  std::function<void()> interruptedHandler;
  {
    std::lock_guard lock(mutex_);
    if (ended_) {
      return;
    }
    ended_ = true;
    invalidated = std::move(onInvalidated_);
    interruptedHandler = std::move(onInterrupted_);
    exported_ = nullptr;
  }
  if (interrupted && interruptedHandler) {
    interruptedHandler();
  } else if (invalidated) {
    invalidated();
  }
}

bool HandledServiceConnection::hasEnded() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

}  // namespace lumaro::platform
