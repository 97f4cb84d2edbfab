#pragma once

// The top-level windows of an X11 desktop as its window manager publishes them (the Extended
// Window Manager Hints): the client list in stacking order, front first, or without a window
// manager the root's mapped children; each with its process, name, class, frame bounds, type,
// state and desktop, and which one is active. A window destroyed while it is read is left out;
// values of the wrong type or format read as absent. Any thread: one connection, one request at a
// time per call.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::platform {

class X11Connection;

struct EwmhWindow {
  enum class Kind { normal, desktop, dock, other };
  std::uint32_t id = 0;
  std::optional<std::int32_t> processIdentifier;
  std::optional<std::string> name;  // UTF-8
  // WM_CLASS: the instance and class names.
  std::optional<std::string> instanceName;
  std::optional<std::string> className;
  // The frame's bounds in root coordinates.
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  Kind kind = Kind::normal;
  // Unmapped, or hidden (minimised) by the window manager.
  bool hidden = false;
  // On another virtual desktop than the current one.
  bool onOtherDesktop = false;
};

class EwmhWindows {
 public:
  // Connects to the display; none when it cannot be reached.
  static std::unique_ptr<EwmhWindows> open(const std::string& displayName);
  EwmhWindows(const EwmhWindows&) = delete;
  EwmhWindows& operator=(const EwmhWindows&) = delete;
  ~EwmhWindows();

  // Front to back; none when the server does not answer.
  std::optional<std::vector<EwmhWindow>> windows() const;
  // The window the window manager calls active, else the top-level window that holds the input
  // focus; none when neither is known.
  std::optional<std::uint32_t> activeWindow() const;
  // Asks the window manager to activate the window (a _NET_ACTIVE_WINDOW message to the root);
  // true when the message was sent.
  bool requestActivation(std::uint32_t window) const;
  // Reads one window; none when it is gone.
  std::optional<EwmhWindow> window(std::uint32_t id) const;

 private:
  explicit EwmhWindows(std::unique_ptr<X11Connection> connection);
  std::unique_ptr<X11Connection> connection_;
};

}  // namespace lumaro::platform
