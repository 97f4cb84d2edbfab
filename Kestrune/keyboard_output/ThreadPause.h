#pragma once

// Holding the calling thread still for a while: the pauses that an application receiving the
// keyboard output's events needs between them (the edges of a chord, the wheel chunks of a page
// scroll). Any thread.

#include "Foundation/Time.h"

namespace kestrune {

class ThreadPause {
 public:
  virtual ~ThreadPause() = default;

  // Returns once the duration has passed.
  virtual void pause(lumaro::Duration duration) = 0;
};

// The host's pause: the calling thread sleeps. Keeps no state; any thread.
class SleepingThreadPause final : public ThreadPause {
 public:
  void pause(lumaro::Duration duration) override;
};

}  // namespace kestrune
