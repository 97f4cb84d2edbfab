#pragma once

// What the process was started with and runs on: arguments, environment variables, process
// id, operating system name, version and kernel release, the machine's processor, and the
// user's preferred languages. A plain value:
// the composition root reads the real one once; tests build their own.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::platform {

using EnvironmentVariables = std::map<std::string, std::string, std::less<>>;

struct ProcessEnvironment {
  std::vector<std::string> arguments;  // the executable path first
  EnvironmentVariables variables;
  int processId = 0;
  // The user the process runs as (its effective user id).
  unsigned effectiveUserId = 0;
  std::string operatingSystemName;     // "Linux"
  std::string operatingSystemVersion;  // major.minor.patch, e.g. "6.1.0"
  int operatingSystemMajorVersion = 0;
  // uname's release and machine as the kernel gives them ("6.1.0-18-amd64", "x86_64"); empty
  // when they cannot be read.
  std::string kernelRelease;
  std::string machine;
  // Language identifiers in order of preference, e.g. {"zh-Hans", "en-GB"}.
  std::vector<std::string> preferredLanguages;

  // A variable's value; present (possibly empty) when the variable is set.
  std::optional<std::string> variable(std::string_view name) const;

  // The running process's environment. Call once, early, on the main thread.
  static ProcessEnvironment current(int argc, const char* const* argv);
};

struct OperatingSystemVersion {
  std::string text;  // major.minor.patch
  int major = 0;
  friend bool operator==(const OperatingSystemVersion&, const OperatingSystemVersion&) = default;
};

// The version at the start of a kernel release text ("6.1.0-18-amd64" → "6.1.0", 6); missing
// parts count as 0.
OperatingSystemVersion operatingSystemVersionFromRelease(std::string_view release);

// A processor architecture in the system's own words: "aarch64" and "arm64" read "arm64",
// "amd64" and "x64" read "x86_64", others are lower-cased as they stand, and an empty name reads
// "unknown".
std::string normalisedArchitecture(std::string_view name);

// The processor architecture this program was built for, in the same words.
std::string buildArchitecture();

}  // namespace lumaro::platform
