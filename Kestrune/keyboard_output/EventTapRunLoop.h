#pragma once

// The one thread ("Lumaro.EventTap") on which every keyboard event tap of the application and
// the composer caret observer run, with its own loop: other threads run short work there and
// wait for it with a time-out. EventTapPort attaches a tap's loop source to that thread and
// detaches and invalidates it again. The tap and its source stay owned by the calling monitor;
// a monitor's tap callback holds a weak handle or lifetime token, never a bare `this` (as
// EventTapPort::callbackFor does), because a release that falls back on the calling thread can
// race a callback still running on the tap thread. One instance, in the keyboard context, started
// at construction and stopped only when it is destroyed. Any thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/Time.h"
#include "Foundation/dispatch/LoopThread.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

class EventTapRunLoop final {
 public:
  static constexpr const char* kThreadName = "Lumaro.EventTap";
  // How long a requester waits for its turn on the thread.
  static constexpr lumaro::Duration kDefaultTimeout = std::chrono::milliseconds(500);
  // How long construction waits for the thread to publish its loop.
  static constexpr lumaro::Duration kStartTimeout = std::chrono::seconds(5);

  // Starts the thread and waits for it at most `startTimeout`; after a time-out the object
  // exists without a loop and every performAndWait answers false.
  explicit EventTapRunLoop(lumaro::Duration startTimeout = kStartTimeout);
  EventTapRunLoop(const EventTapRunLoop&) = delete;
  EventTapRunLoop& operator=(const EventTapRunLoop&) = delete;

  // Runs the work on the tap thread (at once when called there) and waits for it. True when it
  // ran to completion within the time-out; false when there is no loop or the time-out passed,
  // and then the work, if it had not started, never runs.
  bool performAndWait(lumaro::Duration timeout, std::function<void()> work);
  bool performAndWait(std::function<void()> work) {
    return performAndWait(kDefaultTimeout, std::move(work));
  }
  bool isCurrent() const { return thread_.isCurrent(); }
  lumaro::LoopThread& thread() { return thread_; }

 private:
  lumaro::LoopThread thread_;
};

struct EventTapPort {
  // Attaches the source to the tap thread and enables the tap; true on success. When the
  // thread does not take the work in time it logs "EVENT TAP phase=failed action=activate ...",
  // releases port and source, and answers false.
  static bool activate(EventTapRunLoop& runLoop, lumaro::platform::EventTap& port,
                       lumaro::platform::EventTapLoopSource& source);
  // Disables the tap, detaches the source and invalidates the port on the tap thread; when the
  // thread does not take the work in time it logs "EVENT TAP phase=timed_out action=release ..."
  // and invalidates both on the calling thread instead.
  static void release(EventTapRunLoop& runLoop, lumaro::platform::EventTap* port,
                      lumaro::platform::EventTapLoopSource* source);

  // The tap callback of an owner with `bool handle(std::uint32_t type, const InputEvent&)`:
  // swallows the event when the owner answers true and passes it otherwise. It holds the owner
  // weakly and keeps it alive only for the length of a call, so a callback that outlives a
  // fallback release never reaches a destroyed owner; once the owner is gone, everything passes.
  template <typename Owner>
  static lumaro::platform::EventTapCallback callbackFor(const std::shared_ptr<Owner>& owner) {
    return [weakOwner = std::weak_ptr<Owner>(owner)](std::uint32_t type,
                                                     lumaro::platform::InputEvent& event) {
      const auto alive = weakOwner.lock();
      if (!alive) {
        return lumaro::platform::EventTapVerdict::pass;
      }
      return alive->handle(type, event) ? lumaro::platform::EventTapVerdict::swallow
                                        : lumaro::platform::EventTapVerdict::pass;
    };
  }
};

}  // namespace kestrune
