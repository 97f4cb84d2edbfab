#pragma once

// Where the application keeps its files and finds installed applications, in one place: the
// only reader of the XDG base-directory rules. On Linux the platform's folders map to the XDG
// base directories: Preferences → config home, Application Support → data home, Logs → state
// home, the trash is the data home's "Trash" (freedesktop.org trash), and installed
// applications are described by the desktop entries in the "applications" folder of each data
// folder. Every folder is injectable (tests build their own value) and may be absent when the
// user has no home. Folders the system creates are private (0700): use createPrivateFolder().

#include <filesystem>
#include <optional>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/files/Files.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro::platform {

struct ApplicationPaths {
  std::optional<std::filesystem::path> preferences;
  std::optional<std::filesystem::path> applicationSupport;
  std::optional<std::filesystem::path> logs;
  std::optional<std::filesystem::path> trash;
  // Where installed applications are described, most important first.
  std::vector<std::filesystem::path> applications;
  // The user's runtime folder (sockets and other files that last one login): XDG_RUNTIME_DIR
  // when it holds an absolute path; absent otherwise.
  std::optional<std::filesystem::path> runtime;
  // The system's configuration folders below the config home, most important first.
  std::vector<std::filesystem::path> configDirectories;
  // Where programs named without a folder are found, in order of search.
  std::vector<std::filesystem::path> programs;

  // From XDG_CONFIG_HOME, XDG_DATA_HOME and XDG_STATE_HOME when they hold absolute paths,
  // else from HOME (".config", ".local/share", ".local/state"); absent when neither serves.
  // The application folders: "applications" in the data home, then in each absolute entry of
  // XDG_DATA_DIRS (when unset or empty, "/usr/local/share/:/usr/share/"). The configuration
  // folders: the absolute entries of XDG_CONFIG_DIRS (when unset or empty, "/etc/xdg"); the
  // program folders: the absolute entries of PATH.
  static ApplicationPaths fromEnvironment(const EnvironmentVariables& variables);
  // Every folder under one root ("<root>/Preferences", ..., "<root>/Applications",
  // "<root>/Runtime"), for tests
  // and isolated runs.
  static ApplicationPaths underRoot(const std::filesystem::path& root);

  // Where the desktop's lists of default applications (mimeapps.list) lie, most important
  // first: the config home, the configuration folders, then the application folders.
  std::vector<std::filesystem::path> defaultApplicationListFolders() const;

  // The application's own folder in Application Support: "k4t4t".
  std::optional<std::filesystem::path> supportFolder() const;
  // The public diagnostic event store's folder: "Lumaro/Diagnostics" in Application Support.
  std::optional<std::filesystem::path> diagnosticsFolder() const;
  // The user log folder: "k4t4t" in Logs.
  std::optional<std::filesystem::path> logFolder() const;

  friend bool operator==(const ApplicationPaths&, const ApplicationPaths&) = default;
};

// The first of `folders` that is a folder now (a link to one counts); none when none is. Where
// a chooser of applications starts: the first of the application folders the user has.
std::optional<std::filesystem::path> firstExistingFolder(
    const std::vector<std::filesystem::path>& folders);

// Creates the folder and its missing parents with permissions 0700 (an existing folder is
// accepted as it is).
Expected<void, FileError> createPrivateFolder(const std::filesystem::path& folder);

}  // namespace lumaro::platform
