#include "Platform/window_list/sim/SimWindowList.h"

#include <algorithm>
#include <string>
#include <utility>

namespace lumaro::platform {

SimWindowList::SimWindowList(const Accessibility* accessibility) : accessibility_(accessibility) {}

bool SimWindowList::isOnScreenLocked(const Listed& listed) const {
  if (!listed.onScreen) {
    return false;
  }
  if (!listed.element || !accessibility_) {
    return true;
  }
  auto minimised = accessibility_->attributeValue(*listed.element, "AXMinimized");
  if (!minimised || !*minimised) {
    return true;
  }
  const bool* flag = (*minimised)->boolean();
  return !(flag && *flag);
}

std::optional<std::vector<WindowInfo>> SimWindowList::copyWindowInfo(
    WindowListOptions options) const {
  std::lock_guard lock(mutex_);
  reads_.push_back(options);
  if (unreadable_) {
    return std::nullopt;
  }
  std::vector<WindowInfo> entries;
  for (const auto& listed : windows_) {
    if (options.excludeDesktopElements && listed.desktopElement) {
      continue;
    }
    if (options.onScreenOnly && !isOnScreenLocked(listed)) {
      continue;
    }
    entries.push_back(listed.entry);
  }
  return entries;
}

void SimWindowList::addWindow(SimWindow window) {
  WindowInfo entry{
      {std::string(kWindowOwnerPIDKey), {static_cast<double>(window.ownerProcessIdentifier)}},
      {std::string(kWindowLayerKey), {window.layer}},
      {std::string(kWindowBoundsKey),
       {WindowInfoDictionary{{std::string(kWindowBoundsX), window.x},
                             {std::string(kWindowBoundsY), window.y},
                             {std::string(kWindowBoundsWidth), window.width},
                             {std::string(kWindowBoundsHeight), window.height}}}},
  };
  std::lock_guard lock(mutex_);
  windows_.push_back({std::move(entry), window.ownerProcessIdentifier, window.onScreen,
                      window.desktopElement, window.element});
}

void SimWindowList::addEntry(WindowInfo entry, bool onScreen, bool desktopElement) {
  std::lock_guard lock(mutex_);
  windows_.push_back({std::move(entry), std::nullopt, onScreen, desktopElement, std::nullopt});
}

void SimWindowList::removeWindowsOf(std::int32_t processIdentifier) {
  std::lock_guard lock(mutex_);
  std::erase_if(windows_, [processIdentifier](const Listed& listed) {
    return listed.owner == processIdentifier;
  });
}

void SimWindowList::setUnreadable(bool unreadable) {
  std::lock_guard lock(mutex_);
  unreadable_ = unreadable;
}

std::vector<WindowListOptions> SimWindowList::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

}  // namespace lumaro::platform
