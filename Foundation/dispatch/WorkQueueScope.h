#pragma once

// The work an owner hands to its work queues, and the callbacks it hands to collaborators that
// call back on theirs, skipped once the owner goes: every body posted through the scope, and
// every call of a callable callback() returns, starts only while the scope lives. Ending the
// scope (by end() or by its destruction) makes what has not started yet do nothing; a body
// already under way runs to its end, so the owner ends the scope first thing in its destructor
// and destroys the queues that run its bodies (which waits for them) before what they use.
//
// post() and the callables callback() returns may be called from any thread; end() and the
// destructor run on the owner's own queue. The scope is the owner's one lifetime token, handed
// out with each body.

#include <functional>
#include <utility>

#include "Foundation/LifetimeToken.h"
#include "Foundation/dispatch/WorkQueue.h"

namespace lumaro {

class WorkQueueScope {
 public:
  WorkQueueScope() = default;
  WorkQueueScope(const WorkQueueScope&) = delete;
  WorkQueueScope& operator=(const WorkQueueScope&) = delete;

  // Runs the work on the queue, after the work posted before it, unless the scope has ended by
  // the time it starts.
  void post(WorkQueue& queue, std::function<void()> work) const {
    queue.post([alive = lifetime_.watch(), work = std::move(work)] {
      if (alive) {
        work();
      }
    });
  }

  // A callable for a collaborator that calls back on its own queue: each call runs `body` there
  // at once with its arguments, unless the scope has ended.
  template <class... Args, class Body>
  std::function<void(Args...)> callback(Body body) const {
    return [alive = lifetime_.watch(), body = std::move(body)](Args... args) mutable {
      if (alive) {
        body(std::forward<Args>(args)...);
      }
    };
  }

  // Nothing handed out through the scope starts from now on.
  void end() { lifetime_.end(); }
  bool ended() const { return lifetime_.ended(); }

 private:
  LifetimeToken lifetime_;
};

}  // namespace lumaro
