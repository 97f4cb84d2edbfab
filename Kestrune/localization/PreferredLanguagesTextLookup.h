#pragma once

// Looks texts up in the table of the bundle's localisation that best suits the system's
// preferred languages, whatever language the user chose in the settings: the texts the platform
// itself would show (the notices' accessibility texts, the button-failure notice). Main queue
// only.

#include <functional>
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
  lumaro::platform::ResourceBundle resourceBundle_;
  PreferredLanguages preferredLanguages_;
};

}  // namespace kestrune
