#pragma once

// The setting that holds the application language, as the localisation store reads and writes
// it. The settings store implements it; assigning writes the setting's key.

#include "Kestrune/localization/AppLanguage.h"

namespace kestrune {

class ApplicationLanguageSetting {
 public:
  virtual ~ApplicationLanguageSetting() = default;
  virtual AppLanguage storedApplicationLanguage() const = 0;
  // Assigns the setting and writes its key.
  virtual void storeApplicationLanguage(AppLanguage language) = 0;
};

}  // namespace kestrune
