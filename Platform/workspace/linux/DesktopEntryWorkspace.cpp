#include "Platform/workspace/linux/DesktopEntryWorkspace.h"

#include <cstdlib>
#include <system_error>

namespace lumaro::platform {

namespace {

std::optional<std::string> nonEmpty(const DesktopEntryWorkspace::Environment& environment,
                                    const char* name) {
  auto value = environment(name);
  if (!value || value->empty()) {
    return std::nullopt;
  }
  return value;
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

DesktopEntryWorkspace::DesktopEntryWorkspace(std::vector<std::filesystem::path> applicationFolders)
    : folders_(std::move(applicationFolders)) {}

DesktopEntryWorkspace DesktopEntryWorkspace::fromProcessEnvironment() {
  return DesktopEntryWorkspace(applicationFolders([](const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  }));
}

std::vector<std::filesystem::path> DesktopEntryWorkspace::applicationFolders(
    const Environment& environment) {
  std::vector<std::filesystem::path> dataFolders;
  if (auto dataHome = nonEmpty(environment, "XDG_DATA_HOME")) {
    dataFolders.emplace_back(*dataHome);
  } else if (auto home = nonEmpty(environment, "HOME")) {
    dataFolders.push_back(std::filesystem::path(*home) / ".local/share");
  }
  const std::string dataDirs =
      nonEmpty(environment, "XDG_DATA_DIRS").value_or("/usr/local/share/:/usr/share/");
  std::size_t start = 0;
  while (start <= dataDirs.size()) {
    std::size_t end = dataDirs.find(':', start);
    if (end == std::string::npos) {
      end = dataDirs.size();
    }
    if (end > start) {
      dataFolders.emplace_back(dataDirs.substr(start, end - start));
    }
    start = end + 1;
  }

  std::vector<std::filesystem::path> folders;
  for (const auto& folder : dataFolders) {
    if (folder.is_absolute()) {
      folders.push_back(folder / "applications");
    }
  }
  return folders;
}

std::optional<std::filesystem::path> DesktopEntryWorkspace::urlForApplication(
    std::string_view bundleIdentifier) const {
  if (!isPlainFileName(bundleIdentifier)) {
    return std::nullopt;
  }
  const std::string fileName = std::string(bundleIdentifier) + ".desktop";
  for (const auto& folder : folders_) {
    std::filesystem::path entry = folder / fileName;
    std::error_code error;
    if (std::filesystem::is_regular_file(entry, error)) {
      return entry;
    }
  }
  return std::nullopt;
}

}  // namespace lumaro::platform
