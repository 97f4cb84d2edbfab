#pragma once

// What the diagnostics read from the process and the application bundle, as plain inputs that
// the composition root fills from the platform's process and bundle services.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro::platform {
class BundleInformation;
}  // namespace lumaro::platform

namespace kestrune {

// The application bundle's information property list as the diagnostics read it: the value of
// a key when it is present and is a text; nothing for a missing key or a value of another type.
using BundleTextLookup = std::function<std::optional<std::string>(std::string_view key)>;

// The platform's view of the bundle, as the diagnostics read it. The lookup keeps its own copy
// of the bundle's information.
BundleTextLookup bundleTextLookupOf(const lumaro::platform::BundleInformation& bundle);

// The settings values the environment snapshot reads, as their raw values.
struct EnvironmentSettingsValues {
  std::string applicationLanguage = "system";  // "system", "zh-Hans" or "en"
  std::string selectedAudioDeviceUID;          // empty when no output device is selected
  std::string onboardingVoiceTool = "unselected";

  friend bool operator==(const EnvironmentSettingsValues&,
                         const EnvironmentSettingsValues&) = default;
};

// What the diagnostics read of the running process.
struct ProcessInformation {
  // The running system's major version; on Linux the kernel's major version.
  int operatingSystemMajorVersion = 0;

  // The values the platform read at start-up.
  static ProcessInformation of(const lumaro::platform::ProcessEnvironment& process);
};

}  // namespace kestrune
