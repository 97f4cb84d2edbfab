#pragma once

// The window list of an X11 desktop (EwmhWindows.h), front to back, one entry per top-level
// window: its process (_NET_WM_PID) where it names one, its name (_NET_WM_NAME, else WM_NAME)
// where it has one, its frame's bounds, and its layer: 0 for normal windows and dialogs, the
// system's Dock layer (20) for docks and panels, its desktop layer for the desktop's own windows
// (type DESKTOP, which are the desktop elements), and the floating layer (3) for every other
// kind. On-screen reads leave out hidden (unmapped or minimised) windows and those on another
// desktop. Any thread.

#include <memory>
#include <string>

#include "Platform/window_list/WindowList.h"

namespace lumaro::platform {

class EwmhWindows;

class EwmhWindowList final : public WindowList {
 public:
  static constexpr double kNormalLayer = 0;
  static constexpr double kFloatingLayer = 3;
  static constexpr double kDockLayer = 20;
  static constexpr double kDesktopLayer = -2147483623;

  // Connects to the display; none when it cannot be reached.
  static std::unique_ptr<EwmhWindowList> open(const std::string& displayName);
  ~EwmhWindowList() override;

  std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOptions options) const override;

 private:
  explicit EwmhWindowList(std::unique_ptr<EwmhWindows> windows);
  std::unique_ptr<EwmhWindows> windows_;
};

}  // namespace lumaro::platform
