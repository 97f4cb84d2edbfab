#pragma once

// What the diagnostics read from the process and the application bundle, as plain inputs that
// the composition root fills from the platform's process and bundle services.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform {
class BundleInformation;
struct ProcessEnvironment;
}  // namespace lumaro::platform

namespace kestrune {

// The process environment: variable name to value (a variable may be set to the empty text).
using ProcessEnvironment = std::map<std::string, std::string>;

// The application bundle's information property list as the diagnostics read it: the value of
// a key when it is present and is a text; nothing for a missing key or a value of another type.
using BundleTextLookup = std::function<std::optional<std::string>(std::string_view key)>;

// The platform's view of the process and the bundle, as the diagnostics read them. The lookup
// keeps its own copy of the bundle's information.
ProcessEnvironment processEnvironmentOf(const lumaro::platform::ProcessEnvironment& process);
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

  // The values of this process, read from the kernel.
  static ProcessInformation current();
  // The values the platform read at start-up.
  static ProcessInformation of(const lumaro::platform::ProcessEnvironment& process);
  // The major version of a kernel release text ("6.1.0-18-amd64" gives 6); 0 without
  // leading digits.
  static int majorVersion(std::string_view release);
};

}  // namespace kestrune
