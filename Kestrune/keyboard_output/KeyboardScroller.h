#pragma once

// Scrolling the application in front for the keyboard output's scroll actions: by lines over its
// window, by a page of its scroll region, or to the region's top or bottom. Caller's thread; a
// page or edge scroll may block it for its pauses.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/keyboard/AccessibilityRect.h"
#include "Kestrune/keyboard/ScrollPageOutcome.h"
#include "Platform/window_list/WindowList.h"

namespace lumaro::platform {
class Accessibility;
class InputSession;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class ScrollRegionInjector;
class ScrollRegionTargetStore;

class KeyboardScroller {
 public:
  virtual ~KeyboardScroller() = default;

  // A line-scroll of the lines (positive up) over the frontmost window.
  virtual void scrollLines(std::int32_t lines) = 0;
  // One page of the frontmost application's scroll region; how it went.
  virtual ScrollPageOutcome scrollPage(ScrollPageDirection direction) = 0;
  // The frontmost application's scroll region to the edge; how it went.
  virtual ScrollPageOutcome scrollToEdge(ScrollEdge edge) = 0;
};

// The host's: a marked line-wheel event at the middle of the frontmost window (else at the
// pointer), and the region injector's page and edge scrolls with the target learned for the
// application in front. Built by whoever builds the injector over the instances it shares.
class FrontmostWindowScroller final : public KeyboardScroller {
 public:
  // Everything here must outlive the scroller.
  struct Dependencies {
    lumaro::platform::InputSession& events;
    ScrollRegionInjector& scrollRegions;
    const ScrollRegionTargetStore& scrollTargets;
    lumaro::platform::Accessibility& accessibility;
    const lumaro::platform::Workspace& workspace;
    const lumaro::platform::WindowList& windowList;
  };

  explicit FrontmostWindowScroller(Dependencies dependencies);

  void scrollLines(std::int32_t lines) override;
  ScrollPageOutcome scrollPage(ScrollPageDirection direction) override;
  ScrollPageOutcome scrollToEdge(ScrollEdge edge) override;

  // The frame of the frontmost application's focused window, else of its largest ordinary
  // window on screen; none when there is no such window.
  std::optional<AccessibilityRect> frontmostWindowFrame() const;
  // The largest window of the process at layer 0 with a positive size, the earliest of equal
  // ones; none when the list has none.
  static std::optional<AccessibilityRect> frontmostWindowFrame(
      const std::vector<lumaro::platform::WindowInfo>& windowInfo, std::int32_t processIdentifier);

 private:
  std::string frontmostBundleIdentifier() const;

  lumaro::platform::InputSession& events_;
  ScrollRegionInjector& scrollRegions_;
  const ScrollRegionTargetStore& scrollTargets_;
  lumaro::platform::Accessibility& accessibility_;
  const lumaro::platform::Workspace& workspace_;
  const lumaro::platform::WindowList& windowList_;
};

}  // namespace kestrune
