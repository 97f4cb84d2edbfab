#include "Platform/text/Utf16.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace lumaro::platform::text {
namespace {

// "😀" is one scalar above the Basic Multilingual Plane: two UTF-16 units, four UTF-8 bytes.
const std::string kGrin = "\xF0\x9F\x98\x80";

TEST(Utf16Test, CountsCodeUnits) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"hello world", 11},
      {"中文", 2},             // three bytes each, one unit each
      {kGrin, 2},              // a surrogate pair
      {"e\xCC\x81", 2},        // e and a combining accent: one character, two units
      {"a" + kGrin + "b", 4},  //
      {"\xE4\xB8", 1},         // a cut sequence reads as one U+FFFD
      {"\xC0\xAF", 2},         // an overlong one as two
  };
  for (const auto& [text, units] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(utf16Length(text), units);
  }
}

TEST(Utf16Test, RemovesARangeOfCodeUnits) {
  struct Case {
    std::string text;
    Utf16Range range;
    std::optional<std::string> expected;
  };
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      {"hello world", {6, 5}, "hello "},
      {"hello world", {0, 6}, "world"},
      {"hello world", {0, 11}, ""},
      {"hello world", {11, 0}, "hello world"},  // a caret at the end removes nothing
      {"hello world", {3, 0}, "hello world"},
      {"中文输入", {1, 2}, "中入"},
      {"a" + kGrin + "b", {1, 2}, "ab"},  // the whole pair
      {kGrin + kGrin, {2, 2}, kGrin},
      // Past the end, negative, or so large that location + length would overflow.
      {"hello world", {6, 6}, std::nullopt},
      {"hello world", {12, 0}, std::nullopt},
      {"hello world", {-1, 2}, std::nullopt},
      {"hello world", {2, -1}, std::nullopt},
      {"hello world", {kMax, kMax}, std::nullopt},
      {"", {0, 0}, ""},
      {"", {0, 1}, std::nullopt},
      // Either end between the halves of a surrogate pair.
      {"a" + kGrin + "b", {2, 1}, std::nullopt},
      {"a" + kGrin + "b", {1, 1}, std::nullopt},
      {"a" + kGrin + "b", {0, 2}, std::nullopt},
      {"a" + kGrin + "b", {2, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " " + std::to_string(c.range.location) + "," +
                 std::to_string(c.range.length));
    EXPECT_EQ(removingUtf16Range(c.text, c.range), c.expected);
  }
}

TEST(Utf16Test, RemovalRepairsInvalidUtf8LikeTheOtherTextServices) {
  // The cut sequence counts as one U+FFFD unit and comes back as that replacement.
  EXPECT_EQ(removingUtf16Range("ab\xE4\xB8", {0, 1}), "b\xEF\xBF\xBD");
  EXPECT_EQ(removingUtf16Range("ab\xE4\xB8", {2, 1}), "ab");
}

TEST(Utf16Test, ConvertsToCodeUnitsAndBack) {
  EXPECT_EQ(utf16Units("a" + kGrin + "é"), (std::u16string{u'a', 0xD83D, 0xDE00, u'é'}));
  EXPECT_EQ(utf8FromUtf16(utf16Units("a" + kGrin + "你")), "a" + kGrin + "你");
  EXPECT_EQ(utf16Units("a\xFF"), (std::u16string{u'a', 0xFFFD}));
  // A lone half of a pair is no text: it reads as the replacement character.
  EXPECT_EQ(utf8FromUtf16(std::u16string{0xD83D, u'x'}), "\uFFFDx");
  EXPECT_EQ(utf8FromUtf16(std::u16string{u'x', 0xDE00}), "x\uFFFD");
  EXPECT_EQ(utf8FromUtf16(std::u16string{0xDE00, 0xD83D}), "\uFFFD\uFFFD");
}

}  // namespace
}  // namespace lumaro::platform::text
