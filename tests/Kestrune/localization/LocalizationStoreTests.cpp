#include "Kestrune/localization/LocalizationStore.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Foundation/json/JsonText.h"
#include "Kestrune/localization/ApplicationLanguageSetting.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/localization/PreferredLanguagesTextLookup.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using lumaro::platform::Locale;
using lumaro::platform::ResourceBundle;

// The setting as the settings store keeps it, counting the writes of its key.
class RecordingLanguageSetting final : public ApplicationLanguageSetting {
 public:
  explicit RecordingLanguageSetting(AppLanguage language) : language_(language) {}
  AppLanguage storedApplicationLanguage() const override { return language_; }
  void storeApplicationLanguage(AppLanguage language) override {
    language_ = language;
    writes.push_back(language);
  }
  std::vector<AppLanguage> writes;

 private:
  AppLanguage language_;
};

void writeText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void writeTable(const fs::path& folder,
                const std::vector<std::pair<std::string, std::string>>& texts) {
  std::string entries;
  for (const auto& [key, text] : texts) {
    entries += "<key>" + key + "</key><string>" + text + "</string>";
  }
  writeText(folder / "Localizable.strings",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
                "</dict></plist>\n");
}

// Two language folders: the English table, and a Chinese one that lacks a key, spells one
// like its key, and has a help page only in English.
class BilingualBundle : public ::testing::Test {
 protected:
  BilingualBundle() {
    writeTable(folder / "en.lproj", {{"menu.quit", "Quit"},
                                     {"only.english", "English only"},
                                     {"same.as.key", "English text"},
                                     {"status.connected", "Connected to %@"}});
    writeTable(folder / "zh-Hans.lproj", {{"menu.quit", "退出"},
                                          {"same.as.key", "same.as.key"},
                                          {"status.connected", "已连接到 %@"},
                                          {"only.chinese", "仅中文"}});
    writeText(folder / "en.lproj/Help.html", "help");
    writeText(folder / "zh-Hans.lproj/Guide.html", "指南");
    fs::create_directories(folder / "Base.lproj");
  }

  LocalizationStore makeStore(RecordingLanguageSetting& setting) {
    return LocalizationStore(setting, *ResourceBundle::open(folder.path()),
                             [this] { return preferences; });
  }

  lumaro::test::TemporaryFolder folder;
  std::vector<std::string> preferences{"en-US"};
};

TEST_F(BilingualBundle, LooksTextsUpWithTheirFallbacks) {
  struct Case {
    AppLanguage language;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {AppLanguage::english, "menu.quit", "Quit"},
      {AppLanguage::english, "only.chinese", "only.chinese"},  // no other folder consulted
      {AppLanguage::english, "missing", "missing"},
      {AppLanguage::simplifiedChinese, "menu.quit", "退出"},
      {AppLanguage::simplifiedChinese, "only.english", "English only"},
      {AppLanguage::simplifiedChinese, "same.as.key", "English text"},
      {AppLanguage::simplifiedChinese, "missing", "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.language)) + " " + c.key);
    RecordingLanguageSetting setting(c.language);
    auto store = makeStore(setting);
    EXPECT_EQ(store.text(c.key), c.expected);
  }
}

TEST_F(BilingualBundle, FallsBackWhenTheLanguageFolderIsMissing) {
  fs::remove_all(folder / "zh-Hans.lproj");
  RecordingLanguageSetting setting(AppLanguage::simplifiedChinese);
  auto store = makeStore(setting);
  EXPECT_EQ(store.text("menu.quit"), "Quit");
  fs::remove_all(folder / "en.lproj");
  RecordingLanguageSetting english(AppLanguage::simplifiedChinese);
  auto bare = makeStore(english);
  EXPECT_EQ(bare.text("menu.quit"), "menu.quit");
}

TEST_F(BilingualBundle, ResolvesTheSystemLanguageFromThePreferredLanguages) {
  struct Case {
    std::vector<std::string> preferences;
    const char* locale;
  };
  const Case cases[] = {
      {{"zh-Hans"}, "zh-Hans"},     {{"zh-CN"}, "zh-Hans"}, {{"zh_CN.UTF-8"}, "zh-Hans"},
      {{"zh-SG"}, "zh-Hans"},       {{"en-GB"}, "en"},      {{"zh-Hant"}, "en"},
      {{"ja", "zh-CN"}, "zh-Hans"}, {{"de"}, "en"},         {{}, "en"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.preferences));
    preferences = c.preferences;
    RecordingLanguageSetting setting(AppLanguage::system);
    auto store = makeStore(setting);
    EXPECT_EQ(store.locale(), Locale{c.locale});
  }
}

TEST(LocalizationStoreTest, TheSystemLanguageWithOnlyBaseIsEnglish) {
  lumaro::test::TemporaryFolder folder;
  writeTable(folder / "Base.lproj", {{"k", "base"}});
  RecordingLanguageSetting setting(AppLanguage::system);
  LocalizationStore store(setting, *ResourceBundle::open(folder.path()), [] {
    return std::vector<std::string>{"zh-Hans", "en"};
  });
  EXPECT_EQ(store.locale(), Locale{"en"});
  EXPECT_EQ(store.text("k"), "k");
}

TEST_F(BilingualBundle, FollowsLocaleChangesOnlyForTheSystemLanguage) {
  RecordingLanguageSetting system(AppLanguage::system);
  auto followed = makeStore(system);
  RecordingLanguageSetting english(AppLanguage::english);
  auto fixed = makeStore(english);
  std::vector<std::string> seen;
  auto subscription = fixed.subscribeLocale([&](const Locale& l) { seen.push_back(l.identifier); });
  ASSERT_EQ(followed.locale(), Locale{"en"});

  preferences = {"zh-Hans"};
  followed.currentLocaleDidChange();
  fixed.currentLocaleDidChange();
  EXPECT_EQ(followed.locale(), Locale{"zh-Hans"});
  EXPECT_EQ(followed.text("menu.quit"), "退出");
  EXPECT_EQ(fixed.locale(), Locale{"en"});
  EXPECT_EQ(seen, std::vector<std::string>{"en"});  // only the value at subscription
  EXPECT_TRUE(system.writes.empty());
}

// A language folder is found once, when its locale is chosen (or at the first lookup of the
// platform's texts), and a table read once: later lookups do not reach the disk, even for keys
// not asked before. A new locale finds its folders again, before observers of the locale look
// texts up.
TEST_F(BilingualBundle, LooksTextsUpWithoutTheDiskOnceTheirTablesAreRead) {
  RecordingLanguageSetting setting(AppLanguage::system);
  auto store = makeStore(setting);
  PreferredLanguagesTextLookup platform(*ResourceBundle::open(folder.path()),
                                        [this] { return preferences; });
  ASSERT_EQ(store.text("menu.quit"), "Quit");
  ASSERT_EQ(platform.text("menu.quit"), "Quit");

  fs::remove_all(folder / "en.lproj");
  EXPECT_EQ(store.text("only.english"), "English only");
  EXPECT_EQ(platform.text("only.english"), "English only");

  std::vector<std::string> seen;
  auto subscription =
      store.subscribeLocale([&](const Locale&) { seen.push_back(store.text("menu.quit")); });
  preferences = {"zh-Hans"};
  store.currentLocaleDidChange();
  EXPECT_EQ(seen, (std::vector<std::string>{"Quit", "退出"}));
  // The English folder is gone by now: the new locale's fallback finds none.
  EXPECT_EQ(store.text("only.english"), "only.english");
  EXPECT_EQ(platform.text("menu.quit"), "退出");
}

TEST_F(BilingualBundle, SelectWritesTheSettingThenPublishesLanguageThenLocale) {
  RecordingLanguageSetting setting(AppLanguage::english);
  auto store = makeStore(setting);
  std::vector<std::string> events;
  auto languages = store.subscribeLanguage([&](const AppLanguage& language) {
    events.push_back("language " + std::string(lumaro::toRaw(language)) + " written " +
                     std::to_string(setting.writes.size()));
  });
  auto locales = store.subscribeLocale(
      [&](const Locale& locale) { events.push_back("locale " + locale.identifier); });
  events.clear();

  store.select(AppLanguage::english);
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(setting.writes.empty());

  store.select(AppLanguage::simplifiedChinese);
  EXPECT_EQ(events, (std::vector<std::string>{"language zh-Hans written 1", "locale zh-Hans"}));
  EXPECT_EQ(setting.writes, std::vector<AppLanguage>{AppLanguage::simplifiedChinese});
  EXPECT_EQ(store.text("menu.quit"), "退出");

  preferences = {"zh-CN"};
  store.select(AppLanguage::system);
  EXPECT_EQ(store.language(), AppLanguage::system);
  EXPECT_EQ(store.locale(), Locale{"zh-Hans"});
  EXPECT_EQ(setting.storedApplicationLanguage(), AppLanguage::system);
}

TEST_F(BilingualBundle, FindsLocalizedResourcesFallingBackToEnglish) {
  RecordingLanguageSetting chinese(AppLanguage::simplifiedChinese);
  auto store = makeStore(chinese);
  EXPECT_EQ(store.localizedURL("Help", "html"), folder / "en.lproj/Help.html");
  EXPECT_EQ(store.localizedURL("Guide", "html"), folder / "zh-Hans.lproj/Guide.html");
  EXPECT_EQ(store.localizedURL("Missing", "html"), std::nullopt);

  RecordingLanguageSetting english(AppLanguage::english);
  auto englishStore = makeStore(english);
  EXPECT_EQ(englishStore.localizedURL("Guide", "html"), std::nullopt);
}

TEST_F(BilingualBundle, ResolvesMessagesInTheStoresLanguage) {
  RecordingLanguageSetting setting(AppLanguage::simplifiedChinese);
  auto store = makeStore(setting);
  EXPECT_EQ(store.resolved(LocalizedMessage{"status.connected", {"Remote"}}), "已连接到 Remote");
  EXPECT_EQ(store.resolved(LocalizedMessage{"menu.quit", {}}), "退出");
  // Text that is not a format stays as it is; a mismatch shows the unformatted text.
  EXPECT_EQ(store.resolved(LocalizedMessage{"status.connected", {}}), "已连接到 %@");
  EXPECT_EQ(store.resolved(LocalizedMessage{"status.connected", {"a", "b"}}), "已连接到 %@");
  EXPECT_EQ(store.resolved(LocalizedMessage{"missing", {"x"}}), "missing");
  EXPECT_EQ(store.formatted("status.connected", {"TV"}), "已连接到 TV");
  EXPECT_EQ((LocalizedMessage{"k", {"a"}}), (LocalizedMessage{"k", {"a"}}));
  EXPECT_NE((LocalizedMessage{"k", {"a"}}), (LocalizedMessage{"k", {"b"}}));
}

TEST(AppLanguageTest, RawValuesAndNativeNames) {
  EXPECT_EQ(
      lumaro::allCases<AppLanguage>(),
      (std::array{AppLanguage::system, AppLanguage::simplifiedChinese, AppLanguage::english}));
  EXPECT_EQ(lumaro::fromRaw<AppLanguage>("zh-Hans"), AppLanguage::simplifiedChinese);
  EXPECT_EQ(lumaro::fromRaw<AppLanguage>("zh-Hant"), std::nullopt);
  EXPECT_EQ(lumaro::json::encodeText(AppLanguage::english).value_or(""), "\"en\"");
  EXPECT_EQ(nativeDisplayName(AppLanguage::system), "system");
  EXPECT_EQ(nativeDisplayName(AppLanguage::english), "English");
  EXPECT_EQ(nativeDisplayName(AppLanguage::simplifiedChinese), "中文（简体）");
}

// The texts the platform would show follow the preferred languages as they are at each lookup,
// with English when none suits and the key for an entry the chosen table lacks.
TEST_F(BilingualBundle, PreferredLanguageTextsFollowThePreferencesAtEachLookup) {
  PreferredLanguagesTextLookup texts(*ResourceBundle::open(folder.path()),
                                     [this] { return preferences; });
  struct Case {
    std::vector<std::string> preferences;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {{"zh-CN"}, "menu.quit", "退出"},
      {{"fr-FR", "zh_CN.UTF-8"}, "menu.quit", "退出"},
      {{"zh-Hans"}, "only.english", "only.english"},
      {{"en-GB"}, "menu.quit", "Quit"},
      {{"fr-FR"}, "menu.quit", "Quit"},
      {{}, "only.english", "English only"},
      {{"en"}, "no.such.key", "no.such.key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    preferences = c.preferences;
    EXPECT_EQ(texts.text(c.key), c.text);
  }
}

}  // namespace
}  // namespace kestrune
