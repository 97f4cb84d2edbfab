#pragma once

// The workspace of the settings fuzz targets: nothing runs and nothing opens, and only the
// application bundles it is given are installed, so fuzzed paths never reach the host's file
// system.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/workspace/Workspace.h"

namespace lumaro::fuzz {

class FuzzWorkspace final : public lumaro::platform::Workspace {
 public:
  FuzzWorkspace() = default;
  explicit FuzzWorkspace(std::map<std::filesystem::path, std::string> installedBundles)
      : installedBundles_(std::move(installedBundles)) {}

  std::optional<std::filesystem::path> urlForApplication(std::string_view) const override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> urlForApplicationToOpen(std::string_view) const override {
    return std::nullopt;
  }
  std::optional<lumaro::platform::RunningApplication> frontmostApplication() const override {
    return std::nullopt;
  }
  std::optional<lumaro::platform::RunningApplication> runningApplication(
      std::int32_t) const override {
    return std::nullopt;
  }
  std::vector<lumaro::platform::RunningApplicationEntry> runningApplications() const override {
    return {};
  }
  // Nothing is ever opened or activated here.
  void openApplication(const std::filesystem::path&, lumaro::platform::ApplicationOpenConfiguration,
                       OpenCompletion) const override {}
  bool activate(std::int32_t, bool) const override { return false; }
  bool openURL(std::string_view) const override { return false; }
  std::optional<lumaro::platform::ApplicationBundleInformation> applicationBundleInformation(
      const std::filesystem::path& location) const override {
    const auto found = installedBundles_.find(location);
    if (found == installedBundles_.end()) {
      return std::nullopt;
    }
    return lumaro::platform::ApplicationBundleInformation{.identifier = found->second};
  }
  std::optional<lumaro::platform::ApplicationIcon> iconForApplication(
      const std::filesystem::path&) const override {
    return std::nullopt;
  }

 private:
  std::map<std::filesystem::path, std::string> installedBundles_;
};

}  // namespace lumaro::fuzz
