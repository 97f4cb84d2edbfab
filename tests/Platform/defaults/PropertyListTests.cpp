#include "Platform/defaults/PropertyList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/defaults/PropertyListXml.h"

namespace lumaro::platform {
namespace {

struct ScalarReadCase {
  const char* name;
  PropertyList value;
  std::optional<std::string> text;
  bool flag;
  std::int64_t integer;
  double real;
};

TEST(PropertyListTest, ScalarReadsConvertLikeThePlatform) {
  const ScalarReadCase cases[] = {
      {"string", PropertyList("hello"), "hello", false, 0, 0},
      {"numeric string", PropertyList("42"), "42", true, 42, 42},
      {"string with leading blanks and tail", PropertyList("  -17abc"), "  -17abc", true, -17, -17},
      {"decimal string", PropertyList("3.75"), "3.75", true, 3, 3.75},
      {"zero string", PropertyList("0"), "0", false, 0, 0},
      {"YES", PropertyList("YES"), "YES", true, 0, 0},
      {"true in capitals", PropertyList("TRUE"), "TRUE", true, 0, 0},
      {"no", PropertyList("no"), "no", false, 0, 0},
      {"empty string", PropertyList(""), "", false, 0, 0},
      {"huge integer string saturates", PropertyList("99999999999999999999"),
       "99999999999999999999", true, std::numeric_limits<std::int64_t>::max(), 1e20},
      {"inf word is no number", PropertyList("inf"), "inf", false, 0, 0},
      {"true", PropertyList(true), "1", true, 1, 1},
      {"false", PropertyList(false), "0", false, 0, 0},
      {"integer", PropertyList(7), "7", true, 7, 7},
      {"negative integer", PropertyList(-3), "-3", true, -3, -3},
      {"zero", PropertyList(0), "0", false, 0, 0},
      {"real", PropertyList(2.5), "2.5", true, 2, 2.5},
      {"whole real", PropertyList(100.0), "100", true, 100, 100},
      {"negative real toward zero", PropertyList(-2.9), "-2.9", true, -2, -2.9},
      {"huge real saturates", PropertyList(1e300), "1e+300", true,
       std::numeric_limits<std::int64_t>::max(), 1e300},
      {"data", PropertyList(Bytes{1, 2}), std::nullopt, false, 0, 0},
      {"date", PropertyList(Date{5}), std::nullopt, false, 0, 0},
      {"array", PropertyList(std::vector<std::string>{"1"}), std::nullopt, false, 0, 0},
      {"dictionary", PropertyList(PropertyListDictionary{{"a", PropertyList(1)}}), std::nullopt,
       false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.asString(), c.text);
    EXPECT_EQ(c.value.asBoolean(), c.flag);
    EXPECT_EQ(c.value.asInteger(), c.integer);
    EXPECT_DOUBLE_EQ(c.value.asReal(), c.real);
  }
}

TEST(PropertyListTest, ExactKindReadsGiveNothingForOtherKinds) {
  PropertyList text("abc");
  EXPECT_EQ(text.asData(), std::nullopt);
  EXPECT_EQ(text.asDate(), std::nullopt);
  EXPECT_EQ(text.asArray(), std::nullopt);
  EXPECT_EQ(text.asDictionary(), std::nullopt);
  EXPECT_EQ(text.asUnsignedInteger(), std::nullopt);

  EXPECT_EQ(PropertyList(Bytes{9}).asData(), Bytes{9});
  EXPECT_EQ(PropertyList(Date{12.5}).asDate(), Date{12.5});

  PropertyList mixed(PropertyListArray{PropertyList("a"), PropertyList(1)});
  EXPECT_EQ(mixed.asStringArray(), std::nullopt);
  EXPECT_TRUE(mixed.asArray().has_value());
  EXPECT_EQ(PropertyList(std::vector<std::string>{"a", "b"}).asStringArray(),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(PropertyList(PropertyListArray{}).asStringArray(), std::vector<std::string>{});
}

TEST(PropertyListTest, UnsignedReadsKeepTheWholeUnsignedRange) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(PropertyList(kLargest).asUnsignedInteger(), kLargest);
  EXPECT_EQ(PropertyList(std::uint64_t{12}).asUnsignedInteger(), 12u);
  EXPECT_EQ(PropertyList(true).asUnsignedInteger(), 1u);
  EXPECT_EQ(PropertyList(3.9).asUnsignedInteger(), 3u);
  EXPECT_EQ(PropertyList(-3.9).asUnsignedInteger(), 0u);

  auto parsed = parsePropertyListXml(propertyListXml(PropertyList(kLargest)));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->asUnsignedInteger(), kLargest);
}

TEST(PropertyListXmlTest, EveryKindSurvivesTheXmlForm) {
  PropertyListDictionary values{
      {"data", PropertyList(Bytes{0, 1, 254, 255})},
      {"text", PropertyList("a<b & \"c\" — 中文")},
      {"yes", PropertyList(true)},
      {"no", PropertyList(false)},
      {"integer", PropertyList(-42)},
      {"large", PropertyList(std::int64_t{1} << 62)},
      {"real", PropertyList(0.1)},
      {"date", PropertyList(Date{789012345})},
      {"before 2001", PropertyList(Date{-86400})},
      {"strings", PropertyList(std::vector<std::string>{"x", "y"})},
      {"nested", PropertyList(PropertyListDictionary{
                     {"list", PropertyList(PropertyListArray{PropertyList(1), PropertyList("2")})},
                     {"empty", PropertyList(PropertyListDictionary{})}})},
  };
  auto parsed = parsePropertyListXml(propertyListXml(PropertyList(values)));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, PropertyList(values));
}

TEST(PropertyListXmlTest, DatesKeepWholeSecondsOnly) {
  auto parsed = parsePropertyListXml(propertyListXml(PropertyList(Date{100.75})));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->asDate(), Date{100});
}

TEST(PropertyListXmlTest, RejectsWhatIsNoPropertyList) {
  struct Case {
    const char* name;
    std::string text;
    PropertyListReadError error;
  };
  std::string deep = "<plist><array>";
  for (int i = 0; i < kMaxPropertyListDepth + 5; ++i) {
    deep += "<array>";
  }
  for (int i = 0; i < kMaxPropertyListDepth + 5; ++i) {
    deep += "</array>";
  }
  deep += "</array></plist>";
  const Case cases[] = {
      {"empty", "", PropertyListReadError::malformed},
      {"plain text", "not a property list", PropertyListReadError::malformed},
      {"truncated", "<?xml version=\"1.0\"?><plist><dict><key>a</key>",
       PropertyListReadError::malformed},
      {"nested too deep", deep, PropertyListReadError::tooDeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parsePropertyListXml(bytesOf(c.text));
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), c.error);
  }
}

std::string repeated(std::string_view text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

// Arrays nested `levels` deep, the innermost one empty.
std::string nestedXmlArrays(int levels, bool closed = true) {
  return "<plist>" + repeated("<array>", levels) + (closed ? repeated("</array>", levels) : "") +
         (closed ? "</plist>" : "");
}

// libplist builds the whole tree before it can be looked at and frees it recursively: nesting
// is judged on the bytes, by libplist's own reading of tags, comments, character data,
// processing instructions and quoted texts.
TEST(PropertyListXmlTest, JudgesNestingOnTheBytesAsLibplistReadsThem) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<PropertyListReadError> error;
  };
  const int deepest = kMaxPropertyListDepth + 1;  // the top array at depth 0
  const Case cases[] = {
      {"a million nested arrays", nestedXmlArrays(1'000'000), PropertyListReadError::tooDeep},
      {"a million arrays never closed", nestedXmlArrays(1'000'000, false),
       PropertyListReadError::tooDeep},
      {"arrays as deep as allowed", nestedXmlArrays(deepest), std::nullopt},
      {"one level deeper", nestedXmlArrays(deepest + 1), PropertyListReadError::tooDeep},
      {"empty elements do not nest",
       "<plist><array>" + repeated("<array/>", 500) + "</array></plist>", std::nullopt},
      {"tags inside a comment, character data and a quoted text",
       "<plist version=\"<array>\"><array><!--" + repeated("<array>", 200) +
           "--><string><![CDATA[" + repeated("<array>", 200) + "]]></string></array></plist>",
       std::nullopt},
      {"a closing tag hidden in a quoted text closes nothing",
       "<plist>" + repeated("<array a=\"></array>\">", 200) + "</plist>",
       PropertyListReadError::tooDeep},
      {"\"<?>\" is a whole instruction", "<?>" + nestedXmlArrays(deepest + 1) + "?>",
       PropertyListReadError::tooDeep},
      {"a closing tag of another element", "<plist><array></dict></array></plist>",
       PropertyListReadError::malformed},
      {"an unterminated quoted text", "<plist version=\"1.0><array/></plist>",
       PropertyListReadError::malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (auto* reader : {&parsePropertyListXml, &parsePropertyList}) {
      auto parsed = reader(bytesOf(c.text));
      if (c.error) {
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(), *c.error);
      } else {
        EXPECT_TRUE(parsed.has_value());
      }
    }
  }
}

}  // namespace
}  // namespace lumaro::platform

namespace lumaro::platform {
namespace {

PropertyList everyKindOfValue() {
  return PropertyListDictionary{
      {"text", "Wohnzimmer 客厅"},
      {"flag", true},
      {"count", 1234567890123},
      {"real", 2.5},
      {"data", Bytes{0, 1, 0xFF}},
      {"when", Date{786240000}},
      {"list", PropertyListArray{1, "two", false}},
      {"nested", PropertyListDictionary{{"inner", PropertyListArray{}}}},
  };
}

TEST(PropertyListBinaryTest, WritesTheBinaryFormAndReadsItBack) {
  Bytes binary = propertyListBinary(everyKindOfValue());
  ASSERT_GE(binary.size(), 8u);
  EXPECT_EQ(std::string(binary.begin(), binary.begin() + 8), "bplist00");
  EXPECT_EQ(parsePropertyList(binary), everyKindOfValue());
}

TEST(PropertyListBinaryTest, ReadsEitherFormAndRefusesOtherBytes) {
  EXPECT_EQ(parsePropertyList(propertyListXml(everyKindOfValue())), everyKindOfValue());
  const std::string notAList[] = {"", "bplist00", "bplist00garbage-that-is-no-trailer", "{}",
                                  "<plist><dict><key>a</key></plist>"};
  for (const auto& text : notAList) {
    SCOPED_TRACE(text);
    Bytes bytes(text.begin(), text.end());
    EXPECT_FALSE(parsePropertyList(bytes).has_value());
  }
}

// A binary list of `count` objects, 4-byte offsets and references, whose object i holds the
// references `children(i)` (none: an empty array); the top object is the first.
template <class Children>
Bytes binaryArrays(std::uint64_t count, Children children) {
  auto bigEndian = [](Bytes& out, std::uint64_t value, int width) {
    for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
      out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
  };
  Bytes out = bytesOf("bplist00");
  std::vector<std::uint64_t> offsets;
  for (std::uint64_t i = 0; i < count; ++i) {
    offsets.push_back(out.size());
    const std::vector<std::uint64_t> held = children(i);
    out.push_back(static_cast<std::uint8_t>(0xA0 | held.size()));
    for (std::uint64_t child : held) {
      bigEndian(out, child, 4);
    }
  }
  const std::uint64_t table = out.size();
  for (std::uint64_t offset : offsets) {
    bigEndian(out, offset, 4);
  }
  out.insert(out.end(), 6, 0);
  out.push_back(4);
  out.push_back(4);
  bigEndian(out, count, 8);
  bigEndian(out, 0, 8);
  bigEndian(out, table, 8);
  return out;
}

// Each array holds the next one, the last none.
Bytes binaryChain(std::uint64_t levels) {
  return binaryArrays(levels, [levels](std::uint64_t i) {
    return i + 1 < levels ? std::vector<std::uint64_t>{i + 1} : std::vector<std::uint64_t>{};
  });
}

// libplist frees a deep tree recursively and copies every value a binary list shares: both are
// judged on the bytes first.
TEST(PropertyListBinaryTest, RefusesDeepNestingSharedExpansionAndCycles) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::optional<PropertyListReadError> error;
  };
  const std::uint64_t deepest = kMaxPropertyListDepth + 1;
  const Case cases[] = {
      {"a million nested arrays", binaryChain(1'000'000), PropertyListReadError::tooDeep},
      {"arrays as deep as allowed", binaryChain(deepest), std::nullopt},
      {"one level deeper", binaryChain(deepest + 1), PropertyListReadError::tooDeep},
      // Forty arrays, each holding the next twice: 2^40 values once copied.
      {"shared arrays doubling forty times",
       binaryArrays(40,
                    [](std::uint64_t i) {
                      return i + 1 < 40 ? std::vector<std::uint64_t>{i + 1, i + 1}
                                        : std::vector<std::uint64_t>{};
                    }),
       PropertyListReadError::tooLarge},
      {"one shared empty array held three times",
       binaryArrays(
           2,
           [](std::uint64_t i) {
             return i == 0 ? std::vector<std::uint64_t>{1, 1, 1} : std::vector<std::uint64_t>{};
           }),
       std::nullopt},
      {"an array holding itself",
       binaryArrays(2,
                    [](std::uint64_t i) { return std::vector<std::uint64_t>{i == 0 ? 1u : 0u}; }),
       PropertyListReadError::malformed},
      {"a reference past the last object",
       binaryArrays(1, [](std::uint64_t) { return std::vector<std::uint64_t>{7}; }),
       PropertyListReadError::malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parsed = parsePropertyList(c.bytes);
    if (c.error) {
      ASSERT_FALSE(parsed.has_value());
      EXPECT_EQ(parsed.error(), *c.error);
    } else {
      EXPECT_TRUE(parsed.has_value());
    }
  }
}

// Replaces the first occurrence of `from` in the bytes by `to` (of the same length).
Bytes patched(Bytes bytes, const Bytes& from, const Bytes& to) {
  auto found = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
  EXPECT_NE(found, bytes.end());
  if (found != bytes.end()) {
    std::copy(to.begin(), to.end(), found);
  }
  return bytes;
}

TEST(PropertyListBinaryTest, RefusesTextsThatAreNoUtf8OrHoldANul) {
  // A UTF-16 key whose second unit is NUL ("客" then "x" as written, the "x" zeroed).
  Bytes utf16Key = propertyListBinary(PropertyList(PropertyListDictionary{{"客x", true}}));
  Bytes nulInKey = patched(utf16Key, {0x00, 'x'}, {0x00, 0x00});
  // A one-byte text holding a byte outside ASCII.
  Bytes asciiKey = propertyListBinary(PropertyList(PropertyListDictionary{{"ab", "cd"}}));
  Bytes highByteInKey = patched(asciiKey, {'a', 'b'}, {0x9C, 'b'});
  Bytes highByteInText = patched(asciiKey, {'c', 'd'}, {'c', 0xFF});
  ASSERT_TRUE(parsePropertyList(utf16Key).has_value());
  ASSERT_TRUE(parsePropertyList(asciiKey).has_value());
  for (const auto& bytes : {nulInKey, highByteInKey, highByteInText}) {
    auto parsed = parsePropertyList(bytes);
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error(), PropertyListReadError::malformed);
  }
}

TEST(PropertyListObjectEqualityTest, ComparesNumbersByValueAndContainersDeeply) {
  struct Case {
    const char* name;
    PropertyList a;
    PropertyList b;
    bool equal;
  };
  const Case cases[] = {
      {"true and 1", true, 1, true},
      {"false and 0.0", false, 0.0, true},
      {"1 and 1.0", 1, 1.0, true},
      {"1 and 1.5", 1, 1.5, false},
      {"true and 2", true, 2, false},
      {"1 and \"1\"", 1, "1", false},
      {"large integers one apart", std::int64_t{9007199254740993}, 9007199254740992.0, false},
      {"nested number kinds", PropertyListDictionary{{"a", PropertyListArray{true, 2}}},
       PropertyListDictionary{{"a", PropertyListArray{1, 2.0}}}, true},
      {"a key more", PropertyListDictionary{{"a", 1}}, PropertyListDictionary{{"a", 1}, {"b", 1}},
       false},
      {"arrays in another order", PropertyListArray{1, 2}, PropertyListArray{2, 1}, false},
      {"data and text", Bytes{'a'}, "a", false},
      {"equal dates", Date{5}, Date{5}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isEqualPropertyListObject(c.a, c.b), c.equal);
    EXPECT_EQ(isEqualPropertyListObject(c.b, c.a), c.equal);
  }
}

}  // namespace
}  // namespace lumaro::platform
