#include "Kestrune/app_links/UrlComponents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/json/Json.h"
#include "tests/support/KnownAnswers.h"

namespace kestrune {
namespace {

lumaro::json::Json optionalJson(const std::optional<std::string>& text) {
  return text ? lumaro::json::Json(*text) : lumaro::json::Json(nullptr);
}

lumaro::json::Json asJson(const UrlComponents& components) {
  lumaro::json::Json items = lumaro::json::Json::array();
  for (const auto& item : components.queryItems().value_or(std::vector<UrlQueryItem>{})) {
    items.push_back(lumaro::json::Json::array({item.name, item.value.value_or("")}));
  }
  // Python reports a host without its IP literal's brackets, lower-cased.
  std::optional<std::string> host = components.host;
  if (host && host->starts_with('[')) {
    host = host->substr(1, host->size() - 2);
  }
  return lumaro::json::Json{
      {"scheme", optionalJson(components.scheme)},
      {"user", optionalJson(components.user)},
      {"password", optionalJson(components.password)},
      {"host", optionalJson(host)},
      {"port", optionalJson(components.port)},
      {"path", components.path},
      {"query", optionalJson(components.query)},
      {"fragment", optionalJson(components.fragment)},
      {"items", items},
  };
}

// The addresses and their parts as Python's urllib.parse reads them, written by
// url_split_oracle.py beside this file.
TEST(UrlComponentsTest, SplitsAddressesAsPythonsUrllibDoes) {
  const auto vectors =
      lumaro::test::readKnownAnswers("tests/Kestrune/app_links/url_split.vectors.json");
  ASSERT_FALSE(vectors["splits"].empty());
  for (const auto& split : vectors["splits"]) {
    const std::string url = split["url"].get<std::string>();
    SCOPED_TRACE(url);
    const auto components = UrlComponents::split(url);
    ASSERT_TRUE(components.has_value());
    const lumaro::json::Json parts = asJson(*components);
    EXPECT_EQ(parts.size(), split["parts"].size());
    for (const auto& [name, expected] : split["parts"].items()) {
      EXPECT_EQ(parts.contains(name) ? parts[name].dump() : "absent", expected.dump()) << name;
    }
  }
}

TEST(UrlComponentsTest, KeepsWhatPythonReadsDifferentlyAsWritten) {
  const auto components = UrlComponents::split("k4t4t://%6Caunch?a+b=c+d&flag&&=x");
  ASSERT_TRUE(components.has_value());
  EXPECT_EQ(components->host, "launch");
  EXPECT_EQ(components->queryItems(),
            (std::vector<UrlQueryItem>{
                {"a+b", "c+d"}, {"flag", std::nullopt}, {"", std::nullopt}, {"", "x"}}));
}

TEST(UrlComponentsTest, RefusesTextThatIsNoUrl) {
  for (const char* text : {
           "k4t4t://launch?reason=a b",       // a space
           "k4t4t://launch?reason=\xC3\xA9",  // a raw non-ASCII letter
           "k4t4t://launch?reason=%4",        // a cut escape
           "k4t4t://launch?reason=%zz",       // an escape without hex digits
           "k4t4t://launch#a#b",              // a second fragment mark
           "4t4t://launch",                   // a scheme that starts with a digit
           "k4t4t://launch:80x/",             // a port that is not a number
           "k4t4t://a@b@launch/",             // two user marks
           "k4t4t://[::1/",                   // an unclosed IP literal
           "k4t4t://la[unch/",                // a bracket in a host name
           "k4t4t://launch\n",                // a control character
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(UrlComponents::split(text).has_value());
  }
}

}  // namespace
}  // namespace kestrune
