#include "Platform/text/Transliteration.h"

#include <unicode/translit.h>

#include <array>
#include <memory>

#include "Platform/text/IcuStrings.h"

namespace lumaro::platform::text {
namespace {

constexpr std::array<const char*, 3> kIdentifiers = {
    "Any-Latin",
    "NFD; [[:Nonspacing Mark:]&[:Diacritic:]] Remove; NFC",
    "Fullwidth-Halfwidth",
};

// Building a transform parses its rules, which is slow and not safe to share, so each thread
// keeps the transforms it has made.
const icu::Transliterator* transliterator(TextTransform transform) {
  thread_local std::array<std::unique_ptr<icu::Transliterator>, kIdentifiers.size()> made;
  const auto index = static_cast<std::size_t>(transform);
  if (index >= made.size()) {
    return nullptr;
  }
  if (!made[index]) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> created(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8(kIdentifiers[index]), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) {
      return nullptr;
    }
    made[index] = std::move(created);
  }
  return made[index].get();
}

}  // namespace

std::optional<std::string> transformed(std::string_view text, TextTransform transform) {
  const icu::Transliterator* transliterator = text::transliterator(transform);
  if (transliterator == nullptr) {
    return std::nullopt;
  }
  icu::UnicodeString result = icu_strings::fromUtf8(text);
  transliterator->transliterate(result);
  return icu_strings::toUtf8(result);
}

}  // namespace lumaro::platform::text
