#include "Platform/paths/ApplicationPaths.h"

namespace lumaro::platform {

namespace fs = std::filesystem;

namespace {

// An XDG variable counts only when it holds an absolute path; otherwise HOME + fallback.
std::optional<fs::path> baseFolder(const EnvironmentVariables& variables, std::string_view name,
                                   std::string_view fallback) {
  if (auto found = variables.find(name); found != variables.end()) {
    fs::path value(found->second);
    if (value.is_absolute()) {
      return value;
    }
  }
  if (auto home = variables.find("HOME"); home != variables.end()) {
    fs::path value(home->second);
    if (value.is_absolute()) {
      return value / fallback;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> within(const std::optional<fs::path>& base, std::string_view relative) {
  if (!base) {
    return std::nullopt;
  }
  return *base / relative;
}

}  // namespace

ApplicationPaths ApplicationPaths::fromEnvironment(const EnvironmentVariables& variables) {
  ApplicationPaths paths;
  paths.preferences = baseFolder(variables, "XDG_CONFIG_HOME", ".config");
  paths.applicationSupport = baseFolder(variables, "XDG_DATA_HOME", ".local/share");
  paths.logs = baseFolder(variables, "XDG_STATE_HOME", ".local/state");
  paths.trash = within(paths.applicationSupport, "Trash");
  return paths;
}

ApplicationPaths ApplicationPaths::underRoot(const fs::path& root) {
  return ApplicationPaths{root / "Preferences", root / "Application Support", root / "Logs",
                          root / "Trash"};
}

std::optional<fs::path> ApplicationPaths::supportFolder() const {
  return within(applicationSupport, "k4t4t");
}

std::optional<fs::path> ApplicationPaths::diagnosticsFolder() const {
  return within(applicationSupport, "Lumaro/Diagnostics");
}

std::optional<fs::path> ApplicationPaths::logFolder() const {
  return within(logs, "k4t4t");
}

Expected<void, FileError> createPrivateFolder(const fs::path& folder) {
  return createDirectories(folder, 0700);
}

}  // namespace lumaro::platform
