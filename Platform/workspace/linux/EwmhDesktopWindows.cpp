#include "Platform/workspace/linux/EwmhDesktopWindows.h"

#include "Platform/window_list/linux/EwmhWindows.h"

namespace lumaro::platform {

std::unique_ptr<EwmhDesktopWindows> EwmhDesktopWindows::open(const std::string& displayName) {
  auto windows = EwmhWindows::open(displayName);
  if (!windows) {
    return nullptr;
  }
  return std::unique_ptr<EwmhDesktopWindows>(new EwmhDesktopWindows(std::move(windows)));
}

EwmhDesktopWindows::EwmhDesktopWindows(std::unique_ptr<EwmhWindows> windows)
    : windows_(std::move(windows)) {}

EwmhDesktopWindows::~EwmhDesktopWindows() = default;

std::optional<std::vector<DesktopWindowOwner>> EwmhDesktopWindows::owners() const {
  const auto windows = windows_->windows();
  if (!windows) {
    return std::nullopt;
  }
  std::vector<DesktopWindowOwner> owners;
  for (const auto& window : *windows) {
    if (window.processIdentifier && window.kind != EwmhWindow::Kind::desktop) {
      owners.push_back(
          {*window.processIdentifier, window.instanceName, window.className, window.hidden});
    }
  }
  return owners;
}

std::optional<std::int32_t> EwmhDesktopWindows::activeProcess() const {
  const auto active = windows_->activeWindow();
  if (!active) {
    return std::nullopt;
  }
  const auto window = windows_->window(*active);
  return window ? window->processIdentifier : std::nullopt;
}

bool EwmhDesktopWindows::activate(std::int32_t processIdentifier) const {
  const auto windows = windows_->windows();
  if (!windows) {
    return false;
  }
  for (const auto& window : *windows) {
    if (window.processIdentifier == processIdentifier) {
      return windows_->requestActivation(window.id);
    }
  }
  return false;
}

}  // namespace lumaro::platform
