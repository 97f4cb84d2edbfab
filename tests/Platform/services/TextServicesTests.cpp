#include <gtest/gtest.h>

#include <unicode/uloc.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <string>
#include <vector>

#include "Platform/text/NumericCollator.h"
#include "Platform/text/TextServices.h"
#include "Platform/text/Transliteration.h"
#include "Platform/text/Unicode.h"

namespace lumaro::platform::text {
namespace {

TEST(TextServicesTest, NfcComposesCanonicalSequences) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"Cafe\u0301", "Caf\u00E9"},
      {"A\u030A", "\u00C5"},                             // Å
      {"\u1100\u1161", "\uAC00"},                        // Hangul jamo into 가
      {"\u00E9", "\u00E9"},                              // already composed
      {"s\u0307\u0323", "\u1E69"},                       // ṩ after canonical reordering
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "👍🏽"},  // emoji untouched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(nfc(c.input), c.expected);
  }
}

TEST(TextServicesTest, CountsUserPerceivedCharacters) {
  struct Case {
    std::string text;
    std::size_t count;
  };
  const Case cases[] = {
      {"", 0},
      {"Mic", 3},
      {"Cafe\u0301", 4},              // combining acute stays with its letter
      {"a\u0301\u0323\u0308", 1},     // several marks on one letter
      {"👨\u200D👩\u200D👧\u200D👦", 1},  // family joined with U+200D
      {"👍🏽", 1},                // emoji with a skin-tone modifier
      {"🇨🇳🇺🇸", 2},                    // two flags
      {"1\uFE0F\u20E3", 1},           // keycap sequence
      {"\r\n", 1},
      {"ＭＩＣ１２", 5},  // full-width letters and digits
      {"小米蓝牙遥控器 2", 9},
      {"\xFF\xFE", 2},  // invalid bytes count one each
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(characterCount(c.text), c.count);
    std::string joined;
    for (auto character : characters(c.text)) {
      joined += character;
    }
    EXPECT_EQ(joined, c.text);
  }
  const auto family = characters("a👨\u200D👩\u200D👧b");
  ASSERT_EQ(family.size(), 3u);
  EXPECT_EQ(family[1], "👨\u200D👩\u200D👧");
}

TEST(TextServicesTest, TrimsUnicodeWhiteSpaceAndLineBreaksOnly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {" \t\n Mic 2 \r\n", "Mic 2"},
      {"\u3000\u00A0名字\u2028\u0085", "名字"},  // ideographic and no-break space, separators
      {"\u200Bx\u200B", "\u200Bx\u200B"},        // zero-width space is not white space
      {" \n\t ", ""},
      {"", ""},
      {"a b", "a b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(trimmingWhitespaceAndNewlines(c.text), c.expected);
  }
}

// Case mapping must not follow the process locale: under a Turkish locale a locale-sensitive
// upper-casing turns "i" into "İ" and serial numbers would stop matching.
class TurkishProcessLocaleTest : public testing::Test {
 protected:
  void SetUp() override {
    previousIcuLocale_ = uloc_getDefault();
    if (const char* current = std::setlocale(LC_ALL, nullptr)) {
      previousCLocale_ = current;
    }
    std::setlocale(LC_ALL, "tr_TR.UTF-8");  // may be missing on the host; ICU's default is set
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault("tr_TR", &status);
    ASSERT_TRUE(U_SUCCESS(status));
  }
  void TearDown() override {
    UErrorCode status = U_ZERO_ERROR;
    uloc_setDefault(previousIcuLocale_.c_str(), &status);
    std::setlocale(LC_ALL, previousCLocale_.c_str());
  }

 private:
  std::string previousIcuLocale_;
  std::string previousCLocale_ = "C";
};

TEST_F(TurkishProcessLocaleTest, CaseMappingUsesTheRootLocale) {
  ASSERT_STREQ(uloc_getDefault(), "tr_TR");
  EXPECT_EQ(uppercased("i"), "I");
  EXPECT_EQ(lowercased("I"), "i");
  EXPECT_EQ(uppercased("abc1def"), "ABC1DEF");
  EXPECT_EQ(uppercased("straße"), "STRASSE");  // full mapping
  EXPECT_EQ(lowercased("ΑΣ"), "ας");           // final sigma
  EXPECT_EQ(folded("I", {.caseInsensitive = true}), "i");
}

TEST(TextServicesTest, FoldsCaseDiacriticsAndWidth) {
  constexpr FoldOptions kAll{
      .caseInsensitive = true, .diacriticInsensitive = true, .widthInsensitive = true};
  constexpr FoldOptions kWidth{.widthInsensitive = true};
  constexpr FoldOptions kDiacritics{.diacriticInsensitive = true};
  struct Case {
    std::string text;
    FoldOptions options;
    std::string expected;
  };
  const Case cases[] = {
      {"Ｍｉｃ　１０", kWidth, "Mic 10"},  // full-width letters, digits and space
      {"ｶﾞｲﾄﾞ", kWidth, "ガイド"},         // half-width katakana and voiced marks
      {"Ｃａｆｅ\u0301", kAll, "cafe"},    // full-width and a combining accent
      {"Crème Brûlée", kDiacritics, "Creme Brulee"},
      {"Ｃrème", kDiacritics, "Ｃreme"},  // width kept unless asked
      {"ÅNGSTRÖM", kAll, "angstrom"},
      {"Straße", {.caseInsensitive = true}, "strasse"},
      {"👨\u200D👩\u200D👧 ❤\uFE0F 👍🏽", kAll,
       "👨\u200D👩\u200D👧 ❤\uFE0F 👍🏽"},  // emoji kept
      {"小米遥控器", kAll, "小米遥控器"},
      {"Ｍｉｃ", FoldOptions{}, "Ｍｉｃ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(folded(c.text, c.options), c.expected);
  }
  // Decomposed and precomposed input fold alike.
  EXPECT_EQ(folded("E\u0301", kAll), folded("\u00C9", kAll));
}

TEST(TextServicesTest, ScalarCategories) {
  struct Case {
    char32_t scalar;
    bool letter, mark, number, digit, upper, numeric;
  };
  const Case cases[] = {
      {U'A', true, false, false, false, true, false},
      {U'a', true, false, false, false, false, false},
      {U'米', true, false, false, false, false, false},
      {U'三', true, false, false, false, false, true},  // a letter with a numeric value
      {U'\u0301', false, true, false, false, false, false},
      {U'\u0E48', false, true, false, false, false, false},  // Thai tone mark
      {U'7', false, false, true, true, false, true},
      {U'\u0663', false, false, true, true, false, true},   // Arabic-Indic three
      {U'\uFF12', false, false, true, true, false, true},   // full-width two
      {U'\u216B', false, false, true, false, true, true},   // Roman numeral twelve
      {U'\u00BD', false, false, true, false, false, true},  // one half
      {U'-', false, false, false, false, false, false},
      {U' ', false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.scalar));
    EXPECT_EQ(isLetter(c.scalar), c.letter);
    EXPECT_EQ(isMark(c.scalar), c.mark);
    EXPECT_EQ(isNumber(c.scalar), c.number);
    EXPECT_EQ(isDecimalDigit(c.scalar), c.digit);
    EXPECT_EQ(isUppercase(c.scalar), c.upper);
    EXPECT_EQ(isNumeric(c.scalar), c.numeric);
  }
  EXPECT_TRUE(isWhitespaceOrNewline(U'\u3000'));
  EXPECT_TRUE(isNewline(U'\u2029'));
  EXPECT_FALSE(isNewline(U'\t'));
  EXPECT_EQ(scalars("a\u0301\xFF"), (std::u32string{U'a', U'\u0301', U'\uFFFD'}));
  EXPECT_EQ(utf8(U"小米 2"), "小米 2");
}

TEST(TextServicesTest, RepairedUtf8KeepsValidTextAndReplacesEachBadSequence) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xE4\xB8", "\xEF\xBF\xBD"},                              // truncated
      {"\xE4\xB8x", "\xEF\xBF\xBDx"},
  };
  for (const auto& [input, output] : cases) {
    EXPECT_EQ(repairedUtf8(input), output);
  }
}

TEST(TextServicesTest, CharacterProperties) {
  struct Case {
    std::string character;
    bool letter, numeric, upper;
  };
  const Case cases[] = {
      {"A", true, false, true},        {"E\u0301", true, false, true},
      {"e\u0301", true, false, false}, {"ß", true, false, false},
      {"米", true, false, false},      {"7", false, true, false},
      {"三", true, true, false},       {"Ⅻ", true, true, true},
      {"-", false, false, false},      {"👍🏽", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.character);
    EXPECT_EQ(isLetterCharacter(c.character), c.letter);
    EXPECT_EQ(isNumericCharacter(c.character), c.numeric);
    EXPECT_EQ(isUppercaseCharacter(c.character), c.upper);
  }
}

TEST(TransliterationTest, LatinDiacriticsAndWidth) {
  struct Case {
    std::string text;
    TextTransform transform;
    std::string expected;
  };
  const Case cases[] = {
      {"小米", TextTransform::toLatin, "xiǎo mǐ"},
      {"Пульт", TextTransform::toLatin, "Pulʹt"},
      {"Mic 2", TextTransform::toLatin, "Mic 2"},
      {"xiǎo mǐ", TextTransform::stripDiacritics, "xiao mi"},
      {"Cafe\u0301 ❤\uFE0F", TextTransform::stripDiacritics, "Cafe ❤\uFE0F"},
      {"Ｍｉｃ　２", TextTransform::fullwidthToHalfwidth, "Mic 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(transformed(c.text, c.transform), c.expected);
  }
}

TEST(NumericCollatorTest, NumbersCompareByValue) {
  const NumericCollator collator;
  std::vector<std::string> names = {"Mic 10", "mic 2", "Mic 2", "Mic", "Mic 1", "Mic 02b"};
  std::sort(names.begin(), names.end(), std::cref(collator));
  EXPECT_EQ(names,
            (std::vector<std::string>{"Mic", "Mic 1", "mic 2", "Mic 2", "Mic 02b", "Mic 10"}));
  EXPECT_EQ(collator.compare("Mic 2", "Mic 10"), std::strong_ordering::less);
  EXPECT_EQ(collator.compare("Mic 2", "Mic 2"), std::strong_ordering::equal);
  // Canonically equivalent texts still get a fixed order.
  EXPECT_NE(collator.compare("Caf\u00E9", "Cafe\u0301"), std::strong_ordering::equal);
}

TEST(NumericCollatorTest, FirstPreferredLanguageChoosesTheOrder) {
  const std::vector<std::string> chinese = {"zh-Hans-CN", "en"};
  const NumericCollator pinyin(chinese);
  const NumericCollator root;
  // 北京 (bei) comes before 上海 (shang) in pinyin; the root order goes by code point.
  EXPECT_EQ(pinyin.compare("北京", "上海"), std::strong_ordering::less);
  EXPECT_EQ(root.compare("北京", "上海"), std::strong_ordering::greater);
  EXPECT_EQ(pinyin.compare("遥控器 2", "遥控器 10"), std::strong_ordering::less);

  const std::vector<std::string> unknown = {"not a language!"};
  EXPECT_EQ(NumericCollator(unknown).compare("Mic 2", "Mic 10"), std::strong_ordering::less);
}

}  // namespace
}  // namespace lumaro::platform::text
