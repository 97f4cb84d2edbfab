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

std::optional<std::string> SimWorkspace::bundleIdentifierOfApplication(
    const std::filesystem::path& location) const {
  std::lock_guard lock(mutex_);
  auto found = bundles_.find(location);
  return found == bundles_.end() ? std::nullopt : found->second;
}

void SimWorkspace::placeApplicationBundle(std::filesystem::path location,
                                          std::optional<std::string> bundleIdentifier) {
  std::lock_guard lock(mutex_);
  bundles_.insert_or_assign(std::move(location), std::move(bundleIdentifier));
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

std::optional<RunningApplication> SimWorkspace::frontmostApplication() const {
  std::lock_guard lock(mutex_);
  if (!frontmost_) {
    return std::nullopt;
  }
  return running_.at(*frontmost_);
}

std::optional<RunningApplication> SimWorkspace::runningApplication(
    std::int32_t processIdentifier) const {
  std::lock_guard lock(mutex_);
  if (auto found = running_.find(processIdentifier); found != running_.end()) {
    return found->second;
  }
  return std::nullopt;
}

void SimWorkspace::launchApplication(RunningApplication application) {
  std::lock_guard lock(mutex_);
  const std::int32_t processIdentifier = application.processIdentifier;
  running_.insert_or_assign(processIdentifier, std::move(application));
}

void SimWorkspace::quitApplication(std::int32_t processIdentifier) {
  std::lock_guard lock(mutex_);
  running_.erase(processIdentifier);
  if (frontmost_ == processIdentifier) {
    frontmost_.reset();
  }
}

void SimWorkspace::activateApplication(std::int32_t processIdentifier) {
  std::lock_guard lock(mutex_);
  if (running_.contains(processIdentifier)) {
    frontmost_ = processIdentifier;
  }
}

void SimWorkspace::clearFrontmostApplication() {
  std::lock_guard lock(mutex_);
  frontmost_.reset();
}

}  // namespace lumaro::platform
