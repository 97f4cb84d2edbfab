#pragma once

// The desktop's notices to the application, posted by the workspace backend (the simulated
// host's tests, or the shell that forwards the session's own notices) and delivered to each
// observer on the queue it named. Any thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "Foundation/Signal.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace lumaro::platform {

enum class WorkspaceNotification {
  screensDidSleep,
  screensDidWake,
  willSleep,
  didWake,
  sessionDidResignActive,
  sessionDidBecomeActive,
  // Another application came to the front.
  didActivateApplication,
  // The application is about to end.
  willTerminate,
};

class WorkspaceNotificationCenter final {
 public:
  WorkspaceNotificationCenter();
  ~WorkspaceNotificationCenter();
  WorkspaceNotificationCenter(const WorkspaceNotificationCenter&) = delete;
  WorkspaceNotificationCenter& operator=(const WorkspaceNotificationCenter&) = delete;

  // Runs `block` on `queue` for every later post of the notification until the returned token
  // ends; a delivery already queued when the token ends does not run. The queue outlives the
  // token. The token may outlive the center.
  [[nodiscard]] Subscription addObserver(WorkspaceNotification notification, MainQueue& queue,
                                         std::function<void()> block);
  // Queues one delivery to each observer of the notification, in the order they were added.
  void post(WorkspaceNotification notification);

 private:
  struct State;
  // Shared with the tokens, which may end on another thread or after the center.
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
