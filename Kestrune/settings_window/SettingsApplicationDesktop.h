#pragma once

// What the applications page's input and scroll-region editors reach outside the window: trust,
// the workspace and the opening of a profile's application, the global click monitor and the
// pointer, the keyboard output's captures of a focused text input and of a scroll region and its
// test scrolls, bringing this application to the front, and the queues a test scroll blocks.
// The composition root fills it; every reference outlives the window.

#include <functional>
#include <optional>
#include <string_view>

#include "Kestrune/keyboard/ScrollPageOutcome.h"
#include "Kestrune/keyboard/ScrollRegionTarget.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"

namespace lumaro {
class WorkQueue;
}
namespace lumaro::platform {
class Accessibility;
class GlobalEventMonitor;
class InputSession;
class Workspace;
struct ScreenPoint;
}  // namespace lumaro::platform

namespace kestrune {

class ApplicationOpening;

struct SettingsApplicationDesktop {
  lumaro::platform::Accessibility& accessibility;
  const lumaro::platform::Workspace& workspace;
  // Locates a profile's application (path first), opens it brought to the front and never as a
  // second instance, and tests its recorded input.
  ApplicationOpening& opening;
  lumaro::platform::GlobalEventMonitor& globalEvents;
  // Where the pointer is.
  const lumaro::platform::InputSession& events;
  // The focused enabled text input of the running application with the bundle identifier.
  std::function<std::optional<AccessibilityFocusTarget>(std::string_view bundleIdentifier)>
      captureFocusedInput;
  // The scroll area under the screen point in the running application with the bundle
  // identifier.
  std::function<std::optional<ScrollRegionTarget>(std::string_view bundleIdentifier,
                                                  const lumaro::platform::ScreenPoint& point)>
      captureScrollRegion;
  // One verified page of the frontmost application, and its scroll to an edge; both block.
  std::function<ScrollPageResult(ScrollPageDirection, const std::optional<ScrollRegionTarget>&)>
      scrollPage;
  std::function<ScrollPageResult(ScrollEdge, const std::optional<ScrollRegionTarget>&)>
      scrollToEdge;
  // Brings this application to the front.
  std::function<void()> activateApplication;
  // Where the test scrolls block, one after another.
  lumaro::WorkQueue& scrollTestQueue;
};

}  // namespace kestrune
