#pragma once

// A scripted window list: tests add windows of processes (or raw entries of any shape) and make
// the list unreadable. Given the scripted accessibility tree, a window tied to an accessibility
// element is on screen only while that element does not read "AXMinimized" as true, so that
// un-minimising a window through the tree puts it on screen. Any thread: one lock.

#include <mutex>
#include <optional>
#include <vector>

#include "Platform/accessibility/Accessibility.h"
#include "Platform/window_list/WindowList.h"

namespace lumaro::platform {

// One window as the test describes it.
struct SimWindow {
  std::int32_t ownerProcessIdentifier = 0;
  double layer = 0;
  double x = 0;
  double y = 0;
  double width = 800;
  double height = 600;
  bool onScreen = true;
  bool desktopElement = false;
  // Its element in the accessibility tree, whose "AXMinimized" hides it.
  std::optional<AccessibilityElement> element = std::nullopt;
};

class SimWindowList final : public WindowList {
 public:
  // The tree, when given, must outlive the list.
  explicit SimWindowList(const Accessibility* accessibility = nullptr);

  std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOptions options) const override;

  // Adds the window behind those already listed.
  void addWindow(SimWindow window);
  // Adds an entry exactly as given, on screen and not a desktop element unless told.
  void addEntry(WindowInfo entry, bool onScreen = true, bool desktopElement = false);
  void removeWindowsOf(std::int32_t processIdentifier);
  // While unreadable, every read gives none.
  void setUnreadable(bool unreadable);
  // The options of every read so far, in order.
  std::vector<WindowListOptions> reads() const;

 private:
  struct Listed {
    WindowInfo entry;
    std::optional<std::int32_t> owner;
    bool onScreen = true;
    bool desktopElement = false;
    std::optional<AccessibilityElement> element = std::nullopt;
  };
  bool isOnScreenLocked(const Listed& listed) const;

  const Accessibility* accessibility_;
  mutable std::mutex mutex_;
  std::vector<Listed> windows_;
  bool unreadable_ = false;
  mutable std::vector<WindowListOptions> reads_;
};

}  // namespace lumaro::platform
