#include "Platform/workspace/sim/SimWorkspace.h"

#include <utility>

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

std::optional<std::filesystem::path> SimWorkspace::urlForApplicationToOpen(
    std::string_view address) const {
  const auto scheme = urlScheme(address);
  if (!scheme) {
    return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  if (auto found = urlHandlers_.find(*scheme); found != urlHandlers_.end()) {
    return found->second;
  }
  return std::nullopt;
}

void SimWorkspace::registerURLHandler(std::string_view scheme, std::filesystem::path location) {
  auto normalised = urlScheme(std::string(scheme) + ":").value_or(std::string(scheme));
  std::lock_guard lock(mutex_);
  refusedSchemes_.erase(normalised);
  urlHandlers_.insert_or_assign(std::move(normalised), std::move(location));
}

void SimWorkspace::removeURLHandler(std::string_view scheme) {
  auto normalised = urlScheme(std::string(scheme) + ":").value_or(std::string(scheme));
  std::lock_guard lock(mutex_);
  urlHandlers_.erase(normalised);
  refusedSchemes_.insert(std::move(normalised));
}

std::optional<ApplicationBundleInformation> SimWorkspace::applicationBundleInformation(
    const std::filesystem::path& location) const {
  std::lock_guard lock(mutex_);
  bundleInformationLookups_.push_back(location);
  auto found = bundles_.find(location);
  return found == bundles_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<ApplicationIcon> SimWorkspace::iconForApplication(
    const std::filesystem::path& location) const {
  std::lock_guard lock(mutex_);
  auto found = icons_.find(location);
  return found == icons_.end() ? std::nullopt : std::optional(found->second);
}

void SimWorkspace::placeApplicationBundle(std::filesystem::path location,
                                          std::optional<std::string> bundleIdentifier) {
  placeApplicationBundle(std::move(location),
                         ApplicationBundleInformation{.identifier = std::move(bundleIdentifier)});
}

void SimWorkspace::placeApplicationBundle(std::filesystem::path location,
                                          ApplicationBundleInformation information) {
  std::lock_guard lock(mutex_);
  bundles_.insert_or_assign(std::move(location), std::move(information));
}

void SimWorkspace::setApplicationIcon(std::filesystem::path location, ApplicationIcon icon) {
  std::lock_guard lock(mutex_);
  icons_.insert_or_assign(std::move(location), std::move(icon));
}

std::vector<std::filesystem::path> SimWorkspace::bundleInformationLookups() const {
  std::lock_guard lock(mutex_);
  return bundleInformationLookups_;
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

bool SimWorkspace::openURL(std::string_view address) const {
  const auto scheme = urlScheme(address);
  std::lock_guard lock(mutex_);
  if (scheme && refusedSchemes_.contains(*scheme)) {
    return false;
  }
  openedURLs_.emplace_back(address);
  return true;
}

std::vector<std::string> SimWorkspace::openedURLs() const {
  std::lock_guard lock(mutex_);
  return openedURLs_;
}

std::vector<std::string> SimWorkspace::lookups() const {
  std::lock_guard lock(mutex_);
  return lookups_;
}

RunningApplicationEntry SimWorkspace::describeLocked(const RunningApplicationEntry& entry) const {
  RunningApplicationEntry described = entry;
  described.isActive = frontmost_ == entry.application.processIdentifier;
  return described;
}

std::optional<RunningApplication> SimWorkspace::frontmostApplication() const {
  std::lock_guard lock(mutex_);
  if (!frontmost_) {
    return std::nullopt;
  }
  return running_.at(*frontmost_).application;
}

std::optional<RunningApplication> SimWorkspace::runningApplication(
    std::int32_t processIdentifier) const {
  std::lock_guard lock(mutex_);
  if (auto found = running_.find(processIdentifier); found != running_.end()) {
    return found->second.application;
  }
  return std::nullopt;
}

std::vector<RunningApplicationEntry> SimWorkspace::runningApplications() const {
  std::lock_guard lock(mutex_);
  std::vector<RunningApplicationEntry> applications;
  for (std::int32_t processIdentifier : order_) {
    applications.push_back(describeLocked(running_.at(processIdentifier)));
  }
  return applications;
}

std::optional<std::string> SimWorkspace::bundleAtLocked(
    const std::filesystem::path& location) const {
  if (auto placed = bundles_.find(location); placed != bundles_.end()) {
    return placed->second.identifier;
  }
  for (const auto& [identifier, installed] : applications_) {
    if (installed == location) {
      return identifier;
    }
  }
  return std::nullopt;
}

void SimWorkspace::openApplication(const std::filesystem::path& location,
                                   ApplicationOpenConfiguration configuration,
                                   OpenCompletion completion) const {
  std::function<void()> callback;
  std::function<void(std::function<void()>)> post;
  {
    std::lock_guard lock(mutex_);
    opens_.push_back(
        {location, configuration.activates, configuration.createsNewApplicationInstance});
    std::optional<std::int32_t> opened;
    std::optional<SystemError> error;
    auto bundle = bundleAtLocked(location);
    if (nextOpenFailure_) {
      error = std::exchange(nextOpenFailure_, std::nullopt);
    } else if (!bundle) {
      error = SystemError{"NSOSStatusErrorDomain", -10814};
    } else {
      for (std::int32_t processIdentifier : order_) {
        const auto& entry = running_.at(processIdentifier);
        if (!configuration.createsNewApplicationInstance && !entry.isTerminated &&
            entry.application.bundleIdentifier == *bundle) {
          opened = processIdentifier;
          break;
        }
      }
      if (!opened) {
        opened = nextProcessIdentifier_++;
        RunningApplicationEntry launched(
            RunningApplication{*opened, *bundle, location.stem().string()});
        launched.bundleLocation = location;
        running_.insert_or_assign(*opened, std::move(launched));
        order_.push_back(*opened);
      }
      if (configuration.activates && !keptBehind_.contains(*opened)) {
        frontmost_ = *opened;
        running_.at(*opened).isHidden = false;
      }
      if (std::exchange(nextOpenWithoutApplication_, false)) {
        opened.reset();
      }
    }
    callback = [completion = std::move(completion), opened, error] { completion(opened, error); };
    post = callbackQueue_;
    if (!post) {
      waitingCallbacks_.push_back(std::move(callback));
      return;
    }
  }
  post(std::move(callback));
}

bool SimWorkspace::activate(std::int32_t processIdentifier, bool allWindows) const {
  std::lock_guard lock(mutex_);
  activations_.push_back({processIdentifier, allWindows});
  auto found = running_.find(processIdentifier);
  if (found == running_.end() || found->second.isTerminated) {
    return false;
  }
  if (!keptBehind_.contains(processIdentifier)) {
    frontmost_ = processIdentifier;
    running_.at(processIdentifier).isHidden = false;
  }
  return true;
}

std::vector<SimWorkspace::OpenRequest> SimWorkspace::openRequests() const {
  std::lock_guard lock(mutex_);
  return opens_;
}

std::vector<SimWorkspace::ActivationRequest> SimWorkspace::activationRequests() const {
  std::lock_guard lock(mutex_);
  return activations_;
}

void SimWorkspace::failNextOpen(SystemError error) {
  std::lock_guard lock(mutex_);
  nextOpenFailure_ = std::move(error);
}

void SimWorkspace::openNextWithoutApplication() {
  std::lock_guard lock(mutex_);
  nextOpenWithoutApplication_ = true;
}

void SimWorkspace::keepBehindOnActivation(std::int32_t processIdentifier) {
  std::lock_guard lock(mutex_);
  keptBehind_.insert(processIdentifier);
}

void SimWorkspace::setCallbackQueue(std::function<void(std::function<void()>)> post) {
  std::lock_guard lock(mutex_);
  callbackQueue_ = std::move(post);
}

std::size_t SimWorkspace::deliverCallbacks() {
  std::size_t delivered = 0;
  for (;;) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(waitingCallbacks_);
    }
    if (batch.empty()) {
      return delivered;
    }
    for (auto& callback : batch) {
      callback();
      ++delivered;
    }
  }
}

void SimWorkspace::launchApplication(RunningApplication application) {
  launchApplication(RunningApplicationEntry(std::move(application)));
}

void SimWorkspace::launchApplication(RunningApplicationEntry entry) {
  std::lock_guard lock(mutex_);
  const std::int32_t processIdentifier = entry.application.processIdentifier;
  if (!running_.contains(processIdentifier)) {
    order_.push_back(processIdentifier);
  }
  running_.insert_or_assign(processIdentifier, std::move(entry));
}

void SimWorkspace::quitApplication(std::int32_t processIdentifier) {
  std::lock_guard lock(mutex_);
  running_.erase(processIdentifier);
  std::erase(order_, processIdentifier);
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
