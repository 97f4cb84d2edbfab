#pragma once

// A scripted workspace: tests install and remove applications by bundle identifier and read
// back which identifiers were asked for, in order. Any thread.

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

  void installApplication(std::string bundleIdentifier, std::filesystem::path location);
  void removeApplication(const std::string& bundleIdentifier);
  // Every bundle identifier looked up so far, in order.
  std::vector<std::string> lookups() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::filesystem::path, std::less<>> applications_;
  mutable std::vector<std::string> lookups_;
};

}  // namespace lumaro::platform
