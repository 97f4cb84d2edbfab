#include "Platform/workspace/linux/DesktopEntryWorkspace.h"

#include <string>
#include <system_error>

namespace lumaro::platform {

namespace {

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

}  // namespace

DesktopEntryWorkspace::DesktopEntryWorkspace(std::vector<std::filesystem::path> applicationFolders)
    : folders_(std::move(applicationFolders)) {}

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

std::optional<RunningApplication> DesktopEntryWorkspace::frontmostApplication() const {
  return std::nullopt;
}

std::optional<RunningApplication> DesktopEntryWorkspace::runningApplication(std::int32_t) const {
  return std::nullopt;
}

}  // namespace lumaro::platform
