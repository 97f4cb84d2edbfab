#pragma once

// What the PulseAudio backends share around libpulse's threaded main loop: its lock as a scoped
// guard, a bounded wait for a condition the loop's callbacks signal, and running one request to
// its end. Private to the Linux backends' sources (it includes libpulse). Callers hold the loop's
// lock, on any thread but the loop's own.

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/rtclock.h>
#include <pulse/thread-mainloop.h>

#include "Foundation/Time.h"

namespace lumaro::platform {

class PulseMainLoopLock {
 public:
  explicit PulseMainLoopLock(pa_threaded_mainloop* loop) : loop_(loop) {
    pa_threaded_mainloop_lock(loop_);
  }
  PulseMainLoopLock(const PulseMainLoopLock&) = delete;
  PulseMainLoopLock& operator=(const PulseMainLoopLock&) = delete;
  ~PulseMainLoopLock() { pa_threaded_mainloop_unlock(loop_); }

 private:
  pa_threaded_mainloop* loop_;
};

// Whole microseconds, never below 0.
pa_usec_t pulseMicroseconds(Duration duration);

// Waits until `done` holds or `timeout` passes; every callback that can change `done` must
// signal the loop. Returns `done()` at the end.
template <class Done>
bool waitForPulse(pa_threaded_mainloop* loop, pa_context* context, Duration timeout,
                  const Done& done) {
  if (done()) {
    return true;
  }
  struct Wait {
    pa_threaded_mainloop* loop;
    bool timedOut;
  } wait{loop, false};
  pa_time_event* timer = pa_context_rttime_new(
      context, pa_rtclock_now() + pulseMicroseconds(timeout),
      [](pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata) {
        auto* waiting = static_cast<Wait*>(userdata);
        waiting->timedOut = true;
        pa_threaded_mainloop_signal(waiting->loop, 0);
      },
      &wait);
  if (timer == nullptr) {
    return false;
  }
  while (!done() && !wait.timedOut) {
    pa_threaded_mainloop_wait(loop);
  }
  pa_threaded_mainloop_get_api(loop)->time_free(timer);
  return done();
}

// Runs the request to its end and releases it; its callbacks have run by then. Gives the state
// it ended in: PA_OPERATION_DONE, PA_OPERATION_CANCELLED (it failed), or PA_OPERATION_RUNNING
// when it outlasted the time-out (it is cancelled then). `operation` is not null.
pa_operation_state_t completePulseOperation(pa_threaded_mainloop* loop, pa_context* context,
                                            Duration timeout, pa_operation* operation);

}  // namespace lumaro::platform
