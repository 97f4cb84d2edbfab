#pragma once

// Child processes on Linux: each program is started with posix_spawn from its argument vector
// (no shell), in a process group of its own, with standard input and standard error on
// /dev/null and standard output on a pipe that is read while the program runs. A run ends when
// the program exits (what the pipe holds then is taken; a grandchild that keeps the pipe open
// cannot hold the run) or at its time-out, when the group gets SIGTERM, then after 100 ms
// SIGKILL, then 100 ms more to be reaped. Reaping never blocks: a child that is not gone by then
// is reaped by a later run or by the destructor. Any thread; runs may overlap.

#include <sys/types.h>

#include <mutex>

#include "Platform/child_process/ChildProcesses.h"

namespace lumaro::platform {

class PosixSpawnChildProcesses final : public ChildProcesses {
 public:
  // How long the group has to end after SIGTERM, and to be reaped after SIGKILL.
  static constexpr Duration kTerminateGrace = std::chrono::milliseconds(100);
  static constexpr Duration kKillGrace = std::chrono::milliseconds(100);

  PosixSpawnChildProcesses() = default;
  PosixSpawnChildProcesses(const PosixSpawnChildProcesses&) = delete;
  PosixSpawnChildProcesses& operator=(const PosixSpawnChildProcesses&) = delete;
  ~PosixSpawnChildProcesses() override;

  ChildProcessResult run(const std::filesystem::path& program,
                         const std::vector<std::string>& arguments, Duration timeout) override;
  // A regular file that this process may execute.
  bool isExecutableFile(const std::filesystem::path& path) const override;

  // Children stopped after a time-out that could not be reaped yet.
  std::size_t unreapedCount() const;

 private:
  void reapLeftovers();

  mutable std::mutex mutex_;
  std::vector<pid_t> unreaped_;
};

}  // namespace lumaro::platform
