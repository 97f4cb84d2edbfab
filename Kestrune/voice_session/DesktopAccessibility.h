#pragma once

// Where the readers of the focused element look: the desktop's accessibility tree, its running
// applications, and this process's identifier (the application never reads its own fields).
// The composition root builds one from the host. Main queue only.

#include <cstdint>

namespace lumaro::platform {
class Accessibility;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

struct DesktopAccessibility {
  const lumaro::platform::Accessibility& accessibility;
  const lumaro::platform::Workspace& workspace;
  std::int32_t ownProcessIdentifier = 0;
};

}  // namespace kestrune
