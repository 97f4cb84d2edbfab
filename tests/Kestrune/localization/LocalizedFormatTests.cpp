#include "Kestrune/localization/LocalizedFormat.h"

#include <gtest/gtest.h>

#include <vector>

#include "Platform/text/Locale.h"

namespace kestrune {
namespace {

using lumaro::platform::Locale;

struct FormatCase {
  const char* format;
  std::vector<FormatArgument> arguments;
  const char* expected;
};

TEST(LocalizedFormatTest, FillsThePlaceholdersOfTheTables) {
  const FormatCase cases[] = {
      {"Key Code %@", {"36"}, "Key Code 36"},
      {"%d presses", {7}, "7 presses"},
      {"%ld of %lld", {3L, 4LL}, "3 of 4"},
      {"%i|%u", {-2, 5u}, "-2|5"},
      {"%+u|% u", {5, 6}, "5|6"},  // no sign on unsigned numbers
      {"%02d:%02d", {5, 9}, "05:09"},
      {"%5d|%-5d|%+d|% d", {42, 42, 42, 42}, "   42|42   |+42| 42"},
      {"%.1f%%", {12.25}, "12.2%"},
      {"%f", {0.5}, "0.500000"},
      {"%.0f", {2.5}, "2"},
      {"%1$@ → %2$@", {"a", "b"}, "a → b"},
      {"%2$@ 和 %1$@", {"a", "b"}, "b 和 a"},
      {"%1$@ %1$@", {"echo"}, "echo echo"},
      {"100%%", {}, "100%"},
      {"plain", {}, "plain"},
      {"%d", {std::int64_t{9'000'000'000}}, "9000000000"},  // written whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(formatLocalized(c.format, c.arguments, Locale{"en"}), c.expected);
  }
}

TEST(LocalizedFormatTest, GivesTheFormatUnchangedWhenThePlaceholdersDoNotMatch) {
  const FormatCase cases[] = {
      {"%@ and %@", {"one"}, nullptr},   // too few
      {"%@", {"one", "two"}, nullptr},   // too many
      {"%d", {"seven"}, nullptr},        // text for an integer
      {"%@", {7}, nullptr},              // integer for a text
      {"%.1f", {1}, nullptr},            // integer for a real
      {"%d", {1.5}, nullptr},            // real for an integer
      {"%1$@ %@", {"a", "b"}, nullptr},  // numbered and unnumbered mixed
      {"%2$@", {"a", "b"}, nullptr},     // first argument unused
      {"%0$@", {"a"}, nullptr},          // no argument zero
      {"%s", {"a"}, nullptr},            // C strings are not taken
      {"%n", {1}, nullptr},              // nor writes
      {"%x", {1}, nullptr},              // unknown conversion
      {"%", {"a"}, nullptr},             // cut short
      {"%l", {1}, nullptr},              // cut short after the length
      {"%5@", {"a"}, nullptr},           // field options on a text
      {"%.2d", {1}, nullptr},            // precision on an integer
      {"%Lf", {1.0}, nullptr},           // long double
      {"%99999d", {1}, nullptr},         // width beyond reason
      {"%.99999f", {1.0}, nullptr},      // precision beyond reason
      {"%*d", {1, 2}, nullptr},          // widths from arguments
      {"{} {0}", {"a"}, nullptr},        // fmt's braces are plain text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(formatLocalized(c.format, c.arguments, Locale{"en"}), c.format);
  }
  EXPECT_EQ(formatLocalized("{} is %@", {"x"}, Locale{"en"}), "{} is x");
}

TEST(LocalizedFormatTest, WritesRealNumbersWithTheLocalesDecimalSeparator) {
  EXPECT_EQ(formatLocalized("%.1f", {1.5}, Locale{"zh-Hans"}), "1.5");
  EXPECT_EQ(formatLocalized("%.2f", {1.5}, Locale{"de"}), "1,50");
}

TEST(LocalizedFormatTest, ListsThePlaceholdersWithTheirArguments) {
  using K = PlaceholderKind;
  EXPECT_EQ(formatPlaceholders("%@ has %d at %.1f%%"),
            (std::vector<Placeholder>{{1, K::text}, {2, K::integer}, {3, K::real}}));
  EXPECT_EQ(formatPlaceholders("%2$ld, %1$@"),
            (std::vector<Placeholder>{{2, K::integer}, {1, K::text}}));
  EXPECT_EQ(formatPlaceholders("none %%"), std::vector<Placeholder>{});
  EXPECT_EQ(formatPlaceholders("%q"), std::nullopt);
  EXPECT_EQ(formatPlaceholders("%1$@ %@"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
