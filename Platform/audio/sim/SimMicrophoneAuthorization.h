#pragma once

// A scripted microphone permission: undetermined until a test decides it, with the user's
// answer to each request given by the test. Any thread.

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "Platform/audio/MicrophoneAuthorization.h"

namespace lumaro::platform {

class SimMicrophoneAuthorization final : public MicrophoneAuthorization {
 public:
  MicrophoneAuthorizationStatus status() const override;
  // An undetermined request waits for answerRequests(); a decided one answers at once.
  void requestAccess(std::function<void(bool granted)> completion) override;

  void setStatus(MicrophoneAuthorizationStatus status);
  // The user answers every request waiting: the status becomes authorized or denied, and each
  // waiting request is answered on the calling thread, in order. How many were answered.
  std::size_t answerRequests(bool granted);
  // How many requests have been made.
  std::size_t requestCount() const;

 private:
  mutable std::mutex mutex_;
  MicrophoneAuthorizationStatus status_ = MicrophoneAuthorizationStatus::notDetermined;
  std::vector<std::function<void(bool)>> waiting_;
  std::size_t requests_ = 0;
};

}  // namespace lumaro::platform
