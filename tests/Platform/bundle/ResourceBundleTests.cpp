#include "Platform/bundle/ResourceBundle.h"

#include <gtest/gtest.h>

#include "Platform/bundle/PreferredLocalizations.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

namespace fs = std::filesystem;

using lumaro::test::writeText;

std::string stringsTable(const std::string& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\"><dict>" +
         entries + "</dict></plist>\n";
}

TEST(ResourceBundleTest, OpensOnlyFolders) {
  test::TemporaryFolder folder;
  writeText(folder / "file", "x");
  EXPECT_TRUE(ResourceBundle::open(folder.path()).has_value());
  EXPECT_FALSE(ResourceBundle::open(folder / "file").has_value());
  EXPECT_FALSE(ResourceBundle::open(folder / "missing").has_value());
  EXPECT_FALSE(ResourceBundle::open("").has_value());
  // A bundle over no folder holds nothing.
  ResourceBundle empty;
  EXPECT_TRUE(empty.localizations().empty());
  EXPECT_FALSE(empty.pathForResource("en", "lproj").has_value());
  EXPECT_EQ(empty.localizedString("k", std::nullopt, "Localizable"), "k");
}

TEST(ResourceBundleTest, ListsLanguageFoldersAndFindsResources) {
  test::TemporaryFolder folder;
  writeText(folder / "en.lproj/Help.html", "en");
  writeText(folder / "zh-Hans.lproj/Localizable.strings", stringsTable(""));
  fs::create_directories(folder / "Base.lproj");
  writeText(folder / "fake.lproj", "a file, not a language folder");
  writeText(folder / "icon.png", "png");
  auto bundle = ResourceBundle::open(folder.path());
  ASSERT_TRUE(bundle);

  EXPECT_EQ(bundle->localizations(), (std::vector<std::string>{"Base", "en", "zh-Hans"}));
  EXPECT_EQ(bundle->pathForResource("en", "lproj"), folder / "en.lproj");
  EXPECT_EQ(bundle->pathForResource("icon", "png"), folder / "icon.png");
  EXPECT_EQ(bundle->pathForResource("Help", "html", "en"), folder / "en.lproj/Help.html");
  EXPECT_FALSE(bundle->pathForResource("Help", "html", "zh-Hans"));
  EXPECT_FALSE(bundle->pathForResource("Help", "html"));  // not at the top
  EXPECT_FALSE(bundle->pathForResource("de", "lproj"));
  EXPECT_FALSE(bundle->pathForResource("..", "lproj"));
  EXPECT_FALSE(bundle->pathForResource("Help", "html", "../en.lproj"));
}

TEST(ResourceBundleTest, LooksTextsUpWithTheirDefaults) {
  test::TemporaryFolder folder;
  writeText(folder / "Localizable.strings", stringsTable("<key>greeting</key><string>Hello</string>"
                                                         "<key>count</key><integer>3</integer>"
                                                         "<key>empty</key><string></string>"));
  writeText(folder / "Broken.strings", "<plist><dict><key>a</key>");
  auto bundle = ResourceBundle::open(folder.path());
  ASSERT_TRUE(bundle);

  struct Case {
    const char* key;
    std::optional<std::string_view> value;
    const char* table;
    const char* expected;
  };
  const Case cases[] = {
      {"greeting", std::nullopt, "Localizable", "Hello"},
      {"greeting", "fallback", "Localizable", "Hello"},
      {"empty", std::nullopt, "Localizable", ""},
      {"missing", std::nullopt, "Localizable", "missing"},
      {"missing", "", "Localizable", "missing"},
      {"missing", "fallback", "Localizable", "fallback"},
      {"count", std::nullopt, "Localizable", "count"},  // not a text
      {"a", std::nullopt, "Broken", "a"},
      {"greeting", std::nullopt, "Absent", "greeting"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.key);
    EXPECT_EQ(bundle->localizedString(c.key, c.value, c.table), c.expected);
  }
}

TEST(ResourceBundleTest, KeepsTheTablesItHasReadAndTheBundlesItOpened) {
  test::TemporaryFolder folder;
  writeText(folder / "en.lproj/Localizable.strings",
            stringsTable("<key>k</key><string>first</string>"));
  auto bundle = ResourceBundle::open(folder.path());
  ASSERT_TRUE(bundle);
  auto english = bundle->openBundle(folder / "en.lproj");
  ASSERT_TRUE(english);
  EXPECT_EQ(english->localizedString("k", std::nullopt, "Localizable"), "first");

  writeText(folder / "en.lproj/Localizable.strings",
            stringsTable("<key>k</key><string>second</string>"));
  auto again = bundle->openBundle(folder / "en.lproj");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->localizedString("k", std::nullopt, "Localizable"), "first");
  EXPECT_FALSE(bundle->openBundle(folder / "de.lproj"));
}

struct LocalizationCase {
  std::vector<std::string> preferences;
  std::vector<std::string> expected;
};

TEST(PreferredLocalizationsTest, MatchesPreferencesAgainstTheTableLanguages) {
  const std::vector<std::string> available{"en", "zh-Hans"};
  const LocalizationCase cases[] = {
      {{"zh-Hans"}, {"zh-Hans"}},
      {{"zh-CN"}, {"zh-Hans"}},
      {{"zh_CN.UTF-8"}, {"zh-Hans"}},
      {{"zh-SG"}, {"zh-Hans"}},
      {{"zh"}, {"zh-Hans"}},
      {{"zh-Hans-CN"}, {"zh-Hans"}},
      {{"en"}, {"en"}},
      {{"en-GB"}, {"en"}},
      {{"en_US.UTF-8"}, {"en"}},
      {{"EN-us"}, {"en"}},
      {{"zh-Hant"}, {}},
      {{"zh-TW"}, {}},
      {{"zh_HK.UTF-8"}, {}},
      {{"de-DE"}, {}},
      {{"C"}, {}},
      {{}, {}},
      // The first preference that any table suits decides.
      {{"de", "zh-Hant", "zh-CN", "en"}, {"zh-Hans"}},
      {{"fr", "en-AU", "zh-Hans"}, {"en"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.preferences));
    EXPECT_EQ(preferredLocalizations(available, c.preferences), c.expected);
  }
}

TEST(PreferredLocalizationsTest, PrefersTheRegionOfThePreference) {
  const std::vector<std::string> available{"en-AU", "en", "en-GB", "Base"};
  EXPECT_EQ(preferredLocalizations(available, std::vector<std::string>{"en-GB"}),
            (std::vector<std::string>{"en-GB", "en", "en-AU"}));
  EXPECT_EQ(
      preferredLocalizations(std::vector<std::string>{"Base"}, std::vector<std::string>{"en"}),
      std::vector<std::string>{});
}

}  // namespace
}  // namespace lumaro::platform
