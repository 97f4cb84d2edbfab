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

// The absolute entries of a colon-separated list of folders, in order.
std::vector<fs::path> absoluteEntries(std::string_view list) {
  std::vector<fs::path> folders;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const fs::path entry(list.substr(0, colon));
    if (entry.is_absolute()) {
      folders.push_back(entry);
    }
    list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
  }
  return folders;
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

  std::vector<fs::path> dataFolders;
  if (paths.applicationSupport) {
    dataFolders.push_back(*paths.applicationSupport);
  }
  const auto dataDirs = variables.find("XDG_DATA_DIRS");
  const bool dataDirsSet = dataDirs != variables.end() && !dataDirs->second.empty();
  for (auto& folder :
       absoluteEntries(dataDirsSet ? dataDirs->second : "/usr/local/share/:/usr/share/")) {
    dataFolders.push_back(std::move(folder));
  }
  for (const auto& folder : dataFolders) {
    paths.applications.push_back(folder / "applications");
  }
  const auto configDirs = variables.find("XDG_CONFIG_DIRS");
  const bool configDirsSet = configDirs != variables.end() && !configDirs->second.empty();
  paths.configDirectories = absoluteEntries(configDirsSet ? configDirs->second : "/etc/xdg");
  if (const auto path = variables.find("PATH"); path != variables.end()) {
    paths.programs = absoluteEntries(path->second);
  }
  if (const auto runtime = variables.find("XDG_RUNTIME_DIR");
      runtime != variables.end() && fs::path(runtime->second).is_absolute()) {
    paths.runtime = fs::path(runtime->second);
  }
  return paths;
}

ApplicationPaths ApplicationPaths::underRoot(const fs::path& root) {
  return ApplicationPaths{root / "Preferences",
                          root / "Application Support",
                          root / "Logs",
                          root / "Trash",
                          {root / "Applications"},
                          root / "Runtime",
                          {},
                          {}};
}

std::vector<fs::path> ApplicationPaths::defaultApplicationListFolders() const {
  std::vector<fs::path> folders;
  if (preferences) {
    folders.push_back(*preferences);
  }
  folders.insert(folders.end(), configDirectories.begin(), configDirectories.end());
  folders.insert(folders.end(), applications.begin(), applications.end());
  return folders;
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

std::optional<fs::path> firstExistingFolder(const std::vector<fs::path>& folders) {
  for (const fs::path& folder : folders) {
    std::error_code error;
    if (fs::is_directory(folder, error)) {
      return folder;
    }
  }
  return std::nullopt;
}

Expected<void, FileError> createPrivateFolder(const fs::path& folder) {
  return createDirectories(folder, 0700);
}

}  // namespace lumaro::platform
