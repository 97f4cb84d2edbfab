#pragma once

// Starts desktop entries' programs through GIO's desktop application launcher (GDesktopAppInfo),
// as the desktop's own launchers do: the entry's Exec line expanded with no files, its working
// folder, its terminal and D-Bus activation honoured; a hidden entry counts as deleted. The
// program is detached from this process (it outlives it and is never its child), with its
// standard output and error on the null device. Processes are watched through /proc. GLib stays
// private to the .cpp.
// GIO's launcher waits on the session bus without a time-out, so it runs on a thread of the
// launcher's own (a LoopThread) while the caller waits at most the bound. A launch that overruns
// is abandoned: it fails, its thread goes on alone with what it shares with the launcher, and
// while it hangs every other launch fails at once, since it would wait on the same bus. The
// launcher ends without waiting for it. Any thread.

#include <memory>
#include <mutex>

#include "Foundation/Time.h"
#include "Platform/workspace/linux/ApplicationLauncher.h"

namespace lumaro {
class LoopThread;
}

namespace lumaro::platform {

class GioApplicationLauncher final : public ApplicationLauncher {
 public:
  // The longest a launch keeps its caller waiting: GIO starts a program in a few milliseconds,
  // and the desktop's opener gets as long.
  static constexpr Duration kDefaultLaunchBound = std::chrono::seconds(5);

  struct Options {
    Duration launchBound = kDefaultLaunchBound;
  };

  // With the default bound.
  GioApplicationLauncher();
  explicit GioApplicationLauncher(Options options);
  // Abandons the launches under way; never waits for one.
  ~GioApplicationLauncher() override;
  GioApplicationLauncher(const GioApplicationLauncher&) = delete;
  GioApplicationLauncher& operator=(const GioApplicationLauncher&) = delete;

  // Fails with ETIMEDOUT (POSIX domain) when GIO did not finish within the bound, with EBUSY
  // while a launch that overran still hangs, and with ECANCELED once the launches are abandoned.
  Expected<LaunchedApplication, SystemError> launch(
      const std::filesystem::path& desktopEntry) override;
  void abandonLaunches() override;
  bool hasEnded(std::int32_t processIdentifier) const override;

  struct State;

 private:
  const Options options_;
  const std::shared_ptr<State> state_;
  // Started by the first launch; the mutex keeps its start and stop to one thread at a time.
  std::mutex threadMutex_;
  const std::unique_ptr<LoopThread> thread_;
};

}  // namespace lumaro::platform
