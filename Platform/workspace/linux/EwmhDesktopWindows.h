#pragma once

// The windows of an X11 desktop for the workspace (DesktopWindows.h), over the window manager's
// hints (EwmhWindows.h): activation asks the window manager through _NET_ACTIVE_WINDOW. Any
// thread.

#include <memory>
#include <string>

#include "Platform/workspace/linux/DesktopWindows.h"

namespace lumaro::platform {

class EwmhWindows;

class EwmhDesktopWindows final : public DesktopWindows {
 public:
  // Connects to the display; none when it cannot be reached.
  static std::unique_ptr<EwmhDesktopWindows> open(const std::string& displayName);
  ~EwmhDesktopWindows() override;

  std::optional<std::vector<DesktopWindowOwner>> owners() const override;
  std::optional<std::int32_t> activeProcess() const override;
  bool activate(std::int32_t processIdentifier) const override;

 private:
  explicit EwmhDesktopWindows(std::unique_ptr<EwmhWindows> windows);
  std::unique_ptr<EwmhWindows> windows_;
};

}  // namespace lumaro::platform
