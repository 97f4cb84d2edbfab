#pragma once

// The readers of the system's application switcher as shown on screen: the Dock's switcher list
// in its accessibility tree (whether it is shown, the highlighted title, the application behind
// it) and the number of windows the Dock owns. Holds no state; every read is synchronous on the
// caller's thread and reports what it cannot read as unreadable, absent or 0, never failing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/keyboard_output/AppSwitcherRecords.h"
#include "Platform/workspace/Workspace.h"

namespace lumaro::platform {
class Accessibility;
class WindowList;
}  // namespace lumaro::platform

namespace kestrune {

inline constexpr std::string_view kDockBundleIdentifier = "com.apple.dock";

// The switcher's state and, when one is highlighted, the running application behind it.
struct AppSwitcherHudReading {
  AppSwitcherHudState state = AppSwitcherHudUnreadable{};
  std::optional<lumaro::platform::RunningApplication> application;
};

class AppSwitcherHudReaders final {
 public:
  // All three outlive the instance.
  AppSwitcherHudReaders(const lumaro::platform::Accessibility& accessibility,
                        const lumaro::platform::Workspace& workspace,
                        const lumaro::platform::WindowList& windowList);

  AppSwitcherHudReading appSwitcherHudSelection() const;
  std::optional<AppSwitcherSelection> appSwitcherSelectedApplication() const;
  std::optional<std::string> appSwitcherHighlightedTitle() const;
  // The windows of the first Dock process in the list of all windows; 0 without a Dock or a list.
  int dockWindowCount() const;

 private:
  struct HighlightedTitle {
    AppSwitcherHudState stoppedAt;
    std::optional<std::string> title;
  };
  // The title of the first selected child of the Dock's switcher list, or the state the read
  // stopped at.
  HighlightedTitle readHighlightedTitle() const;

  const lumaro::platform::Accessibility& accessibility_;
  const lumaro::platform::Workspace& workspace_;
  const lumaro::platform::WindowList& windowList_;
};

}  // namespace kestrune
