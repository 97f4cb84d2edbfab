#pragma once

// The read-only side of scrolling: the accessibility readers it uses, the scan of a window for
// scroll areas, the direct hit of a learned area at its learned point, and the learning of a
// scroll region from a screen point. Keeps no state between calls; every call runs on the
// caller's thread and may run concurrently with others. The scan and the direct hit write one
// line each to the diagnostic log.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/keyboard/AccessibilityRect.h"
#include "Kestrune/keyboard/ScrollRegionRule.h"
#include "Kestrune/keyboard/ScrollRegionTarget.h"
#include "Platform/accessibility/Accessibility.h"

namespace lumaro {
class Clock;
}
namespace lumaro::platform {
class Workspace;
}

namespace kestrune {

// One scroll area of a window, as the scan or the direct hit found it.
struct ScrollAreaCandidate {
  lumaro::platform::AccessibilityElement element;
  ScrollRegionDescriptor descriptor;
};

class ScrollAreaDiscovery final {
 public:
  static constexpr int kScanNodeLimit = 5000;
  // Children are read only of elements above this depth (the window is at depth 0).
  static constexpr int kScanDepthLimit = 40;
  static constexpr int kAncestorWalkLimit = 40;
  static constexpr int kContextAncestorLimit = 12;
  static constexpr std::size_t kContextCharacterLimit = 256;
  static constexpr double kSmallestSide = 8;
  static constexpr double kSmallestWindowShare = 0.02;
  static constexpr double kLargestWindowShare = 0.9;

  // Everything here must outlive the discovery.
  struct Dependencies {
    const lumaro::platform::Accessibility& accessibility;
    const lumaro::platform::Workspace& workspace;
    const lumaro::Clock& clock;
    std::int32_t ownProcessIdentifier = 0;
  };

  explicit ScrollAreaDiscovery(Dependencies dependencies);

  // The application's focused window, else its main window, else its first window.
  std::optional<lumaro::platform::AccessibilityElement> focusedWindow(
      lumaro::platform::AccessibilityElement application) const;
  // The element's frame when both attributes are there and it has width and height.
  std::optional<AccessibilityRect> frame(lumaro::platform::AccessibilityElement element) const;
  // "AXWindowNumber" when it is a number.
  std::optional<std::int64_t> windowNumber(lumaro::platform::AccessibilityElement window) const;
  // The element's action names; empty on any error.
  std::vector<std::string> actions(lumaro::platform::AccessibilityElement element) const;

  // Every scroll area and web area of the window, outermost first, within 5000 elements and
  // depth 40; writes the scan line.
  std::vector<ScrollAreaCandidate> scrollCandidates(lumaro::platform::AccessibilityElement window,
                                                    const AccessibilityRect& windowFrame) const;
  // The learned area found again under its learned point without a scan, when it is still the
  // same container of the expected process; writes a hit or miss line.
  std::optional<ScrollAreaCandidate> candidateAtLearnedPoint(const ScrollRegionTarget& target,
                                                             const AccessibilityRect& windowFrame,
                                                             std::int32_t processIdentifier) const;
  // The scroll region under the screen point in the named application: its scroll container
  // when that covers 2 % to 90 % of the window, else the window. None without trust, for this
  // application or another one, or without a window with a frame.
  std::optional<ScrollRegionTarget> captureTarget(std::string_view bundleIdentifier,
                                                  lumaro::platform::AccessibilityPoint point) const;

 private:
  std::optional<lumaro::platform::AccessibilityElement> ancestorWithRole(
      lumaro::platform::AccessibilityElement element,
      const std::function<bool(const std::string&)>& matches) const;
  std::optional<lumaro::platform::AccessibilityElement> scrollAncestor(
      lumaro::platform::AccessibilityElement element) const;
  std::string ancestorContext(lumaro::platform::AccessibilityElement element,
                              std::optional<lumaro::platform::AccessibilityElement> stop) const;
  std::int64_t millisecondsSince(lumaro::MonotonicTime start) const;

  const lumaro::platform::Accessibility& ax_;
  const lumaro::platform::Workspace& workspace_;
  const lumaro::Clock& clock_;
  std::int32_t ownProcessIdentifier_;
};

// Whether the role names a scroll container: "AXScrollArea" or "AXWebArea".
bool isScrollContainerRole(std::string_view role);
// The element's frame when both attributes are there and it has width and height.
std::optional<AccessibilityRect> scrollAreaFrame(const lumaro::platform::Accessibility& ax,
                                                 lumaro::platform::AccessibilityElement element);
// "AXWindowNumber" when it is a number.
std::optional<std::int64_t> scrollWindowNumber(const lumaro::platform::Accessibility& ax,
                                               lumaro::platform::AccessibilityElement window);

}  // namespace kestrune
