// The about page's actions on a recording coordinator and the simulated host: the permission
// requests in order, the System Settings links (checked against Python's urllib.parse answers), the
// log folder, the copied diagnostic summary with its log line, the general options and the login
// item's settings.

#include <fstream>
#include <string>
#include <vector>

#include "Kestrune/app_links/UrlComponents.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/workspace/Workspace.h"
#include "tests/support/KnownAnswers.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using Calls = std::vector<std::string>;
using lumaro::platform::BluetoothAuthorization;

class SettingsAboutActionsTest : public SettingsViewTest {
 protected:
  SettingsAboutActions& actions() { return view->aboutActions(); }

  void useBundle(std::optional<std::string> shortVersion, std::optional<std::string> build) {
    lumaro::platform::PropertyListDictionary info;
    if (shortVersion) {
      info["CFBundleShortVersionString"] = lumaro::platform::PropertyList(*shortVersion);
    }
    if (build) {
      info["CFBundleVersion"] = lumaro::platform::PropertyList(*build);
    }
    bundle = lumaro::platform::BundleInformation(info);
  }

  void writeLogFile() {
    std::filesystem::create_directories(folder / "logs");
    std::ofstream(folder / "logs" / "lumarolog-session.ktlog") << "segment";
  }
};

// ---- Permissions ----

TEST_F(SettingsAboutActionsTest, InputMonitoringsRequestLiftsTheDeferralFirstThenAsks) {
  makeView();
  actions().perform(PermissionRowAction::requestInputMonitoring);
  EXPECT_EQ(calls, (Calls{"setAutomaticHIDPermissionRequestsDeferred(false)",
                          "requestInputMonitoringPermission"}));
  calls.clear();
  actions().perform(PermissionRowAction::requestAccessibility);
  EXPECT_EQ(calls, (Calls{"requestAccessibilityPermission"}));
  EXPECT_TRUE(workspace.openedURLs().empty()) << "the coordinator opens the panes of requests";
}

TEST_F(SettingsAboutActionsTest, OpeningActionsOpenTheirPanesThroughTheWorkspace) {
  makeView();
  actions().perform(PermissionRowAction::openBluetoothSettings);
  actions().perform(PermissionRowAction::openInputMonitoringSettings);
  actions().perform(PermissionRowAction::openAccessibilitySettings);
  EXPECT_EQ(
      workspace.openedURLs(),
      (Calls{"x-apple.systempreferences:com.apple.BluetoothSettings",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"}));
  EXPECT_TRUE(calls.empty());
}

TEST_F(SettingsAboutActionsTest, ThePanesAreThereWhileTheWorkspaceHasSomethingToOpenThemWith) {
  makeView();
  EXPECT_EQ(actions().settingsPaneAvailability(), (SettingsPaneAvailability{true, true, true}));
  workspace.removeURLHandler("x-apple.systempreferences");
  EXPECT_EQ(actions().settingsPaneAvailability(), (SettingsPaneAvailability{false, false, false}));
  // What the workspace refuses is not reported.
  actions().perform(PermissionRowAction::openBluetoothSettings);
  EXPECT_TRUE(workspace.openedURLs().empty());
  EXPECT_TRUE(calls.empty());
}

TEST_F(SettingsAboutActionsTest, ALinkThatIsNoUrlIsDropped) {
  makeView();
  for (const char* link : {"x-apple.systempreferences:com.apple.preference.security?a b", "",
                           "x-apple.systempreferences:%zz", "not a link"}) {
    actions().openSettingsURL(link);
  }
  EXPECT_TRUE(workspace.openedURLs().empty());
}

// The link's parts as Python's urllib.parse reads them, from the URL splitter's committed known
// answers (url_split_oracle.py keeps them, the System Settings panes among them); null when the
// link is not among them.
nlohmann::json pythonSplit(std::string_view link) {
  static const auto vectors =
      lumaro::test::readKnownAnswers("tests/Kestrune/app_links/url_split.vectors.json");
  for (const auto& split : vectors["splits"]) {
    if (split["url"] == link) {
      return split["parts"];
    }
  }
  return nullptr;
}

TEST_F(SettingsAboutActionsTest, TheLinksHaveTheirPartsForPythonsUrllibAndOurSplitterAlike) {
  struct Expected {
    std::string_view link;
    std::string path;
    std::optional<std::string> query;
  };
  const Expected expected[] = {
      {SettingsPaneLinks::kBluetooth, "com.apple.BluetoothSettings", std::nullopt},
      {SettingsPaneLinks::kInputMonitoring, "com.apple.preference.security", "Privacy_ListenEvent"},
      {SettingsPaneLinks::kAccessibility, "com.apple.preference.security", "Privacy_Accessibility"},
  };
  for (const Expected& link : expected) {
    SCOPED_TRACE(link.link);
    const nlohmann::json python = pythonSplit(link.link);
    ASSERT_FALSE(python.is_null()) << "the link is missing from the known answers";
    EXPECT_EQ(python["scheme"], "x-apple.systempreferences");
    EXPECT_EQ(python["path"], link.path);
    EXPECT_EQ(python["query"], link.query ? nlohmann::json(*link.query) : nlohmann::json(nullptr));
    EXPECT_EQ(python["host"], nullptr);
    EXPECT_EQ(python["fragment"], nullptr);

    const auto ours = UrlComponents::split(link.link);
    ASSERT_TRUE(ours.has_value());
    EXPECT_EQ(ours->scheme, "x-apple.systempreferences");
    EXPECT_EQ(ours->path, link.path);
    EXPECT_EQ(ours->query, link.query);
    EXPECT_EQ(ours->host, std::nullopt);
  }
}

// ---- Diagnostics ----

TEST_F(SettingsAboutActionsTest, CopyPutsExactlyTheSummaryOnThePasteboardAndLogsThePermissions) {
  useBundle("2.1.0", "57");
  permissionState = {BluetoothAuthorization::allowedAlways, true, false};
  writeLogFile();
  makeView();
  pasteboard.putPlainText("what was there");
  log.clear();
  actions().copySettingsDiagnosticSummary();
  EXPECT_EQ(pasteboard.plainText(),
            "k4t4t settings diagnostics\n"
            "app_version=2.1.0\n"
            "permission_bluetooth=true\n"
            "permission_input_monitoring=true\n"
            "permission_accessibility=false\n"
            "runtime_log_available=true");
  EXPECT_EQ(pasteboard.changeCount(), 3) << "one put before, then a clear and a put";
  EXPECT_EQ(log.lines(),
            (Calls{"SETTINGS DIAGNOSTICS copied permission_bluetooth=true "
                   "permission_input_monitoring=true permission_accessibility=false"}));
}

TEST_F(SettingsAboutActionsTest, CopyReadsThePermissionsAndTheLogFileAsTheyAreNow) {
  useBundle(std::nullopt, std::nullopt);
  makeView();
  actions().copySettingsDiagnosticSummary();
  EXPECT_EQ(pasteboard.plainText(),
            "k4t4t settings diagnostics\n"
            "app_version=Unknown\n"
            "permission_bluetooth=false\n"
            "permission_input_monitoring=false\n"
            "permission_accessibility=false\n"
            "runtime_log_available=false");

  // Denied and restricted Bluetooth are not allowed; a refresh brings the other two in.
  for (const auto bluetooth :
       {BluetoothAuthorization::denied, BluetoothAuthorization::restricted}) {
    permissionState = {bluetooth, true, true};
    view->refreshPermissionStates();
    EXPECT_FALSE(actions().diagnosticSnapshot().bluetoothAuthorized);
    EXPECT_TRUE(actions().diagnosticSnapshot().inputMonitoringGranted);
  }
  // The log file counts from when it is there.
  writeLogFile();
  EXPECT_TRUE(actions().diagnosticSnapshot().runtimeLogAvailable);
}

TEST_F(SettingsAboutActionsTest, ARefusedPasteboardStillLogsTheCopy) {
  makeView();
  pasteboard.refusePuts(true);
  log.clear();
  actions().copySettingsDiagnosticSummary();
  EXPECT_EQ(pasteboard.plainText(), std::nullopt) << "cleared, then the put was refused";
  EXPECT_EQ(log.linesStartingWith("SETTINGS DIAGNOSTICS copied").size(), 1U);
}

TEST_F(SettingsAboutActionsTest, ShowingTheLogsOpensTheLogFoldersFileAddress) {
  makeView();
  actions().showLogFolder();
  EXPECT_EQ(workspace.openedURLs(), (Calls{lumaro::platform::fileAddress(folder / "logs")}));
  EXPECT_TRUE(workspace.openedURLs().front().ends_with("/logs"));
}

TEST_F(SettingsAboutActionsTest, WithoutALogFolderThereIsNothingToShowAndNoLogToReport) {
  makeView();
  for (const std::filesystem::path& logURL :
       {std::filesystem::path(), std::filesystem::path("lumarolog-session.ktlog")}) {
    SCOPED_TRACE(logURL);
    SettingsAboutActions noLog({
        .coordinator = coordinator.window,
        .preferences = settings->preferences(),
        .onboarding = settings->onboarding(),
        .loginItemService = loginItemService,
        .localization = texts,
        .entryPoints = entryPoints,
        .permissions = view->permissions(),
        .workspace = workspace,
        .pasteboard = pasteboard,
        .bundle = bundle,
        .logURL = logURL,
    });
    noLog.showLogFolder();
    EXPECT_TRUE(workspace.openedURLs().empty());
    EXPECT_FALSE(noLog.diagnosticSnapshot().runtimeLogAvailable);
  }
}

// ---- General options ----

TEST_F(SettingsAboutActionsTest, TheBuildCountsOnlyWhenItIsAText) {
  makeView();
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"57", "57"}, {"", std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& [build, expected] : cases) {
    useBundle("2.1.0", build);
    EXPECT_EQ(actions().build(), expected);
  }
}

TEST_F(SettingsAboutActionsTest, TurningBothEntryPointsOffOnlyTellsTheWindowsOwner) {
  makeView();
  actions().setStatusBarIconVisible(false);
  actions().setDockIconVisible(false);
  EXPECT_EQ(entryPoints.calls,
            (Calls{"setStatusBarIconVisible(false)", "setDockIconVisible(false)"}));
  EXPECT_TRUE(settings->preferences().showStatusBarIcon.get()) << "the owner stores the value";
  EXPECT_TRUE(settings->preferences().showDockIcon.get());
}

TEST_F(SettingsAboutActionsTest, LaunchOptionsLanguageAndOnboardingActAtOnce) {
  makeView();
  actions().setLaunchAtLogin(true);
  EXPECT_EQ(loginItem.registerCount(), 1);
  EXPECT_EQ(loginItemService.status.get(), LoginItemRegistrationStatus::enabled);
  actions().setOpenMainWindowAtLaunch(false);
  EXPECT_FALSE(settings->preferences().openMainWindowAtLaunch.get());

  int languageChanges = 0;
  auto counting = settings->preferences().applicationLanguage.onWillChange(
      [&languageChanges](const AppLanguage&) { ++languageChanges; });
  actions().selectLanguage(texts.language());
  EXPECT_EQ(languageChanges, 0) << "the language already chosen changes nothing";
  actions().selectLanguage(AppLanguage::simplifiedChinese);
  EXPECT_EQ(texts.language(), AppLanguage::simplifiedChinese);
  EXPECT_EQ(languageChanges, 1);

  settings->onboarding().onboardingCompletedVersion = 1;
  actions().restartOnboarding();
  EXPECT_EQ(settings->onboarding().onboardingCompletedVersion.get(), 0);

  actions().openLoginItemsSettings();
  EXPECT_EQ(loginItem.openSettingsCount(), 1);
}

}  // namespace
}  // namespace kestrune::test
