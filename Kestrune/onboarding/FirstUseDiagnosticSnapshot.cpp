#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

namespace {

constexpr std::string_view kUnknownIdentity = "unknown";
constexpr std::array<std::string_view, 6> kBuildChannels = {"local",  "release", "internalQA",
                                                            "public", "private", "beta"};

bool isDecimalDigit(char character) {
  return character >= '0' && character <= '9';
}

bool isSourceRevision(std::string_view text) {
  return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char character) {
           return isDecimalDigit(character) || (character >= 'a' && character <= 'f');
         });
}

// Three runs of digits joined by dots, at most 32 characters: 1.4.0.
bool isPlatformVersion(std::string_view text) {
  if (text.size() > 32) {
    return false;
  }
  int runs = 0;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    const auto run = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (run.empty() || !std::all_of(run.begin(), run.end(), isDecimalDigit)) {
      return false;
    }
    ++runs;
    if (dot == std::string_view::npos) {
      return runs == 3;
    }
    start = dot + 1;
  }
}

std::string acceptedOrUnknown(const std::optional<std::string>& value,
                              bool (*accepts)(std::string_view)) {
  const std::string text = value.value_or("");
  return accepts(text) ? text : std::string(kUnknownIdentity);
}

}  // namespace

std::string FirstUseDiagnosticSnapshot::buildIdentityFields(
    const lumaro::platform::PropertyListDictionary& info) {
  const lumaro::platform::BundleInformation bundle(info);
  const std::string revision = acceptedOrUnknown(bundle.sourceCommit(), isSourceRevision);
  const std::string platformVersion =
      acceptedOrUnknown(bundle.privatePlatformVersion(), isPlatformVersion);
  const std::string channel = acceptedOrUnknown(bundle.buildChannel(), [](std::string_view text) {
    return std::find(kBuildChannels.begin(), kBuildChannels.end(), text) != kBuildChannels.end();
  });
  const auto dirty = bundle.sourceDirty();
  const std::string dirtyText = dirty ? (*dirty ? "true" : "false") : std::string(kUnknownIdentity);
  return "source_revision=" + revision + " build_channel=" + channel +
         " source_dirty=" + dirtyText + " private_platform_version=" + platformVersion;
}

}  // namespace kestrune
