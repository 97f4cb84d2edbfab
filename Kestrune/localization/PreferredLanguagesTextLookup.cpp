#include "Kestrune/localization/PreferredLanguagesTextLookup.h"

#include <algorithm>

#include "Platform/bundle/PreferredLocalizations.h"

namespace kestrune {

PreferredLanguagesTextLookup::PreferredLanguagesTextLookup(
    lumaro::platform::ResourceBundle resourceBundle, PreferredLanguages preferredLanguages)
    : resourceBundle_(std::move(resourceBundle)),
      preferredLanguages_(std::move(preferredLanguages)) {}

std::string PreferredLanguagesTextLookup::text(std::string_view key) const {
  std::vector<std::string> localizations = resourceBundle_.localizations();
  std::erase(localizations, "Base");
  const std::vector<std::string> preferences =
      preferredLanguages_ ? preferredLanguages_() : std::vector<std::string>{};
  const std::vector<std::string> preferred =
      lumaro::platform::preferredLocalizations(localizations, preferences);
  const std::string localization = preferred.empty() ? std::string("en") : preferred.front();
  const auto folder = resourceBundle_.pathForResource(localization, "lproj");
  if (!folder) {
    return std::string(key);
  }
  const auto table = resourceBundle_.openBundle(*folder);
  return table ? table->localizedString(key, std::nullopt, "Localizable") : std::string(key);
}

}  // namespace kestrune
