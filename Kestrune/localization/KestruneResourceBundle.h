#pragma once

// Finds the resource bundle that holds the string tables: the main bundle when it has them,
// else a development resource folder (runs from a build folder that lacks the resources).
// Pure over its inputs; main queue.

#include <filesystem>
#include <vector>

#include "Platform/bundle/ResourceBundle.h"

namespace lumaro::platform {
class BundleInformation;
struct ProcessEnvironment;
}  // namespace lumaro::platform

namespace kestrune {

class KestruneResourceBundle {
 public:
  KestruneResourceBundle() = delete;

  // The application's main bundle: the resources folder that the bundle information finds
  // beside the executable, or a bundle holding nothing when there is none.
  static lumaro::platform::ResourceBundle mainBundle(
      const lumaro::platform::BundleInformation& information);

  // The main bundle when it holds the "en" or "zh-Hans" language folder; else the first of
  // the folder named by "KESTRUNE_RESOURCE_ROOT" (when set and not empty) and "Resources" in
  // the working directory that opens and holds one; else the main bundle.
  static lumaro::platform::ResourceBundle mainOrDevelopment(
      const lumaro::platform::ResourceBundle& mainBundle,
      const lumaro::platform::ProcessEnvironment& environment,
      const std::filesystem::path& workingDirectory);

 private:
  static std::vector<std::filesystem::path> candidates(
      const lumaro::platform::ProcessEnvironment& environment,
      const std::filesystem::path& workingDirectory);
  static bool hasLocalizedResources(const lumaro::platform::ResourceBundle& bundle);
};

}  // namespace kestrune
