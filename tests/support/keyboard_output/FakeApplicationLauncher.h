#pragma once

// An application launcher over a scripted desktop, for the keyboard output's tests: the
// applications a test installed, the one it put in front, and each open recorded; an open fails
// at once with the error a test set, or waits until the test finishes it. Test thread only.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kestrune/keyboard_output/ApplicationLauncher.h"

namespace kestrune::test {

class FakeApplicationLauncher final : public ApplicationLauncher {
 public:
  // The application of the bundle identifier is at the location, for presets and custom
  // profiles alike.
  void install(const std::string& bundleIdentifier, URL url) {
    installed_[bundleIdentifier] = std::move(url);
  }
  void setFrontmost(std::optional<lumaro::platform::RunningApplication> application) {
    frontmost_ = std::move(application);
  }
  // Every later open fails at once with the error.
  void failOpens(lumaro::SystemError error) { openError_ = std::move(error); }
  // Completes the waiting opens in the order they came, each with the process.
  void finishOpens(std::int32_t processIdentifier) {
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto& completion : waiting) {
      completion(processIdentifier, std::nullopt);
    }
  }
  // The location of each open so far.
  const std::vector<URL>& opened() const { return opened_; }

  std::optional<URL> presetApplicationURL(std::string_view bundleIdentifier) override {
    return find(std::string(bundleIdentifier));
  }
  void openPresetApplication(const URL& url, PresetApplication,
                             OpenCompletion completion) override {
    open(url, std::move(completion));
  }
  std::optional<URL> customApplicationURL(const CustomApplicationProfile& profile) override {
    return find(profile.bundleIdentifier);
  }
  void openCustomApplication(const URL& url, const CustomApplicationProfile&,
                             OpenCompletion completion) override {
    open(url, std::move(completion));
  }
  std::optional<lumaro::platform::RunningApplication> frontmostApplication() override {
    return frontmost_;
  }

 private:
  std::optional<URL> find(const std::string& bundleIdentifier) const {
    const auto found = installed_.find(bundleIdentifier);
    return found == installed_.end() ? std::nullopt : std::optional<URL>(found->second);
  }
  void open(const URL& url, OpenCompletion completion) {
    opened_.push_back(url);
    if (openError_) {
      completion(std::nullopt, *openError_);
    } else {
      waiting_.push_back(std::move(completion));
    }
  }

  std::map<std::string, URL> installed_;
  std::optional<lumaro::platform::RunningApplication> frontmost_;
  std::optional<lumaro::SystemError> openError_;
  std::vector<OpenCompletion> waiting_;
  std::vector<URL> opened_;
};

}  // namespace kestrune::test
