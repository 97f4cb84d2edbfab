#pragma once

// Global monitors of an X11 session: they read the raw input of every device (X11RawInput.h), on
// a reader thread started with the first monitor, whichever window has the focus. Modifier flags
// come from the modifier keys (with their sides) and Caps Lock; the Fn key has no X keycode and
// never shows. Mouse downs are presses of the left, right, middle and further buttons; the wheel's
// buttons 4 to 7 are scroll steps, not mouse downs. Handlers run on the main queue. Main queue
// only.

#include <memory>
#include <mutex>
#include <string>

#include "Platform/events/GlobalEventMonitor.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {

class X11RawInput;

class X11GlobalEventMonitor final : public GlobalEventMonitor {
 public:
  // Deliveries run on `mainQueue`, which must outlive this object; nothing is posted to it
  // once this object has gone.
  X11GlobalEventMonitor(MainQueue& mainQueue, std::string displayName);
  X11GlobalEventMonitor(const X11GlobalEventMonitor&) = delete;
  X11GlobalEventMonitor& operator=(const X11GlobalEventMonitor&) = delete;
  ~X11GlobalEventMonitor() override;

  // Refused (none) when the display's raw input cannot be read.
  std::optional<EventMonitorToken> addModifierFlagsMonitor(
      std::function<void(std::uint64_t modifierFlags)> handler) override;
  std::optional<EventMonitorToken> addMouseDownMonitor(std::function<void()> handler) override;
  std::optional<EventMonitorToken> addLeftMouseDownMonitor(std::function<void()> handler) override;
  void removeMonitor(EventMonitorToken token) override;

  struct State;

 private:
  bool listen();

  std::string displayName_;
  std::shared_ptr<State> state_;
  std::unique_ptr<X11RawInput> rawInput_;
};

}  // namespace lumaro::platform
