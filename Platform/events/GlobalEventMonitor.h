#pragma once

// Global monitors of the user's input events in every application: the system calls an
// installed handler with each event of its kind, on the main queue, until the monitor is removed.
// Installing needs the user's permission to monitor input; without it the system refuses.
// Modifier flags travel as the system's raw bits (function 0x800000, command 0x100000, ...).
// Backends: SimGlobalEventMonitor. Main queue only.

#include <cstdint>
#include <functional>
#include <optional>

namespace lumaro::platform {

// The mouse buttons a mouse-down monitor watches.
enum class MouseButtonKind { left, right, other };

// Names one installed monitor of any kind.
struct EventMonitorToken {
  std::uint64_t value = 0;
  friend constexpr bool operator==(EventMonitorToken, EventMonitorToken) = default;
};

class GlobalEventMonitor {
 public:
  virtual ~GlobalEventMonitor() = default;
  // Calls `handler` with the new modifier flags each time they change; absent when the system
  // refuses the monitor.
  virtual std::optional<EventMonitorToken> addModifierFlagsMonitor(
      std::function<void(std::uint64_t modifierFlags)> handler) = 0;
  // Calls `handler` each time a left, right or other mouse button goes down in any
  // application; absent when the system refuses the monitor.
  virtual std::optional<EventMonitorToken> addMouseDownMonitor(std::function<void()> handler) = 0;
  // Calls `handler` each time the left mouse button goes down in another application; absent
  // when the system refuses the monitor.
  virtual std::optional<EventMonitorToken> addLeftMouseDownMonitor(
      std::function<void()> handler) = 0;
  // Removes a monitor; no call reaches its handler afterwards. An unknown token does nothing.
  virtual void removeMonitor(EventMonitorToken token) = 0;
};

}  // namespace lumaro::platform
