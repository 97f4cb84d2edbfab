#include "Kestrune/localization/AppLanguage.h"

#include "Platform/text/Locale.h"

namespace kestrune {

std::string nativeDisplayName(AppLanguage language) {
  std::string identifier(lumaro::toRaw(language));
  if (language == AppLanguage::system) {
    return identifier;
  }
  return lumaro::platform::Locale{identifier}.displayName(identifier).value_or(identifier);
}

}  // namespace kestrune
