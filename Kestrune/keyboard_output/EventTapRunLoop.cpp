#include "Kestrune/keyboard_output/EventTapRunLoop.h"

#include "Foundation/Log.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

EventTapRunLoop::EventTapRunLoop(lumaro::Duration startTimeout) : thread_(kThreadName) {
  thread_.start(startTimeout);
}

bool EventTapRunLoop::performAndWait(lumaro::Duration timeout, std::function<void()> work) {
  return thread_.performAndWait(timeout, std::move(work));
}

bool EventTapPort::activate(EventTapRunLoop& runLoop, lumaro::platform::EventTap& port,
                            lumaro::platform::EventTapLoopSource& source) {
  port.enable(false);
  auto& thread = runLoop.thread();
  if (runLoop.performAndWait([&source, &thread] { source.attach(thread); })) {
    port.enable(true);
    return true;
  }
  lumaro::writeLog("EVENT TAP phase=failed action=activate result=failed reason=run_loop_timeout");
  release(runLoop, &port, &source);
  return false;
}

void EventTapPort::release(EventTapRunLoop& runLoop, lumaro::platform::EventTap* port,
                           lumaro::platform::EventTapLoopSource* source) {
  if (port) {
    port->enable(false);
  }
  if (runLoop.performAndWait([port, source] {
        if (source) {
          source->detach();
        }
        if (port) {
          port->invalidate();
        }
      })) {
    return;
  }
  lumaro::writeLog(
      "EVENT TAP phase=timed_out action=release result=fallback reason=run_loop_timeout");
  if (source) {
    source->invalidate();
  }
  if (port) {
    port->invalidate();
  }
}

}  // namespace kestrune
