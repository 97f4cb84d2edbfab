#include "Kestrune/keyboard_output/ScrollAreaDiscovery.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/keyboard_output/AccessibilityReaders.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

using lumaro::platform::AccessibilityPoint;

// Joins the non-empty parts with the separator.
std::string joinNonEmpty(std::string_view first, std::string_view second, char separator) {
  if (first.empty()) {
    return std::string(second);
  }
  if (second.empty()) {
    return std::string(first);
  }
  std::string joined(first);
  joined += separator;
  joined += second;
  return joined;
}

}  // namespace

bool isScrollContainerRole(std::string_view role) {
  return role == "AXScrollArea" || role == "AXWebArea";
}

ScrollAreaDiscovery::ScrollAreaDiscovery(Dependencies dependencies)
    : ax_(dependencies.accessibility),
      workspace_(dependencies.workspace),
      clock_(dependencies.clock),
      ownProcessIdentifier_(dependencies.ownProcessIdentifier) {}

std::int64_t ScrollAreaDiscovery::millisecondsSince(lumaro::MonotonicTime start) const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(clock_.uptime() - start).count();
}

std::optional<AccessibilityElement> ScrollAreaDiscovery::focusedWindow(
    AccessibilityElement application) const {
  if (auto focused = axElement(ax_, application, "AXFocusedWindow")) {
    return focused;
  }
  if (auto main = axElement(ax_, application, "AXMainWindow")) {
    return main;
  }
  auto windows = axElements(ax_, application, "AXWindows");
  if (windows.empty()) {
    return std::nullopt;
  }
  return windows.front();
}

std::optional<AccessibilityRect> ScrollAreaDiscovery::frame(AccessibilityElement element) const {
  return scrollAreaFrame(ax_, element);
}

std::optional<std::int64_t> ScrollAreaDiscovery::windowNumber(AccessibilityElement window) const {
  return scrollWindowNumber(ax_, window);
}

std::optional<AccessibilityRect> scrollAreaFrame(const Accessibility& ax,
                                                 AccessibilityElement element) {
  auto rect = axFrame(ax, element);
  if (!rect || !(rect->width > 0) || !(rect->height > 0)) {
    return std::nullopt;
  }
  return rect;
}

std::optional<std::int64_t> scrollWindowNumber(const Accessibility& ax,
                                               AccessibilityElement window) {
  auto value = ax.attributeValue(window, "AXWindowNumber");
  if (!value || !*value) {
    return std::nullopt;
  }
  const auto* number = std::get_if<double>(&(*value)->value);
  if (number == nullptr || !std::isfinite(*number)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(*number);
}

std::vector<std::string> ScrollAreaDiscovery::actions(AccessibilityElement element) const {
  auto names = ax_.actionNames(element);
  return names ? *names : std::vector<std::string>{};
}

std::vector<ScrollAreaCandidate> ScrollAreaDiscovery::scrollCandidates(
    AccessibilityElement window, const AccessibilityRect& windowFrame) const {
  const auto start = clock_.uptime();
  struct Pending {
    AccessibilityElement element;
    int depth;
    std::string parentContext;
  };
  std::vector<Pending> stack{{window, 0, {}}};
  std::vector<ScrollAreaCandidate> candidates;
  int nodes = 0;
  while (!stack.empty() && nodes < kScanNodeLimit) {
    Pending entry = std::move(stack.back());
    stack.pop_back();
    const std::string role = axString(ax_, entry.element, "AXRole");
    const std::string identifier = axString(ax_, entry.element, "AXIdentifier");
    const std::string context =
        lastCharacters(joinNonEmpty(entry.parentContext, joinNonEmpty(role, identifier, ':'), ' '),
                       kContextCharacterLimit);
    if (isScrollContainerRole(role)) {
      if (auto areaFrame = frame(entry.element)) {
        candidates.push_back({entry.element, ScrollRegionDescriptor{role, identifier, context,
                                                                    *areaFrame, windowFrame}});
      }
    }
    ++nodes;
    if (entry.depth < kScanDepthLimit) {
      for (AccessibilityElement child : axElements(ax_, entry.element, "AXChildren")) {
        stack.push_back({child, entry.depth + 1, context});
      }
    }
  }
  lumaro::writeLog("SCROLL SCAN nodes=" + std::to_string(nodes) +
                   " candidates=" + std::to_string(candidates.size()) +
                   " elapsed_ms=" + std::to_string(millisecondsSince(start)));
  return candidates;
}

std::optional<ScrollAreaCandidate> ScrollAreaDiscovery::candidateAtLearnedPoint(
    const ScrollRegionTarget& target, const AccessibilityRect& windowFrame,
    std::int32_t processIdentifier) const {
  const auto start = clock_.uptime();
  if (target.identifier.empty() || !target.normalizedFrame ||
      !ScrollRegionRule::isValid(*target.normalizedFrame) || !(windowFrame.width > 0) ||
      !(windowFrame.height > 0)) {
    lumaro::writeLog("SCROLL DIRECT miss=no_identifier");
    return std::nullopt;
  }
  const NormalizedAccessibilityFrame& learned = *target.normalizedFrame;
  const AccessibilityRect rect{windowFrame.minX() + learned.x * windowFrame.width,
                               windowFrame.minY() + learned.y * windowFrame.height,
                               learned.width * windowFrame.width,
                               learned.height * windowFrame.height};
  if (rect.width < kSmallestSide || rect.height < kSmallestSide) {
    lumaro::writeLog("SCROLL DIRECT miss=rect");
    return std::nullopt;
  }
  // The system takes the point as 32-bit floats.
  const AccessibilityPoint midpoint{static_cast<float>(rect.midX()),
                                    static_cast<float>(rect.midY())};
  auto hit = ax_.elementAtPosition(ax_.systemWideElement(), midpoint);
  if (!hit) {
    return std::nullopt;
  }
  auto owner = ax_.processIdentifier(*hit);
  if (!owner || *owner != processIdentifier) {
    lumaro::writeLog("SCROLL DIRECT miss=pid");
    return std::nullopt;
  }
  auto container = scrollAncestor(*hit);
  if (!container) {
    lumaro::writeLog("SCROLL DIRECT miss=no_container");
    return std::nullopt;
  }
  const std::string role = axString(ax_, *container, "AXRole");
  if (role != target.role) {
    // Another application's text: written as a token so it cannot forge fields or lines.
    lumaro::writeLog("SCROLL DIRECT miss=role_" + logtext::stableToken(role));
    return std::nullopt;
  }
  const std::string identifier = axString(ax_, *container, "AXIdentifier");
  if (identifier != target.identifier) {
    lumaro::writeLog("SCROLL DIRECT miss=identifier");
    return std::nullopt;
  }
  auto containerFrame = frame(*container);
  if (!containerFrame || containerFrame->width < kSmallestSide ||
      containerFrame->height < kSmallestSide || !containerFrame->intersects(windowFrame)) {
    lumaro::writeLog("SCROLL DIRECT miss=frame");
    return std::nullopt;
  }
  lumaro::writeLog("SCROLL DIRECT role=" + logtext::stableToken(role) +
                   " nodes_skipped=true elapsed_ms=" + std::to_string(millisecondsSince(start)));
  return ScrollAreaCandidate{*container, ScrollRegionDescriptor{role, identifier, target.context,
                                                                *containerFrame, windowFrame}};
}

std::optional<AccessibilityElement> ScrollAreaDiscovery::ancestorWithRole(
    AccessibilityElement element, const std::function<bool(const std::string&)>& matches) const {
  AccessibilityElement current = element;
  for (int examined = 0; examined < kAncestorWalkLimit; ++examined) {
    if (matches(axString(ax_, current, "AXRole"))) {
      return current;
    }
    auto parent = axElement(ax_, current, "AXParent");
    if (!parent) {
      return std::nullopt;
    }
    current = *parent;
  }
  return std::nullopt;
}

std::optional<AccessibilityElement> ScrollAreaDiscovery::scrollAncestor(
    AccessibilityElement element) const {
  return ancestorWithRole(element,
                          [](const std::string& role) { return isScrollContainerRole(role); });
}

std::string ScrollAreaDiscovery::ancestorContext(AccessibilityElement element,
                                                 std::optional<AccessibilityElement> stop) const {
  std::string context;
  auto current = axElement(ax_, element, "AXParent");
  for (int walked = 0; current && walked < kContextAncestorLimit; ++walked) {
    const std::string role = axString(ax_, *current, "AXRole");
    if (role == "AXWindow") {
      break;
    }
    if (!role.empty()) {
      const std::string identifier = axString(ax_, *current, "AXIdentifier");
      context = joinNonEmpty(context, joinNonEmpty(role, identifier, ':'), ' ');
    }
    if (stop && *current == *stop) {
      break;
    }
    current = axElement(ax_, *current, "AXParent");
  }
  return lastCharacters(context, kContextCharacterLimit);
}

std::optional<ScrollRegionTarget> ScrollAreaDiscovery::captureTarget(
    std::string_view bundleIdentifier, AccessibilityPoint point) const {
  if (!ax_.isProcessTrusted()) {
    return std::nullopt;
  }
  const AccessibilityPoint asked{static_cast<float>(point.x), static_cast<float>(point.y)};
  auto pointed = ax_.elementAtPosition(ax_.systemWideElement(), asked);
  if (!pointed) {
    return std::nullopt;
  }
  auto owner = ax_.processIdentifier(*pointed);
  if (!owner || *owner == ownProcessIdentifier_) {
    return std::nullopt;
  }
  auto running = workspace_.runningApplication(*owner);
  if (!running || running->bundleIdentifier != bundleIdentifier) {
    return std::nullopt;
  }
  auto window = axElement(ax_, *pointed, "AXWindow");
  if (!window) {
    window = ancestorWithRole(*pointed, [](const std::string& role) { return role == "AXWindow"; });
  }
  const AccessibilityRect windowFrame =
      window ? frame(*window).value_or(AccessibilityRect{}) : AccessibilityRect{};
  const double windowArea = windowFrame.width * windowFrame.height;

  AccessibilityElement chosen = window.value_or(*pointed);
  bool hasContainer = false;
  if (auto container = scrollAncestor(*pointed)) {
    if (auto containerFrame = frame(*container); containerFrame && windowArea > 0) {
      const double share = containerFrame->width * containerFrame->height / windowArea;
      if (share >= kSmallestWindowShare && share <= kLargestWindowShare) {
        chosen = *container;
        hasContainer = true;
      }
    }
  }
  const AccessibilityRect chosenFrame = frame(chosen).value_or(AccessibilityRect{});
  if (!(windowFrame.width > 0) || !(windowFrame.height > 0) || !(chosenFrame.width > 0) ||
      !(chosenFrame.height > 0)) {
    return std::nullopt;
  }
  bool offersPageAction = false;
  if (hasContainer) {
    for (const std::string& action : actions(chosen)) {
      offersPageAction = offersPageAction || action == "AXScrollUpByPage";
    }
  }
  ScrollRegionTarget target;
  target.role = axString(ax_, chosen, "AXRole");
  target.identifier = axString(ax_, chosen, "AXIdentifier");
  target.windowTitle = "";
  target.context = ancestorContext(*pointed, window);
  target.normalizedFrame = ScrollRegionRule::normalizedFrame(chosenFrame, windowFrame);
  target.source = ScrollRegionTarget::Source::learned;
  target.strategy = offersPageAction ? ScrollRegionTarget::Strategy::accessibilityPageAction
                                     : ScrollRegionTarget::Strategy::lineWheel;
  return target;
}

}  // namespace kestrune
