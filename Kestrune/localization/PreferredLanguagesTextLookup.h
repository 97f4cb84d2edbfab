#pragma once

// Looks texts up in the table of the bundle's localisation that best suits the system's
// preferred languages, whatever language the user chose in the settings: the texts the platform
// itself would show (the notices' accessibility texts, the button-failure notice). The bundle's
// language folders are listed at the first lookup and each one's table found once, so that the
// preferences are asked at every lookup but the disk is not. Main queue only.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/localization/TextLookup.h"
#include "Platform/bundle/ResourceBundle.h"

namespace kestrune {

class PreferredLanguagesTextLookup final : public TextLookup {
 public:
  // The user's preferred languages, most preferred first, as they are now.
  using PreferredLanguages = std::function<std::vector<std::string>()>;

  PreferredLanguagesTextLookup(lumaro::platform::ResourceBundle resourceBundle,
                               PreferredLanguages preferredLanguages);

  // The text in the best suited localisation's default table (English when none suits), else
  // the key itself.
  std::string text(std::string_view key) const override;

 private:
  // The localisation's language folder, found at its first use; none when there is none.
  const std::optional<lumaro::platform::ResourceBundle>& table(
      const std::string& localization) const;

  lumaro::platform::ResourceBundle resourceBundle_;
  PreferredLanguages preferredLanguages_;
  // The bundle's language folders but "Base", listed at the first lookup.
  mutable std::optional<std::vector<std::string>> localizations_;
  mutable std::map<std::string, std::optional<lumaro::platform::ResourceBundle>, std::less<>>
      tables_;
};

}  // namespace kestrune
