#pragma once

// Unicode-aware text services over UTF-8 strings: normal form, user-perceived characters
// (extended grapheme clusters), trimming, case mapping and folding. Pure functions, free of
// the process locale; any thread. Invalid UTF-8 reads as U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lumaro::platform::text {

// Canonical composition (NFC): a decomposed accented letter comes back precomposed.
std::string nfc(std::string_view text);

// The user-perceived characters of the text, as views into it: an emoji sequence joined with
// U+200D, a flag or a letter with its combining marks is one character.
std::vector<std::string_view> characters(std::string_view text);
std::size_t characterCount(std::string_view text);

// The text without white space and line breaks at either end (see isWhitespaceOrNewline).
std::string_view trimmingWhitespaceAndNewlines(std::string_view text);

// Full case mapping in the root locale, so "i" upper-cases to "I" whatever the process locale.
std::string uppercased(std::string_view text);
std::string lowercased(std::string_view text);

struct FoldOptions {
  bool caseInsensitive = false;
  bool diacriticInsensitive = false;
  bool widthInsensitive = false;
};

// A form for comparing texts that should count as equal under the options: case folded,
// diacritics (nonspacing marks with the Diacritic property) removed, full-width and half-width
// forms mapped to their ordinary forms. Locale-independent; the result is in NFC.
std::string folded(std::string_view text, FoldOptions options);

// Properties of one user-perceived character (one element of `characters`).
// A letter: its first scalar is alphabetic.
bool isLetterCharacter(std::string_view character);
// A number: its first scalar has a numeric value.
bool isNumericCharacter(std::string_view character);
// Upper case: upper-casing leaves it as it is and lower-casing changes it.
bool isUppercaseCharacter(std::string_view character);

}  // namespace lumaro::platform::text
