#include "Kestrune/app_links/AppLinks.h"

#include <gtest/gtest.h>

#include <vector>

#include "Kestrune/app_links/UrlComponents.h"

namespace kestrune {
namespace {

TEST(AppLinksTest, EachIsASecureRootPageWithOnlyOurCampaignSource) {
  for (const std::string& link : {AppLinks::doubaoInputMethod(), AppLinks::melraWebsite()}) {
    SCOPED_TRACE(link);
    const auto components = UrlComponents::split(link);
    ASSERT_TRUE(components.has_value());
    EXPECT_EQ(components->scheme, "https");
    ASSERT_TRUE(components->host.has_value());
    EXPECT_NE(components->host->find('.'), std::string::npos);
    EXPECT_FALSE(components->user || components->password || components->port ||
                 components->fragment);
    EXPECT_TRUE(components->path.empty() || components->path == "/");
    const auto items = components->queryItems();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().name, "utm_source");
    EXPECT_EQ(items->front().value, "lumaro.app");
  }
}

}  // namespace
}  // namespace kestrune
