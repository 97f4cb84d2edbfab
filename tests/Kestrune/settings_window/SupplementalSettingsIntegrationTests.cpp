#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrune {
namespace {

using Description = SupplementalSettingsPageDescription;
using Descriptions = std::vector<Description>;

Description page(std::string id, std::string title = "Title", std::string image = "star") {
  return {{"id", std::move(id)}, {"title", std::move(title)}, {"systemImage", std::move(image)}};
}

std::vector<std::string> idsOf(const std::vector<SupplementalSettingsPage>& pages) {
  std::vector<std::string> ids;
  for (const auto& each : pages) {
    ids.push_back(each.id);
  }
  return ids;
}

TEST(SupplementalSettingsPagesTest, acceptsOnlyIdsOfAsciiLettersDigitsDashAndUnderscore) {
  const std::string id80(80, 'x');
  const struct {
    std::string id;
    bool accepted;
  } cases[] = {
      {"a", true},         {"Remote-Pairing_2", true}, {id80, true},        {"", false},
      {id80 + "x", false}, {"two words", false},       {"page.one", false}, {"caf\xC3\xA9", false},
      {"\xD9\xA3", false},  // an Arabic-Indic digit
      {"tab\t", false},
  };
  for (const auto& [id, accepted] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(validSupplementalSettingsPages(Descriptions{page(id)}).size(), accepted ? 1U : 0U);
  }
}

TEST(SupplementalSettingsPagesTest, keepsTheFirstValidPageOfAnIdAndIgnoresOtherKeys) {
  Description extra = page("b", "B");
  extra["badge"] = "new";
  const Descriptions descriptions{
      page("a", "First"),
      page("a", "Second"),
      page("b", ""),
      page("b", "B", ""),
      {{"title", "No id"}, {"systemImage", "x"}},
      extra,
      page("c", "C", "gear"),
  };
  const auto pages = validSupplementalSettingsPages(descriptions);
  EXPECT_EQ(idsOf(pages), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(pages[0].title, "First");
  EXPECT_EQ(pages[1], (SupplementalSettingsPage{"b", "B", "star"}));
}

// A provider scripted with its answers; records what it was asked.
class ScriptedProvider final : public SupplementalSettingsProvider {
 public:
  std::optional<std::any> pages(std::string_view localeIdentifier) override {
    askedLocales.emplace_back(localeIdentifier);
    return pagesAnswer;
  }
  bool answersPageViews() const override { return answersViews; }
  std::any pageView(std::string_view, std::string_view) override { return {}; }

  inline static std::optional<std::any> pagesAnswer;
  inline static bool answersViews = true;
  inline static std::vector<std::string> askedLocales;
};

std::unique_ptr<SupplementalSettingsProvider> makeScriptedProvider() {
  return std::make_unique<ScriptedProvider>();
}

TEST(SupplementalSettingsIntegrationTest, withoutARegisteredProviderThereAreNoPagesAndNoViews) {
  const SupplementalSettingsIntegration builtIn;
  EXPECT_FALSE(builtIn.hasProvider());
  EXPECT_TRUE(builtIn.pages("en").empty());
  EXPECT_FALSE(builtIn.view("a", "en").has_value());
  // Only the fixed class name is looked for.
  const SupplementalSettingsProviderRegistration otherName[] = {
      {"SupplementalSettingsProvider", &makeScriptedProvider}};
  EXPECT_FALSE(SupplementalSettingsIntegration(otherName).hasProvider());
}

TEST(SupplementalSettingsIntegrationTest, checksTheProvidersAnswersAndNamesViewsByPageAndLanguage) {
  const SupplementalSettingsProviderRegistration registry[] = {
      {"LumaroSupplementalSettingsProvider", &makeScriptedProvider}};
  const SupplementalSettingsIntegration integration(registry);
  ASSERT_TRUE(integration.hasProvider());

  ScriptedProvider::pagesAnswer = std::any(Descriptions{page("a"), page("bad id")});
  EXPECT_EQ(idsOf(integration.pages("zh-Hans")), std::vector<std::string>{"a"});
  EXPECT_EQ(ScriptedProvider::askedLocales, std::vector<std::string>{"zh-Hans"});
  for (const std::optional<std::any>& wrong :
       {std::optional<std::any>(), std::optional<std::any>(std::any()),
        std::optional<std::any>(std::any(std::string("a"))),
        std::optional<std::any>(std::any(std::vector<std::string>{"a"}))}) {
    ScriptedProvider::pagesAnswer = wrong;
    EXPECT_TRUE(integration.pages("en").empty());
  }

  const auto english = integration.view("a", "en");
  ASSERT_TRUE(english.has_value());
  EXPECT_EQ(english->identity(), "a:en");
  EXPECT_NE(integration.view("a", "zh-Hans")->identity(), english->identity());
  ScriptedProvider::answersViews = false;
  EXPECT_FALSE(integration.view("a", "en").has_value());
  ScriptedProvider::answersViews = true;
}

}  // namespace
}  // namespace kestrune
