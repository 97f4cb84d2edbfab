#include "Kestrune/localization/KestruneResourceBundle.h"

#include <algorithm>

#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

namespace fs = std::filesystem;
using lumaro::platform::ResourceBundle;

namespace {

// A folder path in one spelling, so that equal folders compare equal.
fs::path folderPath(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (!normal.has_filename() && normal.has_relative_path()) {
    normal = normal.parent_path();
  }
  return normal;
}

}  // namespace

ResourceBundle KestruneResourceBundle::mainBundle(
    const lumaro::platform::BundleInformation& information) {
  if (const auto& folder = information.resourceFolder()) {
    if (auto bundle = ResourceBundle::open(*folder)) {
      return *bundle;
    }
  }
  return ResourceBundle();
}

ResourceBundle KestruneResourceBundle::mainOrDevelopment(
    const ResourceBundle& mainBundle, const lumaro::platform::ProcessEnvironment& environment,
    const fs::path& workingDirectory) {
  if (hasLocalizedResources(mainBundle)) {
    return mainBundle;
  }
  for (const auto& folder : candidates(environment, workingDirectory)) {
    auto bundle = ResourceBundle::open(folder);
    if (bundle && hasLocalizedResources(*bundle)) {
      return *bundle;
    }
  }
  return mainBundle;
}

std::vector<fs::path> KestruneResourceBundle::candidates(
    const lumaro::platform::ProcessEnvironment& environment, const fs::path& workingDirectory) {
  std::vector<fs::path> folders;
  if (auto root = environment.variable("KESTRUNE_RESOURCE_ROOT"); root && !root->empty()) {
    folders.push_back(folderPath(workingDirectory / *root));  // an absolute value stays as is
  }
  folders.push_back(folderPath(workingDirectory / "Resources"));
  std::vector<fs::path> unique;
  for (auto& folder : folders) {
    if (std::find(unique.begin(), unique.end(), folder) == unique.end()) {
      unique.push_back(std::move(folder));
    }
  }
  return unique;
}

bool KestruneResourceBundle::hasLocalizedResources(const ResourceBundle& bundle) {
  return bundle.pathForResource("en", "lproj").has_value() ||
         bundle.pathForResource("zh-Hans", "lproj").has_value();
}

}  // namespace kestrune
