#pragma once

// Private to the text and calendar sources: UTF-8 to and from ICU strings. Never include from
// a header.

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace lumaro::platform::icu_strings {

inline icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text) {
  std::string result;
  text.toUTF8String(result);
  return result;
}

// The ICU locale of an identifier given as a language tag ("zh-Hans") or in ICU's own form
// ("zh_Hans", "en_GB").
inline icu::Locale localeOf(std::string_view identifier) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = icu::Locale::forLanguageTag(
      icu::StringPiece(identifier.data(), static_cast<std::int32_t>(identifier.size())), status);
  if (U_SUCCESS(status) && !locale.isBogus() && locale.getLanguage()[0] != '\0') {
    return locale;
  }
  return icu::Locale::createCanonical(std::string(identifier).c_str());
}

}  // namespace lumaro::platform::icu_strings
