#pragma once

// The workspace of a Linux desktop: an application is installed when a desktop entry named
// "<bundle identifier>.desktop" lies in one of the XDG application folders. Any thread; reads
// the file system on every lookup.

#include <functional>
#include <string>
#include <vector>

#include "Platform/workspace/Workspace.h"

namespace lumaro::platform {

class DesktopEntryWorkspace final : public Workspace {
 public:
  // Reads an environment variable; absent when it is not set.
  using Environment = std::function<std::optional<std::string>(const char* name)>;

  // Searches the given folders in order.
  explicit DesktopEntryWorkspace(std::vector<std::filesystem::path> applicationFolders);
  // Searches the folders of the process environment.
  static DesktopEntryWorkspace fromProcessEnvironment();

  // XDG_DATA_HOME/applications, then XDG_DATA_DIRS/applications for each data folder, with the
  // XDG defaults for unset or empty variables; relative entries are ignored.
  static std::vector<std::filesystem::path> applicationFolders(const Environment& environment);

  // The first desktop entry of that name; absent for an identifier that is not a plain file
  // name (empty, ".", "..", or holding a "/" or NUL).
  std::optional<std::filesystem::path> urlForApplication(
      std::string_view bundleIdentifier) const override;

  const std::vector<std::filesystem::path>& folders() const { return folders_; }

 private:
  std::vector<std::filesystem::path> folders_;
};

}  // namespace lumaro::platform
