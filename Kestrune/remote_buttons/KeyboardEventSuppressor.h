#pragma once

// The swallower of a remote's native key events, as the HID monitor and the coordinator reach
// it: an event tap that lets through nothing armed for it. Implemented by the keyboard output;
// the HID path sees only this. Main queue, except prearm() and prearmEnabled(), which the HID
// report thread calls; they take the suppressor's own lock.

#include <set>

#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

class KeyboardEventSuppressor {
 public:
  virtual ~KeyboardEventSuppressor() = default;

  // Installs the event tap; true when it runs, also when it already ran. On failure the
  // suppressor logs its own line and answers false.
  virtual bool start() = 0;
  // Removes the tap and clears what is pending or armed; pre-arming is off afterwards. Harmless
  // when not running.
  virtual void stop() = 0;
  // Whether the event tap is installed.
  virtual bool isRunning() const = 0;
  // Expects the native events of the edge within half a second, so that the tap swallows them.
  // An empty set does nothing.
  virtual void arm(const std::set<RemoteNativeEvent>& nativeEvents, RemoteEventEdge edge) = 0;
  // Arms the native events ahead of the main-queue handling of a report. Does nothing for an
  // empty set or while pre-arming is disabled. Any thread.
  virtual void prearm(const std::set<RemoteNativeEvent>& nativeEvents) = 0;
  // Whether pre-arming is enabled. Any thread.
  virtual bool prearmEnabled() const = 0;
};

}  // namespace kestrune
