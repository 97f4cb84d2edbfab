#include "Platform/text/Locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include "Platform/text/IcuStrings.h"

namespace lumaro::platform {

namespace {

// Identifiers come as language tags ("zh-Hans") or in ICU's own form ("zh_Hans", "en_GB").
icu::Locale icuLocale(std::string_view identifier) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(
      icu::StringPiece(identifier.data(), static_cast<std::int32_t>(identifier.size())), status);
  if (U_SUCCESS(status) && !locale.isBogus() && locale.getLanguage()[0] != '\0') {
    return locale;
  }
  return icu::Locale::createCanonical(std::string(identifier).c_str());
}

}  // namespace

std::optional<std::string> Locale::displayName(std::string_view named) const {
  icu::Locale target = icuLocale(named);
  if (target.isBogus() || target.getLanguage()[0] == '\0') {
    return std::nullopt;
  }
  icu::UnicodeString name;
  target.getDisplayName(icuLocale(identifier), name);
  std::string text = icu_strings::toUtf8(name);
  // ICU repeats the code it has no name for.
  if (text.empty() || text == target.getName() || text == named) {
    return std::nullopt;
  }
  return text;
}

std::string Locale::decimalSeparator() const {
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(icuLocale(identifier), status);
  if (U_FAILURE(status)) {
    return ".";
  }
  std::string separator =
      icu_strings::toUtf8(symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
  return separator.empty() ? "." : separator;
}

}  // namespace lumaro::platform
