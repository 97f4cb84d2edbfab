#include "Foundation/json/Json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumaro {

enum class Fruit { apple, darkCherry };

template <>
struct EnumTable<Fruit> {
  static constexpr std::array entries{
      std::pair{Fruit::apple, std::string_view("apple")},
      std::pair{Fruit::darkCherry, std::string_view("dark_cherry")}};
};

// A source that reads an older spelling as one member and any other unknown text as another.
enum class Origin { orchard, market, unknown };

template <>
struct EnumTable<Origin> {
  static constexpr std::array entries{std::pair{Origin::orchard, std::string_view("orchard")},
                                      std::pair{Origin::market, std::string_view("market")},
                                      std::pair{Origin::unknown, std::string_view("unknown")}};
  static constexpr Origin decodingFallback(std::string_view text) {
    return text == "farm" ? Origin::orchard : Origin::unknown;
  }
};

namespace {

struct Basket {
  std::string owner;
  Fruit favourite = Fruit::apple;
  std::optional<Date> packedAt;
  std::optional<Uuid> identifier;
  std::uint64_t count = 0;
  double weight = 0;
  std::vector<Fruit> fruits;
  int retries = 3;
  friend bool operator==(const Basket&, const Basket&) = default;
};

}  // namespace

template <>
struct json::RecordFields<Basket> {
  static constexpr auto fields = std::make_tuple(
      json::field("owner", &Basket::owner), json::field("favourite", &Basket::favourite),
      json::field("packedAt", &Basket::packedAt), json::field("identifier", &Basket::identifier),
      json::field("count", &Basket::count), json::field("weight", &Basket::weight),
      json::field("fruits", &Basket::fruits), json::fieldOr("retries", &Basket::retries));
};

namespace {

using json::DecodeErrorKind;

const Uuid kId = *Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

TEST(Json, RecordRoundTripsWithExactTextForms) {
  Basket basket{"ann/b",
                Fruit::darkCherry,
                Date{800000000.5},
                kId,
                std::numeric_limits<std::uint64_t>::max(),
                2.0,
                {Fruit::apple},
                4};
  auto text = json::encode(basket);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            R"({"owner":"ann/b","favourite":"dark_cherry","packedAt":800000000.5,)"
            R"("identifier":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","count":18446744073709551615,)"
            R"("weight":2,"fruits":["apple"],"retries":4})");
  auto back = json::decode<Basket>(*text);
  ASSERT_TRUE(back) << back.error().description();
  EXPECT_EQ(*back, basket);
}

TEST(Json, AbsentOptionalsAreLeftOutAndNullReadsAsAbsent) {
  Basket basket{"ann", Fruit::apple, std::nullopt, std::nullopt, 1, 0.25, {}, 3};
  EXPECT_EQ(
      *json::encode(basket),
      R"({"owner":"ann","favourite":"apple","count":1,"weight":0.25,"fruits":[],"retries":3})");
  auto back = json::decode<Basket>(
      R"({"owner":"ann","favourite":"apple","packedAt":null,"count":1,"weight":0.25,"fruits":[]})");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, basket);  // missing fieldOr member keeps its default
}

TEST(Json, UuidIsReadInEitherCase) {
  auto back = json::decode<Basket>(
      R"({"owner":"a","favourite":"apple","identifier":"e621e1f8-c36c-495a-93fc-0c247a3e6e5f",)"
      R"("count":0,"weight":0,"fruits":[]})");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->identifier, kId);
}

TEST(Json, SortedKeysAndPrettyPrintingArePerCallOptions) {
  json::Json object = json::Json::object();
  object["b"] = 1;
  object["a"] = json::Json::array({1, "x/y"});
  object["c"] = json::Json::object();
  EXPECT_EQ(json::dump(object), R"({"b":1,"a":[1,"x/y"],"c":{}})");
  EXPECT_EQ(json::dump(object, {.sortedKeys = true}), R"({"a":[1,"x/y"],"b":1,"c":{}})");
  EXPECT_EQ(json::dump(object, {.pretty = true, .sortedKeys = true}),
            "{\n  \"a\" : [\n    1,\n    \"x/y\"\n  ],\n  \"b\" : 1,\n  \"c\" : {}\n}");
}

// Text that names no float is written as the library itself dumps it, escapes and the
// replacement of bytes that are not UTF-8 included, in keys as in values.
TEST(Json, CompactTextOfStringsAndKeysIsTheLibrarys) {
  const std::string texts[] = {
      "",
      "plain words",
      "quote \" and backslash \\",
      std::string("controls \b\f\n\r\t \x01 \x1f nul ") + '\0',
      "delete \x7f",
      "accents \xc3\xa9 and \xe6\xbc\xa2\xe5\xad\x97 and \xf0\x9f\x8e\xae",
      "cut \xe6\xbc",
      "stray \x80 and \xff\xfe bytes",
      "overlong \xc0\xaf",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text);
    json::Json object = json::Json::object();
    object[text] = text;
    object["list"] = json::Json::array({text, 7, -3, true, nullptr, json::Json::object()});
    const json::Json documents[] = {json::Json(text), object};
    for (const auto& document : documents) {
      EXPECT_EQ(json::dump(document),
                document.dump(-1, ' ', false, json::Json::error_handler_t::replace));
    }
  }
}

TEST(Json, FloatsAreShortestWithoutATrailingPointZero) {
  const std::pair<double, std::string_view> cases[] = {
      {0.0, "0"},         {-0.0, "-0"},    {2.0, "2"},   {0.5, "0.5"},
      {-12.25, "-12.25"}, {1e21, "1e+21"}, {0.1, "0.1"}, {1234567.0, "1234567"},
  };
  for (const auto& [value, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(json::dump(json::Json(value)), text);
    EXPECT_EQ(json::dump(json::Json::array({value, value})),
              "[" + std::string(text) + "," + std::string(text) + "]");
  }
}

TEST(Json, NonFiniteDoublesAreRefusedWhenEncoding) {
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    Basket basket{"a", Fruit::apple, std::nullopt, std::nullopt, 0, bad, {}, 3};
    auto text = json::encode(basket);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().codingPath, "weight");
  }
}

TEST(Json, EachDecodeErrorKind) {
  struct Case {
    const char* name;
    const char* text;
    DecodeErrorKind kind;
    const char* path;
  };
  const Case cases[] = {
      {"missing key", R"({"favourite":"apple","count":0,"weight":0,"fruits":[]})",
       DecodeErrorKind::keyNotFound, ""},
      {"null for a required value",
       R"({"owner":null,"favourite":"apple","count":0,"weight":0,"fruits":[]})",
       DecodeErrorKind::valueNotFound, "owner"},
      {"wrong type", R"({"owner":5,"favourite":"apple","count":0,"weight":0,"fruits":[]})",
       DecodeErrorKind::typeMismatch, "owner"},
      {"unknown enum text", R"({"owner":"a","favourite":"pear","count":0,"weight":0,"fruits":[]})",
       DecodeErrorKind::dataCorrupted, "favourite"},
      {"unknown enum in a list",
       R"({"owner":"a","favourite":"apple","count":0,"weight":0,"fruits":["apple","kiwi"]})",
       DecodeErrorKind::dataCorrupted, "fruits[1]"},
      {"negative unsigned",
       R"({"owner":"a","favourite":"apple","count":-1,"weight":0,"fruits":[]})",
       DecodeErrorKind::dataCorrupted, "count"},
      {"uint64 overflow",
       R"({"owner":"a","favourite":"apple","count":18446744073709551616,"weight":0,"fruits":[]})",
       DecodeErrorKind::dataCorrupted, "count"},
      {"bad uuid",
       R"({"owner":"a","favourite":"apple","identifier":"nope","count":0,"weight":0,"fruits":[]})",
       DecodeErrorKind::dataCorrupted, "identifier"},
      {"not json", R"({"owner":)", DecodeErrorKind::dataCorrupted, ""},
      {"not an object", R"([1])", DecodeErrorKind::typeMismatch, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = json::decode<Basket>(c.text);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, c.kind) << result.error().description();
    EXPECT_EQ(result.error().codingPath, c.path);
  }
}

TEST(Json, DroppingMapReaderSkipsEntriesThatDoNotDecode) {
  auto parsed = json::parse(R"({"apple":1,"kiwi":2,"dark_cherry":"x","dark_cherry ":3})");
  ASSERT_TRUE(parsed);
  auto strict = json::fromJson<std::map<Fruit, int>>(*parsed);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().kind, DecodeErrorKind::dataCorrupted);

  auto dropping = json::decodeMapDroppingInvalid<Fruit, int>(*parsed);
  ASSERT_TRUE(dropping);
  EXPECT_EQ(*dropping, (std::map<Fruit, int>{{Fruit::apple, 1}}));

  auto list =
      json::decodeListDroppingInvalid<Fruit>(*json::parse(R"(["apple",3,"kiwi","dark_cherry"])"));
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<Fruit>{Fruit::apple, Fruit::darkCherry}));
}

TEST(Json, IntegerRangesAndIntegralFloats) {
  EXPECT_EQ(*json::decode<std::int8_t>("127"), 127);
  EXPECT_FALSE(json::decode<std::int8_t>("128"));
  EXPECT_EQ(*json::decode<std::int64_t>("3.0"), 3);
  EXPECT_FALSE(json::decode<std::int64_t>("3.5"));
  EXPECT_EQ(*json::decode<std::uint64_t>("18446744073709551615"),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_FALSE(json::decode<bool>("1"));
  EXPECT_EQ(*json::encode(std::vector<double>{1.0, 0.1, -2.5, 1e21}), "[1,0.1,-2.5,1e+21]");
}

TEST(Json, EnumerationWithFallbackReadsUnknownTextsAsAMember) {
  struct Case {
    const char* text;
    Origin origin;
  };
  for (const auto& c : {Case{R"("market")", Origin::market}, Case{R"("farm")", Origin::orchard},
                        Case{R"("Market")", Origin::unknown}, Case{R"("")", Origin::unknown}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(json::decode<Origin>(c.text), c.origin);
  }
  EXPECT_EQ(json::decode<Origin>("1").error().kind, DecodeErrorKind::typeMismatch);
  EXPECT_EQ(fromRaw<Origin>("farm"), std::nullopt);
  EXPECT_EQ(*json::encode(Origin::orchard), R"("orchard")");
}

TEST(Json, SetsAreArraysAndIntegerKeysAreDecimalText) {
  EXPECT_EQ(*json::encode(std::set<std::string>{"b", "a"}), R"(["a","b"])");
  using Names = std::set<std::string>;
  EXPECT_EQ(json::decode<Names>(R"(["b","a","b"])"), (Names{"a", "b"}));
  EXPECT_EQ(json::decode<Names>(R"({"a":1})").error().kind, DecodeErrorKind::typeMismatch);

  const std::map<std::int64_t, double> byHour{{0, 1.5}, {23, 2}};
  EXPECT_EQ(*json::encode(byHour), R"({"0":1.5,"23":2})");
  using ByHour = std::map<std::int64_t, double>;
  EXPECT_EQ(json::decode<ByHour>(R"({"23":2,"0":1.5,"-1":0})"),
            (ByHour{{-1, 0}, {0, 1.5}, {23, 2}}));
  for (const char* text : {R"({"":1})", R"({"1x":1})", R"({" 1":1})", R"({"+1":1})",
                           R"({"99999999999999999999":1})"}) {
    SCOPED_TRACE(text);
    auto decoded = json::decode<ByHour>(text);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, DecodeErrorKind::dataCorrupted);
  }
}

TEST(EnumTable, RawValuesBothWays) {
  EXPECT_EQ(toRaw(Fruit::darkCherry), "dark_cherry");
  EXPECT_EQ(fromRaw<Fruit>("apple"), Fruit::apple);
  EXPECT_EQ(fromRaw<Fruit>("Apple"), std::nullopt);
  EXPECT_EQ(allCases<Fruit>().size(), 2u);
}

}  // namespace
}  // namespace lumaro

namespace lumaro {
namespace {

TEST(Json, DocumentsNestedTooDeeplyAreRefused) {
  std::string deep = std::string(300, '[') + std::string(300, ']');
  auto parsed = json::parse(deep);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().kind, json::DecodeErrorKind::dataCorrupted);
  std::string shallowInString = "[\"" + std::string(300, '[') + "\\\"\"]";
  EXPECT_TRUE(json::parse(shallowInString));
}

}  // namespace
}  // namespace lumaro
