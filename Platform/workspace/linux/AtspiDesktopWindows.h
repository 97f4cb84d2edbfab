#pragma once

// The windows of a desktop whose window manager tells applications nothing of them (Wayland),
// for the workspace (DesktopWindows.h), as the accessibility bus shows them: each application
// with windows stands for its windows under its accessible name (which toolkits take from the
// program or the application's own name, as X11's window classes), and the application whose
// window is ACTIVE is the one in front. No window can be brought forward. Any thread.

#include <memory>

#include "Platform/workspace/linux/DesktopWindows.h"

namespace lumaro::platform {

class AtspiAccessibility;
class AtspiBus;

class AtspiDesktopWindows final : public DesktopWindows {
 public:
  // `bus` outlives it.
  explicit AtspiDesktopWindows(AtspiBus& bus);
  ~AtspiDesktopWindows() override;

  std::optional<std::vector<DesktopWindowOwner>> owners() const override;
  std::optional<std::int32_t> activeProcess() const override;
  bool activate(std::int32_t processIdentifier) const override;

 private:
  std::unique_ptr<AtspiAccessibility> accessibility_;
};

}  // namespace lumaro::platform
