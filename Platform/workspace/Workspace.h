#pragma once

// The host's registry of installed applications, asked by bundle identifier, and of the running
// ones: the application in front and the application of a process. Implementations are safe to
// call from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {

// One running application as the workspace describes it.
struct RunningApplication {
  std::int32_t processIdentifier = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> localizedName;

  friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

class Workspace {
 public:
  virtual ~Workspace() = default;

  // Where the application with this bundle identifier is installed; absent when none is.
  virtual std::optional<std::filesystem::path> urlForApplication(
      std::string_view bundleIdentifier) const = 0;

  // The application whose window has the user's attention; none when the workspace cannot say.
  virtual std::optional<RunningApplication> frontmostApplication() const = 0;
  // The running application of the process; none when no application runs in it.
  virtual std::optional<RunningApplication> runningApplication(
      std::int32_t processIdentifier) const = 0;

  // The bundle identifier that the application bundle at this location reports; none when no
  // file is there, no bundle can be read there or the bundle names no identifier.
  virtual std::optional<std::string> bundleIdentifierOfApplication(
      const std::filesystem::path& location) const = 0;

  bool isApplicationInstalled(std::string_view bundleIdentifier) const {
    return urlForApplication(bundleIdentifier).has_value();
  }
};

}  // namespace lumaro::platform
