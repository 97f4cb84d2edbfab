#pragma once

// The work an owner hands to the main queue for itself, taken back when the owner goes. Every
// body posted or scheduled through the scope, and every call hopped through hop(), runs on the
// main queue only while the scope lives: ending the scope (by end() or by its destruction, on
// the main queue) drops what is still queued, so no body finds its owner gone and no callback
// needs a guard of its own. The owner declares the scope after the members its bodies use, so
// it ends first, or calls end() first thing in its destructor.
//
// post(), postAfter(), scheduleRepeating() and the callables hop() returns may be called from
// any thread; end() and the destructor run on the main queue.

#include <functional>
#include <memory>
#include <utility>

#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkItem.h"

namespace lumaro {

class MainQueueScope {
 public:
  explicit MainQueueScope(MainQueue& queue);
  ~MainQueueScope();
  MainQueueScope(const MainQueueScope&) = delete;
  MainQueueScope& operator=(const MainQueueScope&) = delete;

  // Runs the work on a later turn of the main queue unless the scope has ended by then.
  void post(std::function<void()> work);
  // Runs the work once after the delay unless the item is cancelled or the scope has ended.
  WorkItem postAfter(Duration delay, std::function<void()> work);
  // Runs the work after `delay`, then every `interval`, until the item is cancelled or the
  // scope ends.
  WorkItem scheduleRepeating(Duration delay, Duration interval, std::function<void()> work);

  // A callable for a collaborator that may call back from any thread, or after the owner is
  // gone: each call runs `body` with its arguments on a later turn of the main queue, unless
  // the scope has ended by then. Arguments are copied into the hop.
  template <class... Args, class Body>
  std::function<void(Args...)> hop(Body body) {
    return [queue = &queue_, state = state_, body = std::move(body)](Args... args) {
      queue->post([state, body, ... args = std::move(args)]() mutable {
        if (state->live) {
          body(std::move(args)...);
        }
      });
    };
  }

  // Drops everything still queued through the scope; nothing posted afterwards runs either.
  void end();
  bool ended() const { return !state_->live; }

 private:
  // Read and written on the main queue only: bodies run there, and the scope ends there.
  struct State {
    bool live = true;
  };

  std::function<void()> scoped(std::function<void()> work) const;

  MainQueue& queue_;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro
