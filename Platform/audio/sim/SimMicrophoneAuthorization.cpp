#include "Platform/audio/sim/SimMicrophoneAuthorization.h"

#include <utility>

namespace lumaro::platform {

MicrophoneAuthorizationStatus SimMicrophoneAuthorization::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void SimMicrophoneAuthorization::requestAccess(std::function<void(bool granted)> completion) {
  std::unique_lock lock(mutex_);
  ++requests_;
  if (status_ == MicrophoneAuthorizationStatus::notDetermined) {
    waiting_.push_back(std::move(completion));
    return;
  }
  const bool granted = status_ == MicrophoneAuthorizationStatus::authorized;
  lock.unlock();
  completion(granted);
}

void SimMicrophoneAuthorization::setStatus(MicrophoneAuthorizationStatus status) {
  std::lock_guard lock(mutex_);
  status_ = status;
}

std::size_t SimMicrophoneAuthorization::answerRequests(bool granted) {
  std::vector<std::function<void(bool)>> waiting;
  {
    std::lock_guard lock(mutex_);
    status_ =
        granted ? MicrophoneAuthorizationStatus::authorized : MicrophoneAuthorizationStatus::denied;
    waiting = std::exchange(waiting_, {});
  }
  for (auto& completion : waiting) {
    completion(granted);
  }
  return waiting.size();
}

std::size_t SimMicrophoneAuthorization::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace lumaro::platform
