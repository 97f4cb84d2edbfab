#pragma once

// A scripted workspace: tests install and remove applications by bundle identifier and read
// back which identifiers were asked for, in order; they launch and quit running applications
// and bring one to the front. With SimAccessibility it is the scripted desktop. Any thread.

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/workspace/Workspace.h"

namespace lumaro::platform {

class SimWorkspace final : public Workspace {
 public:
  std::optional<std::filesystem::path> urlForApplication(
      std::string_view bundleIdentifier) const override;

  std::optional<RunningApplication> frontmostApplication() const override;
  std::optional<RunningApplication> runningApplication(
      std::int32_t processIdentifier) const override;

  std::optional<std::string> bundleIdentifierOfApplication(
      const std::filesystem::path& location) const override;

  void installApplication(std::string bundleIdentifier, std::filesystem::path location);
  // A bundle lies at the location and reports the identifier (none: it reports no identifier).
  // Only placed bundles are found; the host's file system is never asked.
  void placeApplicationBundle(std::filesystem::path location,
                              std::optional<std::string> bundleIdentifier);
  void removeApplication(const std::string& bundleIdentifier);
  // Every bundle identifier looked up so far, in order.
  std::vector<std::string> lookups() const;

  // The application starts running (in the background), or its description changes.
  void launchApplication(RunningApplication application);
  // The application stops running; when it was in front, no application is.
  void quitApplication(std::int32_t processIdentifier);
  // The running application of the process comes to the front; does nothing for another process.
  void activateApplication(std::int32_t processIdentifier);
  // No application is in front.
  void clearFrontmostApplication();

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::filesystem::path, std::less<>> applications_;
  mutable std::vector<std::string> lookups_;
  std::map<std::filesystem::path, std::optional<std::string>> bundles_;
  std::map<std::int32_t, RunningApplication> running_;
  std::optional<std::int32_t> frontmost_;
};

}  // namespace lumaro::platform
