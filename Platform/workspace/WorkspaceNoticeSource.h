#pragma once

// Something that posts the host's own sleep, wake and session notices into the workspace's
// notice center while it lives (on Linux, the login manager). The simulated host has none: its
// tests post the notices themselves. Any thread.

namespace lumaro::platform {

class WorkspaceNoticeSource {
 public:
  virtual ~WorkspaceNoticeSource() = default;
};

}  // namespace lumaro::platform
