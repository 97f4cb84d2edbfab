#include "Kestrune/keyboard_output/KeyboardScroller.h"

#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/keyboard_output/AccessibilityReaders.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/ScrollRegionInjector.h"
#include "Kestrune/keyboard_output/WindowVisibility.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/events/InputSession.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

FrontmostWindowScroller::FrontmostWindowScroller(Dependencies dependencies)
    : events_(dependencies.events),
      scrollRegions_(dependencies.scrollRegions),
      scrollTargets_(dependencies.scrollTargets),
      accessibility_(dependencies.accessibility),
      workspace_(dependencies.workspace),
      windowList_(dependencies.windowList) {}

void FrontmostWindowScroller::scrollLines(std::int32_t lines) {
  const auto source = events_.createSource(lumaro::platform::EventSourceState::hidSystemState);
  if (!source) {
    return;
  }
  auto event =
      events_.createScrollWheelEvent(&*source, lumaro::platform::ScrollUnit::line, lines, 0);
  if (!event) {
    return;
  }
  const auto frame = frontmostWindowFrame();
  if (frame && frame->width > 0 && frame->height > 0) {
    event->location = {frame->midX(), frame->midY()};
  } else {
    event->location = events_.pointerLocation();
  }
  markAsApplicationEvent(*event);
  events_.post(lumaro::platform::EventTapLocation::hid, *event);
}

ScrollPageOutcome FrontmostWindowScroller::scrollPage(ScrollPageDirection direction) {
  return scrollRegions_
      .scrollPage(direction, scrollTargets_.target(frontmostBundleIdentifier()), false)
      .outcome;
}

ScrollPageOutcome FrontmostWindowScroller::scrollToEdge(ScrollEdge edge) {
  return scrollRegions_.scrollToEdge(edge, scrollTargets_.target(frontmostBundleIdentifier()))
      .outcome;
}

std::optional<AccessibilityRect> FrontmostWindowScroller::frontmostWindowFrame() const {
  const auto frontmost = workspace_.frontmostApplication();
  if (!frontmost) {
    return std::nullopt;
  }
  const auto application = accessibility_.applicationElement(frontmost->processIdentifier);
  if (auto window = axElement(accessibility_, application, "AXFocusedWindow")) {
    if (auto frame = axFrame(accessibility_, *window);
        frame && frame->width > 0 && frame->height > 0) {
      return frame;
    }
  }
  const auto windows =
      windowList_.copyWindowInfo({.onScreenOnly = true, .excludeDesktopElements = true});
  if (!windows) {
    return std::nullopt;
  }
  return frontmostWindowFrame(*windows, frontmost->processIdentifier);
}

std::optional<AccessibilityRect> FrontmostWindowScroller::frontmostWindowFrame(
    const std::vector<lumaro::platform::WindowInfo>& windowInfo, std::int32_t processIdentifier) {
  std::optional<AccessibilityRect> largest;
  for (const auto& entry : windowInfo) {
    const auto rect = ordinaryWindowBounds(entry, processIdentifier);
    if (!rect) {
      continue;
    }
    // Strictly larger only: the earliest of equal windows stays.
    if (!largest || rect->width * rect->height > largest->width * largest->height) {
      largest = rect;
    }
  }
  return largest;
}

std::string FrontmostWindowScroller::frontmostBundleIdentifier() const {
  const auto frontmost = workspace_.frontmostApplication();
  return frontmost ? frontmost->bundleIdentifier.value_or("") : "";
}

}  // namespace kestrune
