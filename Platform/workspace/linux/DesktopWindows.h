#pragma once

// What the Linux workspace reads of the desktop's windows to know the running applications: who
// owns each top-level window and under which class names, which process owns the active one, and
// how to bring a process's window forward. Backends: EwmhDesktopWindows (an X11 desktop's window
// manager hints). Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::platform {

struct DesktopWindowOwner {
  std::int32_t processIdentifier = 0;
  // The window's class names (WM_CLASS's instance and class).
  std::optional<std::string> instanceName;
  std::optional<std::string> className;
  bool hidden = false;
  friend bool operator==(const DesktopWindowOwner&, const DesktopWindowOwner&) = default;
};

class DesktopWindows {
 public:
  virtual ~DesktopWindows() = default;
  // The windows that name their process, front to back; none when they cannot be read.
  virtual std::optional<std::vector<DesktopWindowOwner>> owners() const = 0;
  // The process of the active window; none when no window is active or it names no process.
  virtual std::optional<std::int32_t> activeProcess() const = 0;
  // Asks for the frontmost window of the process to become active; false when the process owns
  // no window or the request could not be sent.
  virtual bool activate(std::int32_t processIdentifier) const = 0;
};

}  // namespace lumaro::platform
