#include "Kestrune/settings_window/TranscriptApplicationIconCache.h"

#include "Platform/workspace/Workspace.h"

namespace kestrune {

std::optional<std::filesystem::path> TranscriptApplicationIconCache::applicationURL(
    std::string_view bundleIdentifier) const {
  if (bundleIdentifier.empty()) {
    return std::nullopt;
  }
  {
    std::lock_guard lock(mutex_);
    if (auto found = locations_.find(bundleIdentifier); found != locations_.end()) {
      return found->second;
    }
  }
  // Asked outside the lock: the workspace may read the file system.
  auto location = workspace_.urlForApplication(bundleIdentifier);
  if (location) {
    std::lock_guard lock(mutex_);
    locations_.emplace(std::string(bundleIdentifier), *location);
  }
  return location;
}

std::optional<lumaro::platform::ApplicationIcon> TranscriptApplicationIconCache::icon(
    std::string_view bundleIdentifier) const {
  if (bundleIdentifier.empty()) {
    return std::nullopt;
  }
  {
    std::lock_guard lock(mutex_);
    if (auto found = icons_.find(bundleIdentifier); found != icons_.end()) {
      return found->second;
    }
  }
  const auto location = applicationURL(bundleIdentifier);
  auto icon = location ? workspace_.iconForApplication(*location) : std::nullopt;
  if (icon) {
    std::lock_guard lock(mutex_);
    icons_.emplace(std::string(bundleIdentifier), *icon);
  }
  return icon;
}

std::optional<lumaro::platform::ApplicationBundleInformation>
TranscriptApplicationIconCache::bundleInformation(std::string_view bundleIdentifier) const {
  const auto location = applicationURL(bundleIdentifier);
  return location ? workspace_.applicationBundleInformation(*location) : std::nullopt;
}

}  // namespace kestrune
