#include "Kestrune/localization/PreferredLanguagesTextLookup.h"

#include <algorithm>

#include "Platform/bundle/PreferredLocalizations.h"

namespace kestrune {

PreferredLanguagesTextLookup::PreferredLanguagesTextLookup(
    lumaro::platform::ResourceBundle resourceBundle, PreferredLanguages preferredLanguages)
    : resourceBundle_(std::move(resourceBundle)),
      preferredLanguages_(std::move(preferredLanguages)) {}

const std::optional<lumaro::platform::ResourceBundle>& PreferredLanguagesTextLookup::table(
    const std::string& localization) const {
  auto found = tables_.find(localization);
  if (found == tables_.end()) {
    std::optional<lumaro::platform::ResourceBundle> opened;
    if (const auto folder = resourceBundle_.pathForResource(localization, "lproj")) {
      opened = resourceBundle_.openBundle(*folder);
    }
    found = tables_.emplace(localization, std::move(opened)).first;
  }
  return found->second;
}

std::string PreferredLanguagesTextLookup::text(std::string_view key) const {
  if (!localizations_) {
    localizations_ = resourceBundle_.localizations();
    std::erase(*localizations_, "Base");
  }
  const std::vector<std::string> preferences =
      preferredLanguages_ ? preferredLanguages_() : std::vector<std::string>{};
  const std::vector<std::string> preferred =
      lumaro::platform::preferredLocalizations(*localizations_, preferences);
  const std::string localization = preferred.empty() ? std::string("en") : preferred.front();
  const auto& found = table(localization);
  return found ? found->localizedString(key, std::nullopt, "Localizable") : std::string(key);
}

}  // namespace kestrune
