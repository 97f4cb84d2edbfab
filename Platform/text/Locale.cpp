#include "Platform/text/Locale.h"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include "Platform/text/IcuStrings.h"

namespace lumaro::platform {

namespace {

icu::Locale icuLocale(std::string_view identifier) {
  return icu_strings::localeOf(identifier);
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
