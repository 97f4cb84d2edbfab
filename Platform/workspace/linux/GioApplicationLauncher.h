#pragma once

// Starts desktop entries' programs through GIO's desktop application launcher (GDesktopAppInfo),
// as the desktop's own launchers do: the entry's Exec line expanded with no files, its working
// folder, its terminal and D-Bus activation honoured; a hidden entry counts as deleted. The
// program is detached from this process (it outlives it and is never its child), with its
// standard output and error on the null device. Processes are watched through /proc. GLib stays
// private to the .cpp. Any thread.

#include "Platform/workspace/linux/ApplicationLauncher.h"

namespace lumaro::platform {

class GioApplicationLauncher final : public ApplicationLauncher {
 public:
  Expected<LaunchedApplication, SystemError> launch(
      const std::filesystem::path& desktopEntry) override;
  bool hasEnded(std::int32_t processIdentifier) const override;
};

}  // namespace lumaro::platform
