#pragma once

// The one thread on which the Linux backends' message-bus connections run (bluetoothd's and
// logind's, each a connection of its own): one sd-event loop, which each connection attaches to,
// driven by a PollThread ("Lumaro.DBus") that waits on the loop's descriptor. The composition
// root makes it before those backends and destroys it after them; each backend detaches its
// connection on the thread before it goes. A thread that outlives the bounded stop keeps the
// loop, and whatever work was still queued, until it ends, and drops them there.
// post, performAndWait: any thread; the rest: the thread that made it.

#include <chrono>
#include <functional>
#include <memory>

#include "Foundation/Time.h"

struct sd_event;

namespace lumaro::platform {

class PollThread;

class BusEventLoop final {
 public:
  static constexpr Duration kStopBound = std::chrono::seconds(2);

  // Makes the loop and starts its thread; a loop that could not start runs nothing (every post
  // answers false).
  BusEventLoop();
  // Stops the thread, waiting at most kStopBound.
  ~BusEventLoop();
  BusEventLoop(const BusEventLoop&) = delete;
  BusEventLoop& operator=(const BusEventLoop&) = delete;

  bool isRunning() const;
  bool isCurrent() const;
  // Runs `work` on the thread with the loop, before the thread next waits. False, and the work is
  // dropped, when the thread does not run.
  bool post(std::function<void(sd_event* event)> work);
  // Runs `work` on the thread and waits at most `bound` for it; work that has not started by then
  // never does, and the wait ends early should the thread end with it unrun. True when it ran in
  // time. Work that must be done however long it takes (a connection's close) is posted, and
  // waited for with a performAndWait after it.
  bool performAndWait(Duration bound, std::function<void(sd_event* event)> work);

 private:
  struct Driver;
  std::unique_ptr<PollThread> thread_;
  sd_event* event_ = nullptr;  // the driver's, which the thread holds
};

}  // namespace lumaro::platform
