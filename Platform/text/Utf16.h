#pragma once

// Text measured in UTF-16 code units: the unit in which focused text fields report their text
// ranges and selections. Pure functions over UTF-8 text; any thread. Invalid UTF-8 reads as
// U+FFFD for each ill-formed sequence, as in the other text services.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumaro::platform::text {

// A run of UTF-16 code units: where it starts and how many units it spans; a caret has length 0.
// Signed, because ranges read from another process may be negative.
struct Utf16Range {
  std::int64_t location = 0;
  std::int64_t length = 0;

  friend bool operator==(const Utf16Range&, const Utf16Range&) = default;
};

// The number of UTF-16 code units of the text: one for each scalar of the Basic Multilingual
// Plane, two (a surrogate pair) for each scalar above it.
std::size_t utf16Length(std::string_view text);

// The text as UTF-16 code units, and back. Units that are no valid UTF-16 (a lone half of a
// surrogate pair) read as U+FFFD.
std::u16string utf16Units(std::string_view text);
std::string utf8FromUtf16(std::u16string_view units);

// The text with the range removed. None when the range has a negative location or length, runs
// past the end of the text, or starts or ends between the two halves of a surrogate pair (what
// would be left is no valid text).
std::optional<std::string> removingUtf16Range(std::string_view text, Utf16Range range);

}  // namespace lumaro::platform::text
