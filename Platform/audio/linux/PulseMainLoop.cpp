#include "Platform/audio/linux/PulseMainLoop.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace lumaro::platform {

pa_usec_t pulseMicroseconds(Duration duration) {
  return static_cast<pa_usec_t>(std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::microseconds>(duration).count()));
}

pa_operation_state_t completePulseOperation(pa_threaded_mainloop* loop, pa_context* context,
                                            Duration timeout, pa_operation* operation) {
  pa_operation_set_state_callback(
      operation,
      [](pa_operation*, void* userdata) {
        pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(userdata), 0);
      },
      loop);
  waitForPulse(loop, context, timeout,
               [operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
  const pa_operation_state_t state = pa_operation_get_state(operation);
  if (state == PA_OPERATION_RUNNING) {
    pa_operation_cancel(operation);
  }
  pa_operation_set_state_callback(operation, nullptr, nullptr);
  pa_operation_unref(operation);
  return state;
}

}  // namespace lumaro::platform
