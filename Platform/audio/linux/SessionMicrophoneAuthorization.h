#pragma once

// The microphone permission of a Linux session: the desktop asks no question, and the sound
// server lets every process of the user record, so access is always granted. Any thread.

#include "Platform/audio/MicrophoneAuthorization.h"

namespace lumaro::platform {

class SessionMicrophoneAuthorization final : public MicrophoneAuthorization {
 public:
  MicrophoneAuthorizationStatus status() const override {
    return MicrophoneAuthorizationStatus::authorized;
  }
  void requestAccess(std::function<void(bool granted)> completion) override { completion(true); }
};

}  // namespace lumaro::platform
