#pragma once

// A thread of its own that runs the work posted to it and watches file descriptors for its body:
// the holder behind the loop threads (event tap, HID reports) and the backends' descriptor
// threads. Pass after pass it runs the work that is due, asks its body what to wait on, waits
// (poll) until one of those is ready, the body's time-out or the next timed work comes or
// another thread wakes it, and hands the body what became ready. It stops with a bounded wait,
// and nothing of the body or of the posted work starts once a stop has begun; a thread that ended
// within the wait is joined. Its state lives in a block shared with the thread, and the thread
// holds the body and drops the work left queued, so a thread that outlives the wait touches
// nothing freed and what the work holds is released there. One thread for each holder. Any
// thread.

#include <poll.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {

class TaskLoop;

class DedicatedThread {
 public:
  // What the thread does besides its work; called on the thread only. A body that watches
  // nothing keeps the defaults.
  class Body {
   public:
    virtual ~Body() = default;
    // First, once, even when a stop has begun already. False ends the thread before any pass.
    virtual bool begin() { return true; }
    // Before each wait: adds what to wait on to `waits` (empty on entry) and may bound the wait
    // (none: until something is ready, timed work falls due or the thread is woken). False ends
    // the thread.
    virtual bool prepare(std::vector<pollfd>& waits, std::optional<Duration>& timeout);
    // After the wait: what prepare() added, with what became ready in `revents` (all zero when
    // the wait timed out or the thread was woken). False ends the thread.
    virtual bool dispatch(std::span<const pollfd> ready);
    // Last, once, whether or not begin() answered true; the thread's last call into the body.
    virtual void end() {}
  };

  // How long destruction waits for a thread that was not stopped before; one that was is not
  // waited for again.
  static constexpr Duration kDestructionStopBound = std::chrono::milliseconds(500);

  explicit DedicatedThread(std::string name);
  DedicatedThread(const DedicatedThread&) = delete;
  DedicatedThread& operator=(const DedicatedThread&) = delete;
  ~DedicatedThread();

  // Starts the thread with its body (none: it only runs work). False when it was started or
  // stopped before, or when no wake-up descriptor or thread can be made.
  bool start(std::shared_ptr<Body> body = nullptr);
  // Waits at most `bound` for the started thread to finish its body's begin(). True when the
  // thread then runs; false when it ended first, was stopped or the time passed.
  bool waitUntilRunning(Duration bound);
  // Makes the thread begin a pass soon. Harmless before start and after the end.
  void wake();
  // Runs `work` on the thread before its next wait. False, and the work is dropped, when the
  // thread is not running.
  bool post(std::function<void()> work);
  // Runs `work` on the thread once `delay` has passed; an empty item when the thread is not
  // running.
  WorkItem postAfter(Duration delay, std::function<void()> work);
  // Runs `work` on the thread (inline on the thread itself) and waits at most `bound` for it.
  // True when it ran in time. False when the thread is not running, when it ends with the work
  // unrun (the wait ends then), or when the time passed: work that had not started by then
  // never does; work already running goes on.
  bool performAndWait(Duration bound, std::function<void()> work);
  // Ends the thread and waits at most `bound` for it. True when it ended in time or never
  // started; on the thread itself it does not wait and answers false.
  bool stop(Duration bound);
  // Ends the thread and waits as long as it takes; on the thread itself it does not wait.
  void stopAndWait();
  // Started, not stopped and not ended.
  bool isRunning() const;
  bool isCurrent() const;
  // The loop of the thread's work, for those who hand it on; it refuses work once a stop has
  // begun or the thread has ended. It keeps the thread's state alive, never the thread.
  std::shared_ptr<TaskLoop> loop() const;

  struct State;

 private:
  // Joins the ended thread, or leaves a running one to end alone.
  void release();

  std::shared_ptr<State> state_;
};

}  // namespace lumaro
