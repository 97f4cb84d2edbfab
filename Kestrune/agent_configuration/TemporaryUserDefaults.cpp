#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"

#include <string>
#include <system_error>

#include "Platform/defaults/DefaultsBackend.h"

namespace kestrune::TemporaryUserDefaults {

void removeSuite(const std::optional<std::filesystem::path>& preferencesFolder,
                 std::string_view suiteName) {
  if (!preferencesFolder || !lumaro::platform::isUsableDomainName(suiteName)) {
    return;
  }
  std::error_code ignored;
  std::filesystem::remove(*preferencesFolder / (std::string(suiteName) + ".plist"), ignored);
}

}  // namespace kestrune::TemporaryUserDefaults
