#include "Platform/text/Locale.h"

#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

TEST(LocaleTest, NamesLanguagesInTheirOwnLanguage) {
  EXPECT_EQ(Locale{"en"}.displayName("en"), "English");
  EXPECT_EQ(Locale{"zh-Hans"}.displayName("zh-Hans"), "中文（简体）");
  EXPECT_EQ(Locale{"en"}.displayName("zh-Hans"), "Chinese (Simplified)");
  EXPECT_EQ(Locale{"en"}.displayName("qq"), std::nullopt);
  EXPECT_EQ(Locale{"en"}.displayName(""), std::nullopt);
}

TEST(LocaleTest, GivesTheDecimalSeparator) {
  EXPECT_EQ(Locale{"en"}.decimalSeparator(), ".");
  EXPECT_EQ(Locale{"zh-Hans"}.decimalSeparator(), ".");
  EXPECT_EQ(Locale{"de"}.decimalSeparator(), ",");
}

}  // namespace
}  // namespace lumaro::platform
