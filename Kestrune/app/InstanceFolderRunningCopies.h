#pragma once

// The running copies on Linux, in one private folder per support folder (in the user's runtime
// folder, or in a folder of this user's own in the temporary folder): a census where each copy
// registers its process until it ends, and the Unix socket that the application's copy listens
// on from the moment it knows it is the application. An entry whose process is gone or runs
// another executable is stale and is dropped. The socket answers only this user (SO_PEERCRED):
// a query is answered at once with whether the copy has finished launching; an activation
// carries the later launch's addresses and files, kept until the copy has finished launching.
// Main queue only; its one thread accepts connections and hands activations to the main queue.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/app/RunningCopies.h"

namespace lumaro::platform {
struct ApplicationPaths;
}  // namespace lumaro::platform

namespace kestrune {

struct Host;

class InstanceFolderRunningCopies final : public RunningCopies {
 public:
  // The copies' folder of the support folder: "k4t4t-<hash of its path>" in the runtime folder,
  // else in "k4t4t-<uid>" (0700, this user's) in the temporary folder. Made private here; none
  // when it cannot be made, is another user's or is open to others.
  static std::optional<std::filesystem::path> instanceFolder(
      const lumaro::platform::ApplicationPaths& paths);

  // The copies of the host's support folder, this process running its own executable.
  static std::unique_ptr<RunningCopies> forHost(const Host& host);

  // How long an activation waits for a copy that has not started listening yet.
  static constexpr std::chrono::milliseconds defaultHandOverTimeout{10'000};

  // `folder` as instanceFolder() gives it (none: this process is the only copy it knows of);
  // `executable` is what this process runs.
  InstanceFolderRunningCopies(std::optional<std::filesystem::path> folder, std::int32_t self,
                              std::filesystem::path executable,
                              std::chrono::milliseconds handOverTimeout = defaultHandOverTimeout);
  // Stops listening and leaves the census.
  ~InstanceFolderRunningCopies() override;
  InstanceFolderRunningCopies(const InstanceFolderRunningCopies&) = delete;
  InstanceFolderRunningCopies& operator=(const InstanceFolderRunningCopies&) = delete;

  void registerLaunch() override;
  std::vector<RunningCopy> runningCopies() override;
  // Waits up to the hand-over time-out while no copy listens; fails at once when another copy
  // than `copy` does.
  bool activate(const RunningCopy& copy, const std::vector<std::string>& items) override;
  void startListening() override;
  void announceFinishedLaunching(lumaro::MainQueue& mainQueue, ActivationHandler handler) override;

 private:
  struct Listener;

  std::optional<std::filesystem::path> folder_;
  std::int32_t self_;
  std::filesystem::path executable_;
  std::chrono::milliseconds handOverTimeout_;
  bool registered_ = false;
  std::shared_ptr<Listener> listener_;  // shared with its thread while it runs
};

}  // namespace kestrune
