#pragma once

// What an application shows on screen, and its repair after a switch: the visibility snapshot
// of a bundle, the count of its standard windows, un-minimising the first minimised window of
// the application brought to the front, bringing one application's first window forward, and
// plain activation. Holds no state; every call queries the workspace, the window list and the
// accessibility tree synchronously on the caller's thread. Never logs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/keyboard/AccessibilityRect.h"
#include "Kestrune/keyboard_output/AppSwitcherRecords.h"
#include "Platform/window_list/WindowList.h"

namespace lumaro::platform {
class Accessibility;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

// What the processes of one bundle show.
struct ApplicationVisibilitySnapshot {
  std::string bundleIdentifier;
  std::optional<bool> processActive;
  std::optional<bool> processHidden;
  // True when no live process exists.
  std::optional<bool> processTerminated;
  // "regular", "accessory", "prohibited" or "unknown".
  std::string activationPolicy;
  // Ordinary windows of the process among all windows without desktop elements; none when that
  // list cannot be read.
  std::optional<int> ordinaryWindowCount;
  // The same among the on-screen windows.
  std::optional<int> onscreenWindowCount;

  friend bool operator==(const ApplicationVisibilitySnapshot&,
                         const ApplicationVisibilitySnapshot&) = default;
};

// The bounds of an entry that counts as an ordinary window of the process: owned by it (a number),
// at layer 0 (a number), with bounds that make a rectangle of positive width and height. A missing
// key or a value of another type makes the entry not count (none).
std::optional<AccessibilityRect> ordinaryWindowBounds(const lumaro::platform::WindowInfo& entry,
                                                      std::int32_t processIdentifier);

// How many entries count as ordinary windows of the process (ordinaryWindowBounds).
int ordinaryWindowCount(const std::vector<lumaro::platform::WindowInfo>& windowInfo,
                        std::int32_t processIdentifier);

class WindowVisibility final {
 public:
  // All three outlive the instance.
  WindowVisibility(lumaro::platform::Accessibility& accessibility,
                   const lumaro::platform::Workspace& workspace,
                   const lumaro::platform::WindowList& windowList);

  ApplicationVisibilitySnapshot applicationVisibilitySnapshot(
      const std::string& bundleIdentifier) const;
  MinimizedWindowRestoreResult restoreMinimizedWindowIfNeeded(
      const std::optional<std::string>& frontmostBundleIdentifier,
      const std::optional<std::string>& originBundleIdentifier) const;
  // The windows whose subrole reads "AXStandardWindow"; none without accessibility trust.
  std::optional<int> standardWindowCount(std::int32_t processIdentifier) const;
  // Un-minimises and raises the first window, brings the application forward; opens it at its
  // location when that left another application in front. False when it could not start.
  bool restoreSingleWindow(std::int32_t processIdentifier) const;
  // Brings the application to the front (true at once when it is there already).
  bool activateApplication(std::int32_t processIdentifier) const;

 private:
  // Steps after the application was asked to come forward: opens it at its bundle location
  // when another application is still in front.
  void openIfStillBehind(const std::optional<std::string>& bundleIdentifier,
                         const std::optional<std::filesystem::path>& bundleLocation) const;

  lumaro::platform::Accessibility& accessibility_;
  const lumaro::platform::Workspace& workspace_;
  const lumaro::platform::WindowList& windowList_;
};

}  // namespace kestrune
