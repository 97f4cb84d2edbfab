// What the about page shows, decided without Qt: the permission rows for every Bluetooth state
// and permission pair, the upgrade hint, the version line, the configuration help, the status
// title, the login item's switch and message and the language segments, with the application's
// own string tables.

#include "Kestrune/settings_window/views/SettingsAboutPagePresenter.h"

#include <gtest/gtest.h>

#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/text/Locale.h"
#include "tests/support/StringTables.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::platform::BluetoothAuthorization;

const PermissionRowPresentation& row(const PermissionsSectionPresentation& section,
                                     std::string_view identifier) {
  for (const auto& candidate : section.rows) {
    if (candidate.identifier == identifier) {
      return candidate;
    }
  }
  ADD_FAILURE() << "no row " << identifier;
  return section.rows.front();
}

TEST(SettingsAboutPagePresenter, BluetoothIsGrantedOnlyWhenAllowedAlwaysAndAlwaysOpensItsSettings) {
  const std::pair<BluetoothAuthorization, PermissionVisualState> cases[] = {
      {BluetoothAuthorization::notDetermined, PermissionVisualState::pending},
      {BluetoothAuthorization::restricted, PermissionVisualState::pending},
      {BluetoothAuthorization::denied, PermissionVisualState::pending},
      {BluetoothAuthorization::allowedAlways, PermissionVisualState::granted},
  };
  for (const auto& [authorization, state] : cases) {
    SCOPED_TRACE(static_cast<int>(authorization));
    const auto bluetooth =
        row(permissionsSectionPresentation(authorization, true, true, 1), "bluetooth");
    EXPECT_EQ(bluetooth.state, state);
    EXPECT_EQ(bluetooth.actionTitleKey, "permission.bluetooth.open_settings");
    EXPECT_EQ(bluetooth.action, PermissionRowAction::openBluetoothSettings);
  }
}

TEST(SettingsAboutPagePresenter, RowsRequestWhatIsMissingAndOpenWhatIsGranted) {
  const auto section =
      permissionsSectionPresentation(BluetoothAuthorization::allowedAlways, true, false, 0);
  ASSERT_EQ(section.rows.size(), 3U);
  EXPECT_EQ(section.rows[0].identifier, "bluetooth");
  const PermissionRowPresentation inputMonitoring{
      .identifier = "input_monitoring",
      .symbol = "keyboard",
      .titleKey = "permission.input_monitoring.title",
      .detailKey = "permission.input_monitoring.description",
      .state = PermissionVisualState::granted,
      .actionTitleKey = "permission.action.open_settings",
      .action = PermissionRowAction::openInputMonitoringSettings,
  };
  const PermissionRowPresentation accessibility{
      .identifier = "accessibility",
      .symbol = "accessibility",
      .titleKey = "permission.accessibility.title",
      .detailKey = "permission.accessibility.description",
      .state = PermissionVisualState::pending,
      .actionTitleKey = "permission.action.request",
      .action = PermissionRowAction::requestAccessibility,
  };
  EXPECT_EQ(section.rows[1], inputMonitoring);
  EXPECT_EQ(section.rows[2], accessibility);

  const auto swapped =
      permissionsSectionPresentation(BluetoothAuthorization::allowedAlways, false, true, 0);
  EXPECT_EQ(swapped.rows[1].action, PermissionRowAction::requestInputMonitoring);
  EXPECT_EQ(swapped.rows[1].actionTitleKey, "permission.action.request");
  EXPECT_EQ(swapped.rows[2].action, PermissionRowAction::openAccessibilitySettings);
  EXPECT_EQ(swapped.rows[2].actionTitleKey, "permission.action.open_settings");
}

TEST(SettingsAboutPagePresenter, ARowWhosePaneTheDesktopLacksSaysWhatGrantsItInsteadOfOpeningIt) {
  struct Shown {
    std::string_view identifier;
    bool showsAction;
    std::optional<std::string_view> noteKey;
  };
  constexpr std::string_view kNoSettings = "permission.settings.unavailable";
  constexpr std::string_view kUdevRule = "permission.input_monitoring.udev_rule";
  const struct {
    SettingsPaneAvailability panes;
    bool granted;
    std::vector<Shown> rows;
  } cases[] = {
      {{},
       true,
       {{"bluetooth", true, {}}, {"input_monitoring", true, {}}, {"accessibility", true, {}}}},
      // Opening a missing pane would do nothing: the row says so, without the button.
      {{false, false, false},
       true,
       {{"bluetooth", false, kNoSettings},
        {"input_monitoring", false, kUdevRule},
        {"accessibility", false, kNoSettings}}},
      // A request still asks; the row says what grants the permission beside it.
      {{false, false, false},
       false,
       {{"bluetooth", false, kNoSettings},
        {"input_monitoring", true, kUdevRule},
        {"accessibility", true, kNoSettings}}},
      {{.bluetooth = true, .inputMonitoring = false, .accessibility = true},
       true,
       {{"bluetooth", true, {}},
        {"input_monitoring", false, kUdevRule},
        {"accessibility", true, {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.panes.bluetooth << c.panes.inputMonitoring
                                    << c.panes.accessibility << c.granted);
    const auto section = permissionsSectionPresentation(BluetoothAuthorization::allowedAlways,
                                                        c.granted, c.granted, 1, c.panes);
    for (const Shown& expected : c.rows) {
      SCOPED_TRACE(expected.identifier);
      const PermissionRowPresentation& shown = row(section, expected.identifier);
      EXPECT_EQ(shown.showsAction, expected.showsAction);
      EXPECT_EQ(shown.noteKey, expected.noteKey);
    }
  }
}

TEST(SettingsAboutPagePresenter, TheUpgradeHintNeedsCompletedOnboardingAndAMissingPermission) {
  struct Case {
    BluetoothAuthorization bluetooth;
    bool inputMonitoring;
    bool accessibility;
    long long completed;
    bool hint;
  };
  const Case cases[] = {
      {BluetoothAuthorization::allowedAlways, true, false, 0, false},
      {BluetoothAuthorization::allowedAlways, true, false, 1, true},
      {BluetoothAuthorization::allowedAlways, false, true, 1, true},
      {BluetoothAuthorization::allowedAlways, false, false, 2, true},
      // Both granted: hidden whatever Bluetooth says.
      {BluetoothAuthorization::denied, true, true, 1, false},
      {BluetoothAuthorization::notDetermined, true, true, 1, false},
      {BluetoothAuthorization::allowedAlways, true, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.bluetooth) << c.inputMonitoring
                                    << c.accessibility << c.completed);
    EXPECT_EQ(
        permissionsSectionPresentation(c.bluetooth, c.inputMonitoring, c.accessibility, c.completed)
            .showsUpgradeHint,
        c.hint);
  }
}

TEST(SettingsAboutPagePresenter, StatesHaveTheirDotsAndTexts) {
  EXPECT_EQ(permissionStateKey(PermissionVisualState::granted), "permission.status.enabled");
  EXPECT_EQ(permissionStateKey(PermissionVisualState::pending), "permission.status.pending");
  using lumaro::viewkit::ColorSpec;
  using lumaro::viewkit::SystemColor;
  EXPECT_EQ(permissionStateColor(PermissionVisualState::granted),
            ColorSpec::system(SystemColor::green));
  EXPECT_EQ(permissionStateColor(PermissionVisualState::pending),
            ColorSpec::system(SystemColor::orange));
}

class SettingsAboutPageTexts : public ::testing::Test {
 protected:
  test::TestTextTable texts{{{"about.version.current_with_build", "Version %@ (%@)"},
                             {"common.value.unknown", "Unknown"},
                             {"language.system", "Follow System"},
                             {"configuration.export.saved", "Saved"},
                             {"configuration.export.saved_to", "Saved to %@ (%@)"}}};
  lumaro::platform::Locale locale{"en"};
};

TEST_F(SettingsAboutPageTexts, TheVersionTakesTheBuildOnlyWhenThereIsOne) {
  EXPECT_EQ(currentVersionWithBuild("2.1.0", std::nullopt, texts, locale), "2.1.0");
  EXPECT_EQ(currentVersionWithBuild("2.1.0", "", texts, locale), "2.1.0");
  EXPECT_EQ(currentVersionWithBuild("2.1.0", "57", texts, locale), "Version 2.1.0 (57)");
  // Without a short version the window's version is the unknown text, formatted all the same.
  EXPECT_EQ(currentVersionWithBuild("Unknown", "57", texts, locale), "Version Unknown (57)");
}

TEST_F(SettingsAboutPageTexts, TheStatusTitleIsFormattedOnlyWithArguments) {
  ConfigurationStatus status{{"configuration.export.saved", {}}, NoticeTier::tip};
  EXPECT_EQ(configurationStatusTitle(status, texts, locale), "Saved");
  status.message = {"configuration.export.saved_to", {"a.lumaro", "100%"}};
  EXPECT_EQ(configurationStatusTitle(status, texts, locale), "Saved to a.lumaro (100%)");
  // A text with a per cent sign but no arguments is shown as it stands.
  const test::TestTextTable percent{{"configuration.export.saved", "100% saved"}};
  status.message = {"configuration.export.saved", {}};
  EXPECT_EQ(configurationStatusTitle(status, percent, locale), "100% saved");
}

TEST_F(SettingsAboutPageTexts, ConfigurationHelpFollowsTheMacroFeature) {
  EXPECT_EQ(configurationDescriptionKey(true), "about.configuration.backup_description");
  EXPECT_EQ(configurationDescriptionKey(false), "about.configuration.export_description");
}

TEST_F(SettingsAboutPageTexts, LoginItemSwitchAndMessage) {
  using Status = LoginItemRegistrationStatus;
  EXPECT_TRUE(launchAtLoginSwitchIsOn(Status::enabled));
  EXPECT_TRUE(launchAtLoginSwitchIsOn(Status::requiresApproval));
  EXPECT_FALSE(launchAtLoginSwitchIsOn(Status::notRegistered));
  // Approval comes first, whatever the failure flag says.
  EXPECT_EQ(loginItemMessage(Status::requiresApproval, true), LoginItemMessage::requiresApproval);
  EXPECT_EQ(loginItemMessage(Status::requiresApproval, false), LoginItemMessage::requiresApproval);
  EXPECT_EQ(loginItemMessage(Status::notRegistered, true), LoginItemMessage::updateFailed);
  EXPECT_EQ(loginItemMessage(Status::enabled, true), LoginItemMessage::updateFailed);
  EXPECT_EQ(loginItemMessage(Status::notRegistered, false), LoginItemMessage::none);
  EXPECT_EQ(loginItemMessage(Status::enabled, false), LoginItemMessage::none);
}

TEST_F(SettingsAboutPageTexts, LanguageSegmentsNameTheSystemByKeyAndTheOthersInTheirOwnWords) {
  EXPECT_EQ(languageSegments(texts),
            (std::vector<LanguageSegment>{
                {AppLanguage::system, "Follow System"},
                {AppLanguage::simplifiedChinese, nativeDisplayName(AppLanguage::simplifiedChinese)},
                {AppLanguage::english, "English"}}));
}

TEST(SettingsAboutPagePresenter, EveryKeyOfThePermissionRowsIsInBothStringTables) {
  const auto english = test::englishStringTable();
  const auto chinese = test::chineseStringTable();
  std::vector<std::string_view> keys = {permissionStateKey(PermissionVisualState::granted),
                                        permissionStateKey(PermissionVisualState::pending),
                                        configurationDescriptionKey(true),
                                        configurationDescriptionKey(false)};
  for (const bool granted : {false, true}) {
    for (const bool panes : {false, true}) {
      for (const auto& shown :
           permissionsSectionPresentation(BluetoothAuthorization::denied, granted, granted, 1,
                                          {panes, panes, panes})
               .rows) {
        keys.insert(keys.end(), {shown.titleKey, shown.detailKey, shown.actionTitleKey});
        if (shown.noteKey) {
          keys.push_back(*shown.noteKey);
        }
      }
    }
  }
  for (const auto key : keys) {
    EXPECT_TRUE(english.contains(std::string(key))) << "missing from en: " << key;
    EXPECT_TRUE(chinese.contains(std::string(key))) << "missing from zh-Hans: " << key;
  }
}

}  // namespace
}  // namespace kestrune
