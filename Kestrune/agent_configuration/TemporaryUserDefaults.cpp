#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"

#include <algorithm>
#include <array>
#include <system_error>

#include "Foundation/Uuid.h"
#include "Foundation/files/Files.h"
#include "Platform/defaults/DefaultsBackend.h"

namespace kestrune::TemporaryUserDefaults {

namespace {

constexpr std::string_view kFileExtension = ".plist";

// Whether the name is "<prefix><UUID>.plist" with the UUID as suites are named (upper case).
bool isSuiteFile(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(kFileExtension)) {
    return false;
  }
  const std::string_view uuid =
      name.substr(prefix.size(), name.size() - prefix.size() - kFileExtension.size());
  const auto parsed = lumaro::Uuid::parse(uuid);
  return parsed && parsed->uuidString() == uuid;
}

}  // namespace

std::string stagingSuitePrefix(std::string_view applicationDomain) {
  return std::string(applicationDomain) + ".agent-stage.";
}

void removeSuite(const std::optional<std::filesystem::path>& preferencesFolder,
                 std::string_view suiteName) {
  if (!preferencesFolder || !lumaro::platform::isUsableDomainName(suiteName)) {
    return;
  }
  std::error_code ignored;
  std::filesystem::remove(
      *preferencesFolder / (std::string(suiteName) + std::string(kFileExtension)), ignored);
}

std::size_t removeStaleSuites(const std::optional<std::filesystem::path>& preferencesFolder,
                              std::string_view applicationDomain, const lumaro::Clock& clock) {
  if (!preferencesFolder) {
    return 0;
  }
  const std::string staging = stagingSuitePrefix(applicationDomain);
  const std::array<std::string_view, 3> prefixes{staging, kSettingsScreenshotSuitePrefix,
                                                 kOnboardingScreenshotSuitePrefix};
  return lumaro::removeStaleFiles(*preferencesFolder, clock, [&prefixes](std::string_view name) {
    return std::ranges::any_of(
        prefixes, [name](std::string_view prefix) { return isSuiteFile(name, prefix); });
  });
}

}  // namespace kestrune::TemporaryUserDefaults
