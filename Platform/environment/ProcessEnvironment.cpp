#include "Platform/environment/ProcessEnvironment.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "Platform/environment/PreferredLanguages.h"

extern char** environ;

namespace lumaro::platform {

namespace {

// Set by the build from the target processor, as CMake names it.
constexpr std::string_view kBuildProcessor = LUMARO_BUILD_PROCESSOR;

}  // namespace

std::optional<std::string> ProcessEnvironment::variable(std::string_view name) const {
  if (auto found = variables.find(name); found != variables.end()) {
    return found->second;
  }
  return std::nullopt;
}

OperatingSystemVersion operatingSystemVersionFromRelease(std::string_view release) {
  int parts[3] = {0, 0, 0};
  const char* cursor = release.data();
  const char* end = release.data() + release.size();
  for (int i = 0; i < 3 && cursor < end; ++i) {
    auto [next, error] = std::from_chars(cursor, end, parts[i]);
    if (error != std::errc()) {
      parts[i] = 0;
      break;
    }
    cursor = next;
    if (cursor == end || *cursor != '.') {
      break;
    }
    ++cursor;
  }
  return OperatingSystemVersion{
      std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]),
      parts[0]};
}

std::string normalisedArchitecture(std::string_view name) {
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lowered == "aarch64" || lowered == "arm64") {
    return "arm64";
  }
  if (lowered == "amd64" || lowered == "x64") {
    return "x86_64";
  }
  return lowered.empty() ? "unknown" : lowered;
}

std::string buildArchitecture() {
  return normalisedArchitecture(kBuildProcessor);
}

ProcessEnvironment ProcessEnvironment::current(int argc, const char* const* argv) {
  ProcessEnvironment environment;
  for (int i = 0; i < argc; ++i) {
    environment.arguments.emplace_back(argv[i]);
  }
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
      continue;
    }
    // The first definition of a name is the one getenv() gives; keep that one.
    environment.variables.emplace(std::string(text.substr(0, equals)),
                                  std::string(text.substr(equals + 1)));
  }
  environment.processId = static_cast<int>(::getpid());
  environment.effectiveUserId = static_cast<unsigned>(::geteuid());
  struct utsname system {};
  if (::uname(&system) == 0) {
    environment.operatingSystemName = system.sysname;
    environment.kernelRelease = system.release;
    environment.machine = system.machine;
    auto version = operatingSystemVersionFromRelease(system.release);
    environment.operatingSystemVersion = version.text;
    environment.operatingSystemMajorVersion = version.major;
  }
  environment.preferredLanguages = platform::preferredLanguages(environment.variables);
  return environment;
}

}  // namespace lumaro::platform
