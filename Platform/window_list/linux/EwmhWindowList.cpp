#include "Platform/window_list/linux/EwmhWindowList.h"

#include "Platform/window_list/linux/EwmhWindows.h"

namespace lumaro::platform {

std::unique_ptr<EwmhWindowList> EwmhWindowList::open(const std::string& displayName) {
  auto windows = EwmhWindows::open(displayName);
  if (!windows) {
    return nullptr;
  }
  return std::unique_ptr<EwmhWindowList>(new EwmhWindowList(std::move(windows)));
}

EwmhWindowList::EwmhWindowList(std::unique_ptr<EwmhWindows> windows)
    : windows_(std::move(windows)) {}

EwmhWindowList::~EwmhWindowList() = default;

std::optional<std::vector<WindowInfo>> EwmhWindowList::copyWindowInfo(
    WindowListOptions options) const {
  const auto windows = windows_->windows();
  if (!windows) {
    return std::nullopt;
  }
  std::vector<WindowInfo> entries;
  for (const auto& window : *windows) {
    const bool desktopElement = window.kind == EwmhWindow::Kind::desktop;
    if ((options.excludeDesktopElements && desktopElement) ||
        (options.onScreenOnly && (window.hidden || window.onOtherDesktop))) {
      continue;
    }
    double layer = kNormalLayer;
    switch (window.kind) {
      case EwmhWindow::Kind::normal:
        break;
      case EwmhWindow::Kind::desktop:
        layer = kDesktopLayer;
        break;
      case EwmhWindow::Kind::dock:
        layer = kDockLayer;
        break;
      case EwmhWindow::Kind::other:
        layer = kFloatingLayer;
        break;
    }
    WindowInfo entry{
        {std::string(kWindowLayerKey), {layer}},
        {std::string(kWindowBoundsKey),
         {WindowInfoDictionary{{std::string(kWindowBoundsX), window.x},
                               {std::string(kWindowBoundsY), window.y},
                               {std::string(kWindowBoundsWidth), window.width},
                               {std::string(kWindowBoundsHeight), window.height}}}},
    };
    if (window.processIdentifier) {
      entry.emplace(std::string(kWindowOwnerPIDKey),
                    WindowInfoValue{static_cast<double>(*window.processIdentifier)});
    }
    if (window.name) {
      entry.emplace(std::string(kWindowNameKey), WindowInfoValue{*window.name});
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace lumaro::platform
