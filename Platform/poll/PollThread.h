#pragma once

// A dedicated thread that waits on file descriptors, for the backends whose devices, sockets or
// connections must be read as soon as they are ready. Pass after pass it runs the work posted to
// it, asks its body what to wait on, waits (poll) until one of those is ready, the body's
// time-out passes or another thread wakes it, and hands the body what became ready. It stops
// with a bounded wait, and nothing of the body or of the posted work starts once a stop has
// begun. A DedicatedThread with a body it cannot do without: its state lives in a block shared
// with the thread, and the thread holds the body until it ends, so a thread that outlives the
// wait touches nothing freed.
// start, stop: one controlling thread; wake, post, performAndWait: any thread.

#include <memory>
#include <string>

#include "Foundation/dispatch/DedicatedThread.h"

namespace lumaro::platform {

class PollThread final : private DedicatedThread {
 public:
  // What the thread does between its waits (prepare and dispatch); called on the thread only.
  using Body = DedicatedThread::Body;

  explicit PollThread(std::string name);

  // Starts the thread with its body. False when it was started before, when there is no body,
  // or when no wake-up descriptor or thread can be made.
  bool start(std::shared_ptr<Body> body);

  // The rest as DedicatedThread's.
  using DedicatedThread::isCurrent;
  using DedicatedThread::isRunning;
  using DedicatedThread::performAndWait;
  using DedicatedThread::post;
  using DedicatedThread::stop;
  using DedicatedThread::stopAndWait;
  using DedicatedThread::wake;
};

}  // namespace lumaro::platform
