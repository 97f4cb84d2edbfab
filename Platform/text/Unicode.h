#pragma once

// Unicode scalars of UTF-8 text and their properties. Pure functions; any thread.
// Text that is not valid UTF-8 reads as U+FFFD for each ill-formed sequence.

#include <string>
#include <string_view>

namespace lumaro::platform::text {

std::u32string scalars(std::string_view text);
std::string utf8(std::u32string_view scalars);
// The text as valid UTF-8: valid text unchanged, each ill-formed sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view text);

// General categories.
bool isLetter(char32_t scalar);           // L
bool isMark(char32_t scalar);             // M
bool isNumber(char32_t scalar);           // N
bool isDecimalDigit(char32_t scalar);     // Nd
bool isControlOrFormat(char32_t scalar);  // Cc or Cf
// The Unicode Uppercase property (capital letters and a few symbols).
bool isUppercase(char32_t scalar);
// Has a numeric value of any kind (digits, numerals, fractions, ideographic numbers).
bool isNumeric(char32_t scalar);

// Line breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isNewline(char32_t scalar);
// White space and line breaks: the separators (Zs, Zl, Zp), U+0009 to U+000D and U+0085.
bool isWhitespaceOrNewline(char32_t scalar);

}  // namespace lumaro::platform::text
