#pragma once

// The host's registry of installed applications, asked by bundle identifier. Implementations
// are safe to call from any thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace lumaro::platform {

class Workspace {
 public:
  virtual ~Workspace() = default;

  // Where the application with this bundle identifier is installed; absent when none is.
  virtual std::optional<std::filesystem::path> urlForApplication(
      std::string_view bundleIdentifier) const = 0;

  bool isApplicationInstalled(std::string_view bundleIdentifier) const {
    return urlForApplication(bundleIdentifier).has_value();
  }
};

}  // namespace lumaro::platform
