#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShortcuts.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/ShellMenus.h"
#include "Kestrune/app/StartupPermissionNotice.h"
#include "Kestrune/app/StatusMenuBatterySection.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

// The application's bundle as built: its version and its string tables.
lumaro::platform::BundleInformation bundleWithStringTables() {
  return lumaro::platform::BundleInformation(
      {{"CFBundleShortVersionString", lumaro::platform::PropertyList("2.1.0")},
       {"CFBundleVersion", lumaro::platform::PropertyList("210")}},
      lumaro::test::sourceRoot() / "Kestrune/resources");
}

using Issue = StartupPermissionNoticePlan::Issue;
using Lines = std::vector<std::string>;

// ---- Shortcuts ----

TEST(ApplicationShortcutTest, onlyThePrimaryModifierAloneMakesAShortcut) {
  using A = ApplicationShortcutAction;
  struct Case {
    ShortcutKeyPress press;
    ApplicationShortcut expected;
  };
  const Case cases[] = {
      {{.command = true, .charactersIgnoringModifiers = "q"}, {.action = A::terminate}},
      {{.command = true, .charactersIgnoringModifiers = "Q"}, {.action = A::terminate}},
      {{.command = true, .charactersIgnoringModifiers = "w"}, {.action = A::closeKeyWindow}},
      {{.command = true, .charactersIgnoringModifiers = "f"}, {.action = A::focusSearchField}},
      {{.command = true, .charactersIgnoringModifiers = "1"},
       {.action = A::requestSection, .section = SettingsSection::mapping()}},
      {{.command = true, .charactersIgnoringModifiers = "6"},
       {.action = A::requestSection, .section = SettingsSection::about()}},
      {{.command = true, .charactersIgnoringModifiers = "9"}, {.action = A::requestSection}},
      {{.command = true, .charactersIgnoringModifiers = "0"}, {}},
      {{.command = true, .charactersIgnoringModifiers = "z"}, {}},
      {{.command = true, .charactersIgnoringModifiers = ""}, {}},
      {{.shift = true, .command = true, .charactersIgnoringModifiers = "4"}, {}},
      {{.option = true, .command = true, .charactersIgnoringModifiers = "q"}, {}},
      {{.control = true, .command = true, .charactersIgnoringModifiers = "w"}, {}},
      {{.charactersIgnoringModifiers = "q"}, {}},
  };
  for (const auto& [press, expected] : cases) {
    SCOPED_TRACE(press.charactersIgnoringModifiers);
    EXPECT_EQ(applicationShortcut(press), expected);
  }
}

// ---- Menus, battery rows: with the application's string tables ----

class ShellTextsTest : public testing::Test {
 protected:
  LocalizationStore& texts() { return testbed_.application().localization(); }
  const lumaro::platform::BundleInformation& bundle() {
    return testbed_.application().host().bundle;
  }
  test::BridgeAppModelTestbed testbed_{{}, bundleWithStringTables()};
};

TEST_F(ShellTextsTest, theMenusReadAsReviewedInBothLanguages) {
  std::string text;
  for (const auto language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
    texts().select(language);
    auto menus = applicationMenu(texts());
    menus[kGoMenuIndex].entries = goMenuEntries(settingsVisibleSections(), texts());
    menus.push_back(MenuDescription{"status", statusMenuEntries(bundle(), texts())});
    text += describeMenus(menus);
  }
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/app/menus.golden", text);
}

TEST_F(ShellTextsTest, everyMenuTitleHasItsTextInBothTables) {
  // A key without a text shows as the key itself.
  for (const auto language : {AppLanguage::english, AppLanguage::simplifiedChinese}) {
    texts().select(language);
    std::vector<MenuEntry> entries = statusMenuEntries(bundle(), texts());
    auto menus = applicationMenu(texts());
    for (const auto& menu : menus) {
      EXPECT_EQ(menu.title.find('.'), std::string::npos) << menu.title;
      entries.insert(entries.end(), menu.entries.begin(), menu.entries.end());
    }
    const auto go = goMenuEntries(std::vector<SettingsSection>(SettingsSection::allCases().begin(),
                                                               SettingsSection::allCases().end()),
                                  texts());
    entries.insert(entries.end(), go.begin(), go.end());
    for (const auto& entry : entries) {
      EXPECT_FALSE(entry.title.starts_with("menu.") || entry.title.starts_with("common.") ||
                   entry.title.starts_with("settings.") || entry.title.starts_with("app."))
          << entry.title;
    }
  }
}

TEST_F(ShellTextsTest, theGoMenuGivesShortcutsOnlyToTheSixSections) {
  const std::vector<SettingsSection> sections{
      SettingsSection::mapping(), {"macros"}, SettingsSection::about(), {"supplemental:labs"}};
  const auto entries = goMenuEntries(sections, texts());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].keyEquivalent, KeyEquivalent{.key = "1"});
  EXPECT_EQ(entries[1].title, "");
  EXPECT_FALSE(entries[1].keyEquivalent.has_value());
  EXPECT_EQ(entries[2].keyEquivalent, KeyEquivalent{.key = "6"});
  EXPECT_EQ(entries[2].representedObject, "about");
  EXPECT_FALSE(entries[3].keyEquivalent.has_value());
}

RemoteDeviceProfile profileOf(XiaomiRemoteModel model, int number, std::string name = {}) {
  RemoteDeviceProfile profile;
  profile.id = *lumaro::Uuid::parse("00000000-0000-4000-8000-00000000000" + std::to_string(number));
  profile.model = model;
  if (!name.empty()) {
    profile.customName = name;
  }
  return profile;
}

TEST_F(ShellTextsTest, batteryRowsNameTheRemotesOnlyWhenMoreThanOneIsConnected) {
  texts().select(AppLanguage::english);
  const auto xiaomi = profileOf(XiaomiRemoteModel::rc001, 1, "Living room");
  const auto other = profileOf(XiaomiRemoteModel::rc003, 2, "Study");
  const auto chromecast = profileOf(XiaomiRemoteModel::chromecastVoiceRemote, 3);
  const auto siri = profileOf(XiaomiRemoteModel::appleSiriRemoteA2854, 4);
  const std::vector profiles{xiaomi, other, chromecast, siri};
  using Power = RemotePowerState;
  struct Case {
    const char* name;
    std::set<lumaro::Uuid> connected;
    std::map<lumaro::Uuid, int> levels;
    std::map<lumaro::Uuid, Power> power;
    Lines expected;
  };
  const Case cases[] = {
      {"one remote with a level", {xiaomi.id}, {{xiaomi.id, 80}}, {}, {"Remote battery: 80%"}},
      {"two remotes",
       {xiaomi.id, other.id},
       {{xiaomi.id, 80}},
       {{other.id, Power::charging}},
       {"Living room battery: 80%", "Study battery: Charging"}},
      {"a Chromecast remote counts but has no row",
       {xiaomi.id, chromecast.id},
       {{xiaomi.id, 5}},
       {},
       {"Living room battery: 5%"}},
      {"a Siri Remote on battery has no row", {siri.id}, {}, {{siri.id, Power::onBattery}}, {}},
      {"a Xiaomi remote without news is unknown",
       {xiaomi.id},
       {},
       {{xiaomi.id, Power::onBattery}},
       {"Remote battery: Unknown"}},
      {"external power",
       {other.id},
       {},
       {{other.id, Power::externalPower}},
       {"Remote battery: External power"}},
      {"nothing connected", {}, {{xiaomi.id, 80}}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StatusMenuBatterySection::titles(profiles, c.connected, c.levels, c.power, texts()),
              c.expected);
  }
}

TEST(StatusMenuBatterySectionTest, rowsAreReplacedOnlyWhenTheirTitlesChange) {
  std::vector<MenuEntry> menu{{.title = "settings"},
                              {.role = MenuEntryRole::connectionLine},
                              {.role = MenuEntryRole::audioLine},
                              {.title = "quit"}};
  EXPECT_TRUE(StatusMenuBatterySection::update(menu, MenuEntryRole::audioLine, {"a", "b"}));
  ASSERT_EQ(menu.size(), 6u);
  EXPECT_EQ(menu[2].title, "a");
  EXPECT_EQ(menu[3].title, "b");
  EXPECT_EQ(menu[4].role, MenuEntryRole::audioLine);
  EXPECT_FALSE(StatusMenuBatterySection::update(menu, MenuEntryRole::audioLine, {"a", "b"}));
  EXPECT_TRUE(StatusMenuBatterySection::update(menu, MenuEntryRole::audioLine, {"c"}));
  EXPECT_EQ(StatusMenuBatterySection::rowCount(menu), 1u);
  EXPECT_EQ(menu[2].title, "c");
  EXPECT_FALSE(StatusMenuBatterySection::update(menu, MenuEntryRole::hidLine, {"d"}));
  EXPECT_EQ(menu[2].title, "c");
}

// ---- The startup permission notice ----

PermissionStatusProbe::Snapshot grantedAll() {
  return {.bluetooth = lumaro::platform::BluetoothAuthorization::allowedAlways,
          .inputMonitoring = true,
          .accessibility = true};
}

TEST(StartupPermissionNoticeTest, theIssuesFollowWhatTheConfigurationUses) {
  struct Case {
    const char* name;
    StartupPermissionInputs inputs;
    PermissionStatusProbe::Snapshot snapshot;
    std::vector<Issue> expected;
  };
  auto completed = [](StartupPermissionInputs inputs) {
    inputs.onboardingCompletedVersion = 1;
    return inputs;
  };
  const Case cases[] = {
      {"onboarding incomplete", {.customMappingEnabled = true}, {}, {}},
      {"custom mapping without both permissions",
       completed({.customMappingEnabled = true}),
       {.bluetooth = lumaro::platform::BluetoothAuthorization::allowedAlways},
       {Issue::inputMonitoring, Issue::accessibility}},
      {"the Fn key alone needs no accessibility",
       completed({}),
       {.bluetooth = lumaro::platform::BluetoothAuthorization::allowedAlways},
       {}},
      {"another voice key needs accessibility",
       completed({.voiceKeyMode = VoiceKeyMode::leftOption}),
       {.bluetooth = lumaro::platform::BluetoothAuthorization::allowedAlways},
       {Issue::accessibility}},
      {"only the helper missing",
       completed({.customMappingEnabled = true,
                  .chromecastEnabled = true,
                  .chromecastHCIButtonsEnabled = true,
                  .hasK4HCICandidate = true}),
       grantedAll(),
       {Issue::compatibilitySetup}},
      {"a helper without the build's switch counts as missing",
       completed({.customMappingEnabled = true,
                  .chromecastEnabled = true,
                  .chromecastHCIButtonsEnabled = true,
                  .helperInstalled = true}),
       grantedAll(),
       {Issue::compatibilitySetup}},
      {"an installed helper",
       completed({.customMappingEnabled = true,
                  .chromecastEnabled = true,
                  .chromecastHCIButtonsEnabled = true,
                  .hasK4HCICandidate = true,
                  .helperInstalled = true}),
       grantedAll(),
       {}},
      {"Bluetooth denied without a Bluetooth remote",
       completed({.onboardingControlSource = OnboardingControlSource::webRemote,
                  .storedRemoteModels = {XiaomiRemoteModel::appleSiriRemoteA2540,
                                         XiaomiRemoteModel::chromecastVoiceRemote}}),
       {.bluetooth = lumaro::platform::BluetoothAuthorization::denied,
        .inputMonitoring = true,
        .accessibility = true},
       {}},
      {"Bluetooth denied with a Xiaomi remote stored",
       completed({.storedRemoteModels = {XiaomiRemoteModel::rc001}}),
       {.bluetooth = lumaro::platform::BluetoothAuthorization::denied},
       {Issue::bluetooth}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = startupPermissionNoticePlan(c.inputs, c.snapshot);
    EXPECT_EQ(plan ? plan->issues : std::vector<Issue>{}, c.expected);
  }
}

TEST(StartupPermissionNoticeTest, softwareVoiceAndBluetoothUse) {
  using State = lumaro_mac_remote_core::WebRemoteSessionState;
  EXPECT_FALSE(startupSoftwareVoiceRequired({}));
  EXPECT_TRUE(startupSoftwareVoiceRequired({.isPhoneRemoteConnectionEnabled = true}));
  EXPECT_TRUE(startupSoftwareVoiceRequired({.webRemoteState = State{State::AwaitingApproval{}}}));
  EXPECT_FALSE(startupSoftwareVoiceRequired({.webRemoteState = State{State::Failed{}}}));
  EXPECT_TRUE(startupBluetoothPermissionRequired({.siriRemoteEnabled = true}));
  EXPECT_TRUE(startupBluetoothPermissionRequired(
      {.onboardingControlSource = OnboardingControlSource::appleCompanion}));
  EXPECT_TRUE(
      startupBluetoothPermissionRequired({.storedRemoteModels = {XiaomiRemoteModel::unknown}}));
}

std::string keyOnly(std::string_view key) {
  return std::string(key);
}

TEST(StartupPermissionNoticeTest, theAlertListsTheIssuesAndOffersTheirButtons) {
  const StartupPermissionNoticePlan permissions{{Issue::inputMonitoring, Issue::accessibility}};
  auto alert = permissions.makeAlert(keyOnly);
  EXPECT_EQ(alert.messageText, "startup.permission_notice.title");
  EXPECT_EQ(alert.informativeText,
            "startup.permission_notice.input_monitoring\n\n"
            "startup.permission_notice.accessibility\n\n"
            "startup.permission_notice.next_steps");
  EXPECT_EQ(alert.buttons, (Lines{"startup.permission_notice.authorize_action",
                                  "startup.permission_notice.later_action"}));

  const StartupPermissionNoticePlan setupOnly{{Issue::compatibilitySetup}};
  alert = setupOnly.makeAlert(keyOnly);
  EXPECT_EQ(alert.messageText, "startup.permission_notice.setup_title");
  EXPECT_EQ(alert.informativeText,
            "startup.permission_notice.compatibility_setup\n\n"
            "startup.permission_notice.setup_next_steps");
  EXPECT_EQ(alert.buttons, (Lines{"startup.permission_notice.setup_action",
                                  "startup.permission_notice.later_action"}));

  const StartupPermissionNoticePlan both{{Issue::accessibility, Issue::compatibilitySetup}};
  EXPECT_EQ(both.makeAlert(keyOnly).buttons, (Lines{"startup.permission_notice.authorize_action",
                                                    "startup.permission_notice.later_action",
                                                    "startup.permission_notice.setup_action"}));
}

TEST(StartupPermissionNoticeTest, eachButtonsResponse) {
  const StartupPermissionNoticePlan permissions{{Issue::inputMonitoring, Issue::accessibility}};
  const StartupPermissionNoticePlan setupOnly{{Issue::compatibilitySetup}};
  const StartupPermissionNoticePlan both{{Issue::compatibilitySetup, Issue::accessibility}};
  EXPECT_EQ(startupPermissionResponse(permissions, 0),
            StartupPermissionResponse{.authorize = Issue::inputMonitoring});
  EXPECT_EQ(startupPermissionResponse(permissions, 1), StartupPermissionResponse{});
  EXPECT_EQ(startupPermissionResponse(permissions, std::nullopt), StartupPermissionResponse{});
  EXPECT_EQ(startupPermissionResponse(setupOnly, 0),
            StartupPermissionResponse{.opensSetupGuide = true});
  EXPECT_EQ(startupPermissionResponse(both, 0),
            StartupPermissionResponse{.authorize = Issue::accessibility});
  EXPECT_EQ(startupPermissionResponse(both, 2), StartupPermissionResponse{.opensSetupGuide = true});
}

}  // namespace
}  // namespace kestrune
