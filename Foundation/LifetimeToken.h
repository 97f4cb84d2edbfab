#pragma once

// How a callback that may outlive its owner finds out whether the owner is still there. The
// owner holds a LifetimeToken; a callback captures the token's watch() beside the owner's
// address and asks the watch before it touches the owner. A token ends with its owner (declare
// it so it goes first, or end() it first thing in the destructor), or earlier when the owner
// wants every callback handed out so far to find it gone.
//
// The token says whether the owner lives; it does not keep the owner alive. So a callback tests
// its watch and uses the owner on the owner's own queue (the one the owner is destroyed on).
// Watches are copied and tested from any thread; the token is the owner's.

#include <memory>

namespace lumaro {

class LifetimeToken {
 public:
  // The owner's side of a token, as a callback holds it.
  class Watch {
   public:
    // A watch of no owner: never alive.
    Watch() = default;

    bool alive() const { return !state_.expired(); }
    explicit operator bool() const { return alive(); }

   private:
    friend class LifetimeToken;
    explicit Watch(std::weak_ptr<const void> state) : state_(std::move(state)) {}

    std::weak_ptr<const void> state_;
  };

  LifetimeToken() : state_(std::make_shared<const bool>(true)) {}
  LifetimeToken(const LifetimeToken&) = delete;
  LifetimeToken& operator=(const LifetimeToken&) = delete;
  ~LifetimeToken() = default;

  // A watch that is alive until the token ends.
  Watch watch() const { return Watch(state_); }
  // Ends the token: every watch handed out finds the owner gone from now on.
  void end() { state_.reset(); }
  bool ended() const { return state_ == nullptr; }

 private:
  std::shared_ptr<const bool> state_;
};

}  // namespace lumaro
