#pragma once

// The dedicated thread that reads one X connection's events and hands each to a handler on that
// thread, until it is stopped or the connection breaks (then the handler hears once of the end,
// with no event). It stops with a bounded join; a thread that outlives the join keeps the
// connection and the handler alive through the state they share, never through its owner.
// start/stop: the owning thread; nudge: any thread.

#include <functional>
#include <memory>
#include <string>

#include "Foundation/Time.h"

namespace lumaro::platform {

class X11Connection;

class X11EventReader {
 public:
  // `event` is the connection's xcb_generic_event_t, or null once the connection has broken.
  using Handler = std::function<void(const void* event)>;
  static constexpr Duration kStopBound = std::chrono::milliseconds(500);

  X11EventReader(std::shared_ptr<X11Connection> connection, std::string threadName,
                 Handler handler);
  X11EventReader(const X11EventReader&) = delete;
  X11EventReader& operator=(const X11EventReader&) = delete;
  // Stops the thread.
  ~X11EventReader();

  // Starts the thread; false when it could not.
  bool start();
  // Ends the thread and waits at most `bound` for it; true when it ended in time.
  bool stop(Duration bound = kStopBound);
  // Makes the thread look again for events that a request on another thread read off the
  // connection while the thread was waiting.
  void nudge();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
