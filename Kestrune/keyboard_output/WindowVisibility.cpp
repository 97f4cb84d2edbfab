#include "Kestrune/keyboard_output/WindowVisibility.h"

#include <filesystem>

#include "Kestrune/keyboard_output/AccessibilityReaders.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

using lumaro::platform::ApplicationActivationPolicy;
using lumaro::platform::RunningApplicationEntry;
using lumaro::platform::WindowInfo;

namespace {

const lumaro::platform::WindowInfoValue* windowInfoValue(const WindowInfo& entry,
                                                         std::string_view key) {
  auto found = entry.find(key);
  return found == entry.end() ? nullptr : &found->second;
}

// The bounds as a rectangle, when every one of its four numbers is there.
std::optional<AccessibilityRect> windowBoundsRect(
    const lumaro::platform::WindowInfoDictionary& bounds) {
  AccessibilityRect rect;
  const std::pair<std::string_view, double*> parts[] = {
      {lumaro::platform::kWindowBoundsX, &rect.x},
      {lumaro::platform::kWindowBoundsY, &rect.y},
      {lumaro::platform::kWindowBoundsWidth, &rect.width},
      {lumaro::platform::kWindowBoundsHeight, &rect.height}};
  for (const auto& [key, field] : parts) {
    auto found = bounds.find(key);
    if (found == bounds.end()) {
      return std::nullopt;
    }
    *field = found->second;
  }
  return rect;
}

std::string activationPolicyText(ApplicationActivationPolicy policy) {
  switch (policy) {
    case ApplicationActivationPolicy::regular:
      return "regular";
    case ApplicationActivationPolicy::accessory:
      return "accessory";
    case ApplicationActivationPolicy::prohibited:
      return "prohibited";
    case ApplicationActivationPolicy::other:
      break;
  }
  return "unknown";
}

std::optional<RunningApplicationEntry> liveApplicationOfProcess(
    const lumaro::platform::Workspace& workspace, std::int32_t processIdentifier) {
  for (auto& entry : workspace.runningApplications()) {
    if (entry.application.processIdentifier == processIdentifier) {
      if (entry.isTerminated) {
        return std::nullopt;
      }
      return entry;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<AccessibilityRect> ordinaryWindowBounds(const WindowInfo& entry,
                                                      std::int32_t processIdentifier) {
  const auto* owner = windowInfoValue(entry, lumaro::platform::kWindowOwnerPIDKey);
  if (!owner || !owner->number() || *owner->number() != static_cast<double>(processIdentifier)) {
    return std::nullopt;
  }
  const auto* layer = windowInfoValue(entry, lumaro::platform::kWindowLayerKey);
  if (!layer || !layer->number() || *layer->number() != 0) {
    return std::nullopt;
  }
  const auto* bounds = windowInfoValue(entry, lumaro::platform::kWindowBoundsKey);
  if (!bounds || !bounds->dictionary()) {
    return std::nullopt;
  }
  auto rect = windowBoundsRect(*bounds->dictionary());
  if (!rect || !(rect->width > 0) || !(rect->height > 0)) {
    return std::nullopt;
  }
  return rect;
}

int ordinaryWindowCount(const std::vector<WindowInfo>& windowInfo, std::int32_t processIdentifier) {
  int count = 0;
  for (const auto& entry : windowInfo) {
    if (ordinaryWindowBounds(entry, processIdentifier)) {
      ++count;
    }
  }
  return count;
}

WindowVisibility::WindowVisibility(lumaro::platform::Accessibility& accessibility,
                                   const lumaro::platform::Workspace& workspace,
                                   const lumaro::platform::WindowList& windowList)
    : accessibility_(accessibility), workspace_(workspace), windowList_(windowList) {}

ApplicationVisibilitySnapshot WindowVisibility::applicationVisibilitySnapshot(
    const std::string& bundleIdentifier) const {
  std::optional<RunningApplicationEntry> chosen;
  std::optional<RunningApplicationEntry> firstLive;
  for (auto& entry : workspace_.runningApplications()) {
    if (entry.application.bundleIdentifier != bundleIdentifier || entry.isTerminated) {
      continue;
    }
    if (entry.isActive) {
      chosen = entry;
      break;
    }
    if (!firstLive) {
      firstLive = entry;
    }
  }
  if (!chosen) {
    chosen = std::move(firstLive);
  }
  if (!chosen) {
    return {bundleIdentifier, false, false, true, "unknown", 0, 0};
  }
  const std::int32_t process = chosen->application.processIdentifier;
  auto count = [&](lumaro::platform::WindowListOptions options) -> std::optional<int> {
    auto list = windowList_.copyWindowInfo(options);
    if (!list) {
      return std::nullopt;
    }
    return ordinaryWindowCount(*list, process);
  };
  return {bundleIdentifier,
          chosen->isActive,
          chosen->isHidden,
          chosen->isTerminated,
          activationPolicyText(chosen->activationPolicy),
          count({.onScreenOnly = false, .excludeDesktopElements = true}),
          count({.onScreenOnly = true, .excludeDesktopElements = true})};
}

MinimizedWindowRestoreResult WindowVisibility::restoreMinimizedWindowIfNeeded(
    const std::optional<std::string>& frontmostBundleIdentifier,
    const std::optional<std::string>& originBundleIdentifier) const {
  if (!frontmostBundleIdentifier || originBundleIdentifier == frontmostBundleIdentifier) {
    return MinimizedWindowRestoreResult::skippedNotFrontmost;
  }
  if (!accessibility_.isProcessTrusted()) {
    return MinimizedWindowRestoreResult::notTrusted;
  }
  const auto snapshot = applicationVisibilitySnapshot(*frontmostBundleIdentifier);
  if (snapshot.onscreenWindowCount && *snapshot.onscreenWindowCount >= 1) {
    return MinimizedWindowRestoreResult::skippedVisibleWindow;
  }
  std::optional<RunningApplicationEntry> live;
  for (auto& entry : workspace_.runningApplications()) {
    if (entry.application.bundleIdentifier == frontmostBundleIdentifier && !entry.isTerminated) {
      live = std::move(entry);
      break;
    }
  }
  if (!live) {
    return MinimizedWindowRestoreResult::noMinimizedWindow;
  }
  const std::int32_t process = live->application.processIdentifier;
  const auto application = accessibility_.applicationElement(process);
  for (const auto window : axElements(accessibility_, application, "AXWindows")) {
    if (axBool(accessibility_, window, "AXMinimized") != true) {
      continue;
    }
    // The write and the action are judged only by the re-read below.
    (void)accessibility_.setAttributeValue(window, "AXMinimized", {false});
    (void)accessibility_.performAction(window, "AXRaise");
    workspace_.activate(process, false);
    return axBool(accessibility_, window, "AXMinimized") == false
               ? MinimizedWindowRestoreResult::restored
               : MinimizedWindowRestoreResult::restoreFailed;
  }
  return MinimizedWindowRestoreResult::noMinimizedWindow;
}

std::optional<int> WindowVisibility::standardWindowCount(std::int32_t processIdentifier) const {
  if (!accessibility_.isProcessTrusted()) {
    return std::nullopt;
  }
  int count = 0;
  const auto application = accessibility_.applicationElement(processIdentifier);
  for (const auto window : axElements(accessibility_, application, "AXWindows")) {
    if (axString(accessibility_, window, "AXSubrole") == "AXStandardWindow") {
      ++count;
    }
  }
  return count;
}

void WindowVisibility::openIfStillBehind(
    const std::optional<std::string>& bundleIdentifier,
    const std::optional<std::filesystem::path>& bundleLocation) const {
  auto frontmost = workspace_.frontmostApplication();
  const std::optional<std::string> frontmostBundle =
      frontmost ? frontmost->bundleIdentifier : std::nullopt;
  if (frontmostBundle == bundleIdentifier) {
    return;
  }
  if (bundleLocation) {
    workspace_.openApplication(
        *bundleLocation, {.activates = true, .createsNewApplicationInstance = false},
        [](std::optional<std::int32_t>, std::optional<lumaro::SystemError>) {});
  }
}

bool WindowVisibility::restoreSingleWindow(std::int32_t processIdentifier) const {
  if (!accessibility_.isProcessTrusted()) {
    return false;
  }
  auto live = liveApplicationOfProcess(workspace_, processIdentifier);
  if (!live) {
    return false;
  }
  const auto application = accessibility_.applicationElement(processIdentifier);
  const auto windows = axElements(accessibility_, application, "AXWindows");
  if (windows.empty()) {
    return false;
  }
  const auto window = windows.front();
  if (axBool(accessibility_, window, "AXMinimized") == true) {
    (void)accessibility_.setAttributeValue(window, "AXMinimized", {false});
  }
  (void)accessibility_.performAction(window, "AXRaise");
  (void)accessibility_.setAttributeValue(application, "AXFrontmost", {true});
  workspace_.activate(processIdentifier, true);
  openIfStillBehind(live->application.bundleIdentifier, live->bundleLocation);
  return true;
}

bool WindowVisibility::activateApplication(std::int32_t processIdentifier) const {
  auto live = liveApplicationOfProcess(workspace_, processIdentifier);
  if (!live) {
    return false;
  }
  auto frontmost = workspace_.frontmostApplication();
  if (frontmost && frontmost->processIdentifier == processIdentifier) {
    return true;
  }
  (void)accessibility_.setAttributeValue(accessibility_.applicationElement(processIdentifier),
                                         "AXFrontmost", {true});
  workspace_.activate(processIdentifier, true);
  openIfStillBehind(live->application.bundleIdentifier, live->bundleLocation);
  return true;
}

}  // namespace kestrune
