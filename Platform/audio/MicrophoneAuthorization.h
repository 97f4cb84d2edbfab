#pragma once

// Whether the user lets the application record from the microphones, and the one question that
// asks them. Any thread.

#include <functional>

namespace lumaro::platform {

enum class MicrophoneAuthorizationStatus { notDetermined, restricted, denied, authorized };

class MicrophoneAuthorization {
 public:
  virtual ~MicrophoneAuthorization() = default;

  virtual MicrophoneAuthorizationStatus status() const = 0;
  // Asks the user once the status is undetermined, else answers from the decided status. The
  // answer (access granted or not) comes once, on any thread, possibly before this returns.
  virtual void requestAccess(std::function<void(bool granted)> completion) = 0;
};

}  // namespace lumaro::platform
