#pragma once

// A dedicated thread that waits on file descriptors, for the backends whose devices, sockets or
// connections must be read as soon as they are ready. Pass after pass it runs the work posted to
// it, asks its body what to wait on, waits (poll) until one of those is ready, the body's
// time-out passes or another thread wakes it, and hands the body what became ready. It stops
// with a bounded wait, and nothing of the body or of the posted work starts once a stop has
// begun. Its state lives in a block shared with the thread, and the thread holds the body until
// it ends, so a thread that outlives the wait touches nothing freed.
// start, stop: one controlling thread; wake, post, performAndWait: any thread.

#include <poll.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Time.h"

namespace lumaro::platform {

class PollThread {
 public:
  // What the thread does between its waits; called on the thread only.
  class Body {
   public:
    virtual ~Body() = default;
    // Before each wait: adds what to wait on to `waits` (empty on entry) and may bound the wait
    // (none: until something is ready or the thread is woken). False ends the thread.
    virtual bool prepare(std::vector<pollfd>& waits, std::optional<Duration>& timeout) = 0;
    // After the wait: what prepare() added, with what became ready in `revents` (all zero when
    // the wait timed out or the thread was woken). False ends the thread.
    virtual bool dispatch(std::span<const pollfd> ready) = 0;
  };

  // How long destruction waits for a thread that was not stopped before; one that was is not
  // waited for again.
  static constexpr Duration kDestructionStopBound = std::chrono::milliseconds(500);

  explicit PollThread(std::string name);
  PollThread(const PollThread&) = delete;
  PollThread& operator=(const PollThread&) = delete;
  ~PollThread();

  // Starts the thread with its body. False when it was started before, or when no wake-up
  // descriptor or thread can be made.
  bool start(std::shared_ptr<Body> body);
  // Makes the thread begin a pass soon. Harmless before start and after the end.
  void wake();
  // Runs `work` on the thread before its next wait. False, and the work is dropped, when the
  // thread is not running.
  bool post(std::function<void()> work);
  // Runs `work` on the thread (inline on the thread itself) and waits at most `bound` for it.
  // False when the thread is not running or the time passed; work that had not started by then
  // never does.
  bool performAndWait(Duration bound, std::function<void()> work);
  // Ends the thread and waits at most `bound` for it. True when it ended in time or never
  // started; on the thread itself it does not wait and answers false.
  bool stop(Duration bound);
  // Ends the thread and waits as long as it takes; on the thread itself it does not wait.
  void stopAndWait();
  // Started, not stopped and not ended.
  bool isRunning() const;
  bool isCurrent() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
