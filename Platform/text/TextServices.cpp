#include "Platform/text/TextServices.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <memory>

#include "Platform/text/IcuStrings.h"
#include "Platform/text/Unicode.h"

namespace lumaro::platform::text {
namespace {

using icu_strings::fromUtf8;
using icu_strings::toUtf8;

icu::UnicodeString normalized(const icu::UnicodeString& text, UNormalization2Mode mode) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getInstance(nullptr, "nfc", mode, status);
  if (normalizer == nullptr || U_FAILURE(status)) {
    return text;
  }
  icu::UnicodeString result = normalizer->normalize(text, status);
  return U_SUCCESS(status) ? result : text;
}

// One character-break iterator per thread: making one loads rules, and an iterator is not
// safe to share.
icu::BreakIterator* characterIterator() {
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return iterator.get();
}

struct UTextCloser {
  void operator()(UText* text) const { utext_close(text); }
};

// Replaces every character whose compatibility mapping is only a width change (<wide> or
// <narrow>) with that mapping.
icu::UnicodeString foldWidth(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkc = icu::Normalizer2::getNFKCInstance(status);
  if (nfkc == nullptr || U_FAILURE(status)) {
    return text;
  }
  icu::UnicodeString result;
  for (std::int32_t index = 0; index < text.length();) {
    const UChar32 scalar = text.char32At(index);
    index += U16_LENGTH(scalar);
    const auto type = u_getIntPropertyValue(scalar, UCHAR_DECOMPOSITION_TYPE);
    icu::UnicodeString mapping;
    if ((type == U_DT_WIDE || type == U_DT_NARROW) && nfkc->getRawDecomposition(scalar, mapping)) {
      result.append(mapping);
    } else {
      result.append(scalar);
    }
  }
  return result;
}

// Diacritics are the nonspacing marks with the Diacritic property: accents, dakuten, points
// and tone marks go; variation selectors and vowel signs stay.
icu::UnicodeString removingDiacritics(const icu::UnicodeString& decomposed) {
  icu::UnicodeString result;
  for (std::int32_t index = 0; index < decomposed.length();) {
    const UChar32 scalar = decomposed.char32At(index);
    index += U16_LENGTH(scalar);
    if ((U_GET_GC_MASK(scalar) & U_GC_MN_MASK) == 0 ||
        !u_hasBinaryProperty(scalar, UCHAR_DIACRITIC)) {
      result.append(scalar);
    }
  }
  return result;
}

char32_t firstScalar(std::string_view character) {
  const std::u32string all = scalars(character.substr(0, U8_MAX_LENGTH));
  return all.empty() ? U'\0' : all.front();
}

}  // namespace

std::string nfc(std::string_view text) {
  return toUtf8(normalized(fromUtf8(text), UNORM2_COMPOSE));
}

std::vector<std::string_view> characters(std::string_view text) {
  std::vector<std::string_view> result;
  if (text.empty()) {
    return result;
  }
  icu::BreakIterator* iterator = characterIterator();
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, UTextCloser> utext(
      utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status));
  if (iterator != nullptr && U_SUCCESS(status)) {
    iterator->setText(utext.get(), status);
  }
  if (iterator == nullptr || U_FAILURE(status)) {
    // Without break rules every scalar stands alone.
    std::size_t start = 0;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int32_t index = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (index < length) {
      UChar32 ignored = 0;
      U8_NEXT(bytes, index, length, ignored);
      result.push_back(text.substr(start, static_cast<std::size_t>(index) - start));
      start = static_cast<std::size_t>(index);
    }
    return result;
  }
  std::int32_t start = iterator->first();
  for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
       start = end, end = iterator->next()) {
    result.push_back(
        text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
  }
  // The iterator keeps a pointer to the text; detach it before the text goes away.
  iterator->setText(icu::UnicodeString());
  return result;
}

std::size_t characterCount(std::string_view text) {
  return characters(text).size();
}

std::string_view trimmingWhitespaceAndNewlines(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t start = 0;
  while (start < length) {
    std::int32_t next = start;
    UChar32 scalar = 0;
    U8_NEXT(bytes, next, length, scalar);
    if (scalar < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(scalar))) {
      break;
    }
    start = next;
  }
  std::int32_t end = length;
  while (end > start) {
    std::int32_t previous = end;
    UChar32 scalar = 0;
    U8_PREV(bytes, start, previous, scalar);
    if (scalar < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(scalar))) {
      break;
    }
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string uppercased(std::string_view text) {
  return toUtf8(fromUtf8(text).toUpper(icu::Locale::getRoot()));
}

std::string lowercased(std::string_view text) {
  return toUtf8(fromUtf8(text).toLower(icu::Locale::getRoot()));
}

std::string folded(std::string_view text, FoldOptions options) {
  icu::UnicodeString result = fromUtf8(text);
  if (options.widthInsensitive) {
    result = foldWidth(result);
  }
  if (options.diacriticInsensitive) {
    result = removingDiacritics(normalized(result, UNORM2_DECOMPOSE));
  }
  if (options.caseInsensitive) {
    result.foldCase(U_FOLD_CASE_DEFAULT);
  }
  return toUtf8(normalized(result, UNORM2_COMPOSE));
}

bool isLetterCharacter(std::string_view character) {
  return u_hasBinaryProperty(static_cast<UChar32>(firstScalar(character)), UCHAR_ALPHABETIC) != 0;
}

bool isNumericCharacter(std::string_view character) {
  return !character.empty() && isNumeric(firstScalar(character));
}

bool isUppercaseCharacter(std::string_view character) {
  const std::string upper = uppercased(character);
  return upper == character && lowercased(character) != upper;
}

}  // namespace lumaro::platform::text
