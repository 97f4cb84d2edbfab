#include "Kestrune/app_links/UrlComponents.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/json/Json.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"

namespace kestrune {
namespace {

// Addresses whose parts Python's urllib.parse reads as RFC 3986 does. Left out: upper-case schemes
// (Python lower-cases them), "+" (Python reads it as a space in a query), empty query items
// ("a&&b", which Python skips), upper-case or escaped hosts (Python lower-cases but does not decode
// them), and items without "=" (which Python gives an empty value).
const char* const kComparedUrls[] = {
    "k4t4t://launch?source=MELRA&status=ready&reason=Setup.Done-1",
    "k4t4t://launch/",
    "k4t4t://launch",
    "k4t4t://launch?",
    "k4t4t://user:secret@launch:8080/path/to?x=1#top",
    "k4t4t://user@launch/",
    "k4t4t://launch/?reason=a%20b&status=re%61dy",
    "k4t4t://launch?reason=%C3%A9t%C3%A9&empty=&x=a=b",
    "k4t4t://launch#",
    "k4t4t://launch?a=1#frag?ment/x",
    "https://melra.ai/?utm_source=lumaro.app",
    "file:///home/user/My%20Profile.lumaro",
    "k4t4t:launch?status=ready",
    "mailto:someone@example.com",
    "/tmp/a.lumaro",
    "relative/path?q=1",
    "//host.example/only?x",
    "k4t4t://[::1]:80/",
};

std::vector<std::string> pythonSplits(const std::vector<std::string>& urls) {
  lumaro::test::TemporaryFolder folder;
  const auto list = folder.path() / "urls.txt";
  {
    std::ofstream out(list);
    for (const auto& url : urls) {
      out << url << '\n';
    }
  }
  const auto script = lumaro::test::sourceRoot() / "tests/Kestrune/app_links/url_split.py";
  std::istringstream output(
      lumaro::test::commandOutput("python3 '" + script.string() + "' '" + list.string() + "'"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(output, line);) {
    lines.push_back(line);
  }
  return lines;
}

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

TEST(UrlComponentsTest, SplitsAddressesAsPythonsUrllibDoes) {
  const std::vector<std::string> urls(std::begin(kComparedUrls), std::end(kComparedUrls));
  const auto expected = pythonSplits(urls);
  ASSERT_EQ(expected.size(), urls.size()) << "python3 did not split every address";
  for (std::size_t i = 0; i < urls.size(); ++i) {
    SCOPED_TRACE(urls[i]);
    const auto components = UrlComponents::split(urls[i]);
    ASSERT_TRUE(components.has_value());
    EXPECT_EQ(asJson(*components), lumaro::json::parse(expected[i]).value());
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
