#include "Platform/workspace/sim/SimWorkspace.h"

namespace lumaro::platform {

std::optional<std::filesystem::path> SimWorkspace::urlForApplication(
    std::string_view bundleIdentifier) const {
  std::lock_guard lock(mutex_);
  lookups_.emplace_back(bundleIdentifier);
  if (auto found = applications_.find(bundleIdentifier); found != applications_.end()) {
    return found->second;
  }
  return std::nullopt;
}

void SimWorkspace::installApplication(std::string bundleIdentifier,
                                      std::filesystem::path location) {
  std::lock_guard lock(mutex_);
  applications_.insert_or_assign(std::move(bundleIdentifier), std::move(location));
}

void SimWorkspace::removeApplication(const std::string& bundleIdentifier) {
  std::lock_guard lock(mutex_);
  applications_.erase(bundleIdentifier);
}

std::vector<std::string> SimWorkspace::lookups() const {
  std::lock_guard lock(mutex_);
  return lookups_;
}

}  // namespace lumaro::platform
