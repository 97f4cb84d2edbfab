#pragma once

// The phone remote's state as the coordinator publishes it: idle from the start and whenever the
// nearby servers stop.

namespace kestrune {

enum class PhoneRemoteSessionState {
  idle,
  unavailable,
};

}  // namespace kestrune
