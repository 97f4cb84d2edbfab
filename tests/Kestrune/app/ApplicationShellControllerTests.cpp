#include "Kestrune/app/ApplicationShellController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/NotificationCenter.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/ApplicationShortcuts.h"
#include "Kestrune/app/StatusMenuBatterySection.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings_window/SearchFocus.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/model/BridgeAppModelTestPeer.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

// The application's bundle as built: its version and its string tables.
lumaro::platform::BundleInformation shellBundle() {
  return lumaro::platform::BundleInformation(
      {{"CFBundleShortVersionString", lumaro::platform::PropertyList("2.1.0")},
       {"CFBundleVersion", lumaro::platform::PropertyList("210")}},
      lumaro::test::sourceRoot() / "Kestrune/resources");
}

using lumaro::platform::ApplicationActivationPolicy;
using Lines = std::vector<std::string>;

// The toolkit side as a record of what the controller asked of it.
class RecordingSurfaces final : public ShellSurfaces {
 public:
  ApplicationActivationPolicy activationPolicy() const override { return policy; }
  bool setActivationPolicy(ApplicationActivationPolicy target) override {
    if (refusesPolicy) {
      return false;
    }
    policy = target;
    return true;
  }
  void applyApplicationIcon(const AppIconIdentifier&, std::string_view source) override {
    iconSources.emplace_back(source);
  }
  void activateApplication() override { ++activations; }
  void createStatusItem() override { ++itemsCreated; }
  void removeStatusItem() override { ++itemsRemoved; }
  bool drawStatusItem(StatusItemPresentation presentation, const std::string& text) override {
    drawn.push_back(presentation);
    description = text;
    return hasImages;
  }
  void setStatusItemAlpha(double value) override { alpha = value; }
  void setStatusMenu(const std::vector<MenuEntry>& entries, std::uint64_t id) override {
    statusMenu = entries;
    statusMenuID = id;
    ++statusMenuSets;
  }
  void setApplicationMenu(const std::vector<MenuDescription>& menus) override {
    applicationMenus = menus;
  }
  void setGoMenu(const std::vector<MenuEntry>& entries) override { goMenu = entries; }
  void setFindEnabled(bool enabled) override { findEnabled = enabled; }
  void setShortcutMonitorInstalled(bool installed) override { monitorInstalled = installed; }
  bool showSettingsWindow(const SettingsWindowContents& contents) override {
    if (!windowMade) {
      windowMade = true;
      initialSection = contents.initialSection;
    }
    ++windowShows;
    return true;
  }
  bool isSettingsWindowKey() const override { return windowKey; }
  bool isTranscriptEditorHandlingKeyboardKey() const override { return keyboardKeyInEditor; }
  void releaseWindowContents() override {}
  void setSettingsWindowTitle(const std::string& title) override { windowTitle = title; }
  void closeKeyWindow() override { ++closes; }
  void minimizeKeyWindow() override {}
  void hideApplicationWindows() override { ++hides; }
  void showHiddenApplicationWindows() override { ++unhides; }
  void performEditAction(MenuAction) override {}
  void beginSettingsWindowSheet(const lumaro::platform::AlertContent& alert) override {
    sheets.push_back(alert);
  }
  void runAlert(const lumaro::platform::AlertContent& alert) override { alerts.push_back(alert); }
  void openURL(const std::string& url) override { openedURLs.push_back(url); }
  void openFolder(const std::filesystem::path& folder) override { openedFolders.push_back(folder); }

  ApplicationActivationPolicy policy = ApplicationActivationPolicy::accessory;
  bool refusesPolicy = false;
  bool hasImages = true;
  bool windowMade = false;
  bool windowKey = false;
  bool keyboardKeyInEditor = false;
  bool findEnabled = false;
  bool monitorInstalled = false;
  int windowShows = 0;
  int activations = 0;
  int itemsCreated = 0;
  int itemsRemoved = 0;
  int statusMenuSets = 0;
  int closes = 0;
  int hides = 0;
  int unhides = 0;
  double alpha = 1.0;
  std::optional<SettingsSection> initialSection;
  std::string windowTitle;
  std::string description;
  Lines iconSources;
  std::vector<StatusItemPresentation> drawn;
  std::vector<MenuEntry> statusMenu;
  std::uint64_t statusMenuID = 0;
  std::vector<MenuDescription> applicationMenus;
  std::vector<MenuEntry> goMenu;
  std::vector<lumaro::platform::AlertContent> sheets;
  std::vector<lumaro::platform::AlertContent> alerts;
  Lines openedURLs;
  std::vector<std::filesystem::path> openedFolders;
};

class ApplicationShellControllerTest : public testing::Test {
 protected:
  ApplicationShellControllerTest() {
    testbed_.makeModel();
    controller_.attach(testbed_.application(), testbed_.model(), importRequests_,
                       [this](std::string_view reason) { terminations_.emplace_back(reason); });
  }

  AppSettings& settings() { return testbed_.settings(); }
  const BridgeAppModelPublished& published() { return testbed_.model().published(); }
  // The voice road opens and closes its session as a voice source does.
  void setVoiceStreaming(bool streaming) {
    BridgeAppModelTestPeer peer = testbed_.peer();
    if (streaming) {
      peer.beginVoiceSessionIfNeeded(std::nullopt);
    } else {
      peer.endVoiceSessionIfNeeded(false);
    }
  }
  Lines logged(std::string_view prefix) const { return log_.linesStartingWith(prefix); }
  // The log line with its timing field taken out, which virtual time keeps at 0 anyway.
  static ShortcutKeyPress ctrl(std::string characters, bool shift = false) {
    return {.shift = shift, .command = true, .charactersIgnoringModifiers = std::move(characters)};
  }
  const MenuEntry* statusEntry(MenuEntryRole role) const {
    const auto& menu = surfaces_.statusMenu;
    const auto found = std::find_if(menu.begin(), menu.end(),
                                    [role](const MenuEntry& entry) { return entry.role == role; });
    return found == menu.end() ? nullptr : &*found;
  }

  test::BridgeAppModelTestbed testbed_{{}, shellBundle()};
  RecordingSurfaces surfaces_;
  ButtonProfileImportRequestStore importRequests_;
  ApplicationShellController controller_{surfaces_};
  Lines terminations_;
  lumaro::ScopedLogCapture log_;
};

// ---- Dock policy and the settings window ----

TEST_F(ApplicationShellControllerTest, theWindowBringsTheDockIconOnlyWhileItIsOpen) {
  settings().preferences().showDockIcon = false;
  controller_.showSettingsWindow();
  EXPECT_EQ(surfaces_.policy, ApplicationActivationPolicy::regular);
  controller_.settingsWindowWillClose();
  EXPECT_EQ(surfaces_.policy, ApplicationActivationPolicy::accessory);
  EXPECT_EQ(logged("UI DOCK_POLICY"),
            (Lines{"UI DOCK_POLICY phase=requested operation_id=1 source=window_open "
                   "show_dock=false window_open=true target_policy=regular",
                   "UI DOCK_POLICY phase=completed result=applied reason=policy_active "
                   "elapsed_ms=0 dock_visible=unknown operation_id=1 source=window_open "
                   "show_dock=false window_open=true target_policy=regular",
                   "UI DOCK_POLICY phase=requested operation_id=2 source=window_close "
                   "show_dock=false window_open=false target_policy=accessory",
                   "UI DOCK_POLICY phase=completed result=applied reason=policy_active "
                   "elapsed_ms=0 dock_visible=unknown operation_id=2 source=window_close "
                   "show_dock=false window_open=false target_policy=accessory"}));
  EXPECT_EQ(surfaces_.iconSources, (Lines{"activation_policy", "activation_policy"}));

  settings().preferences().showDockIcon = true;
  controller_.showSettingsWindow();
  controller_.settingsWindowWillClose();
  EXPECT_EQ(surfaces_.policy, ApplicationActivationPolicy::regular);
}

TEST_F(ApplicationShellControllerTest, aPolicyInForceIsNotAppliedAgainAndARefusalIsReported) {
  surfaces_.policy = ApplicationActivationPolicy::regular;
  controller_.updateDockActivationPolicy("launch");
  EXPECT_TRUE(surfaces_.iconSources.empty());
  EXPECT_TRUE(
      logged("UI DOCK_POLICY phase=completed")
          .back()
          .starts_with(
              "UI DOCK_POLICY phase=completed result=applied reason=policy_active elapsed_ms=0 "
              "dock_visible=unknown operation_id=1 source=launch"));

  settings().preferences().showDockIcon = false;
  surfaces_.refusesPolicy = true;
  controller_.updateDockActivationPolicy("dock_toggle");
  EXPECT_TRUE(
      logged("UI DOCK_POLICY phase=completed")
          .back()
          .starts_with("UI DOCK_POLICY phase=completed result=failed reason=appkit_rejected"));
  EXPECT_TRUE(surfaces_.iconSources.empty());
}

TEST_F(ApplicationShellControllerTest, dockAndEntryPointLinesShareOneCounter) {
  controller_.updateDockActivationPolicy("launch");
  controller_.applyStatusBarIconVisibility(true, "launch");
  controller_.setDockIconVisible(false);
  const Lines entry = logged("UI ENTRY_POINT");
  ASSERT_EQ(entry.size(), 2u);
  EXPECT_TRUE(entry[0].starts_with("UI ENTRY_POINT operation_id=2 phase=requested"));
  EXPECT_TRUE(
      logged("UI DOCK_POLICY phase=requested").back().find("operation_id=3 source=dock_toggle") !=
      std::string::npos);
  EXPECT_FALSE(settings().preferences().showDockIcon.get());
}

TEST_F(ApplicationShellControllerTest, aSecondShowKeepsTheSectionTheWindowShows) {
  controller_.showSettingsWindow(SettingsSection::transcripts());
  controller_.showSettingsWindow(SettingsSection::about());
  EXPECT_EQ(surfaces_.initialSection, SettingsSection::transcripts());
  EXPECT_EQ(surfaces_.windowShows, 2);
  EXPECT_FALSE(controller_.settingsNavigation().requestedSection->has_value());
}

TEST_F(ApplicationShellControllerTest, closingOrHidingEndsTheBindingEditor) {
  auto& hooks = testbed_.application().macroFeature();
  for (const bool portable : {false, true}) {
    SCOPED_TRACE(portable);
    controller_.showSettingsWindow();
    hooks.isPortableEditorActive = portable;
    hooks.isBindingEditorActive = true;
    hooks.isEditorActive = !portable;
    controller_.settingsWindowWillClose();
    EXPECT_EQ(hooks.isEditorActive.get(), portable);
    EXPECT_FALSE(hooks.isBindingEditorActive);

    hooks.isBindingEditorActive = true;
    hooks.isEditorActive = !portable;
    controller_.performMenuAction(MenuAction::hide, "");
    EXPECT_EQ(hooks.isEditorActive.get(), portable);
    EXPECT_FALSE(hooks.isBindingEditorActive);
  }
  EXPECT_EQ(surfaces_.hides, 2);
  controller_.performMenuAction(MenuAction::showAll, "");
  controller_.performMenuAction(MenuAction::showAll, "");
  EXPECT_EQ(surfaces_.unhides, 1);
}

// ---- Shortcuts, section requests and the find command ----

TEST_F(ApplicationShellControllerTest, sectionShortcutsReachOnlyOfferedSections) {
  auto& navigation = controller_.settingsNavigation();
  // While onboarding shows, no section is offered: the shortcut is consumed and ignored.
  EXPECT_TRUE(controller_.handleKeyPress(ctrl("4")));
  EXPECT_FALSE(navigation.requestedSection->has_value());

  navigation.visibleSections = settingsVisibleSections();
  EXPECT_TRUE(controller_.handleKeyPress(ctrl("4")));
  EXPECT_EQ(navigation.requestedSection.get(), SettingsSection::transcripts());
  navigation.requestedSection = std::nullopt;
  EXPECT_TRUE(controller_.handleKeyPress(ctrl("8")));
  EXPECT_FALSE(controller_.handleKeyPress(ctrl("4", true)));
  EXPECT_FALSE(navigation.requestedSection->has_value());

  controller_.requestSettingsSection("permissions");
  EXPECT_FALSE(navigation.requestedSection->has_value());
  controller_.performMenuAction(MenuAction::selectSettingsSection, "about");
  EXPECT_EQ(navigation.requestedSection.get(), SettingsSection::about());
}

TEST_F(ApplicationShellControllerTest, quitCloseAndOtherKeys) {
  EXPECT_TRUE(controller_.handleKeyPress(ctrl("W")));
  EXPECT_EQ(surfaces_.closes, 1);
  EXPECT_FALSE(controller_.handleKeyPress(ctrl("z")));
  EXPECT_FALSE(controller_.handleKeyPress(ctrl("")));
  EXPECT_TRUE(controller_.handleKeyPress(ctrl("q")));
  EXPECT_EQ(terminations_, (Lines{"quit"}));
}

TEST_F(ApplicationShellControllerTest, theFindCommandAsksOnlyAKeyWindowWithASearchField) {
  auto& center = testbed_.application().notificationCenter();
  int requests = 0;
  auto observer = center.addObserver(std::string(SearchFocusRequest::focusNotification),
                                     [&](const lumaro::Notification& notification) {
                                       EXPECT_FALSE(notification.userInfo.has_value());
                                       ++requests;
                                     });
  controller_.configureApplicationMenu();
  EXPECT_FALSE(surfaces_.findEnabled);

  // Not key: consumed, nothing asked.
  controller_.showSettingsWindow();
  SearchFieldRegistration::post(center, "transcripts", true);
  EXPECT_TRUE(surfaces_.findEnabled);
  EXPECT_TRUE(controller_.handleKeyPress(ctrl("f")));
  EXPECT_EQ(requests, 0);

  // Key, but no page has a search field.
  surfaces_.windowKey = true;
  SearchFieldRegistration::post(center, "transcripts", false);
  EXPECT_FALSE(surfaces_.findEnabled);
  controller_.focusVisibleSearchField();
  EXPECT_EQ(requests, 0);

  SearchFieldRegistration::post(center, "mapping", true);
  controller_.performMenuAction(MenuAction::focusSearchField, "");
  EXPECT_EQ(requests, 1);
}

TEST_F(ApplicationShellControllerTest, aLanguageChangeRetitlesTheWindowAndRebuildsTheMenus) {
  controller_.configureApplicationMenu();
  controller_.applyStatusBarIconVisibility(true, "launch");
  controller_.showSettingsWindow();
  EXPECT_EQ(surfaces_.windowTitle, "Lumaro");
  const auto englishMenus = surfaces_.applicationMenus;
  const auto sets = surfaces_.statusMenuSets;

  testbed_.application().localization().select(AppLanguage::simplifiedChinese);
  controller_.localizationDidChange();
  EXPECT_NE(surfaces_.applicationMenus, englishMenus);
  EXPECT_EQ(surfaces_.applicationMenus[1].title, "文件");
  EXPECT_GT(surfaces_.statusMenuSets, sets);
  EXPECT_EQ(surfaces_.statusMenu.front().title, "打开设置…");

  controller_.performMenuAction(MenuAction::selectLanguage, "klingon");
  EXPECT_EQ(testbed_.application().localization().language(), AppLanguage::simplifiedChinese);
  controller_.performMenuAction(MenuAction::selectLanguage, "en");
  EXPECT_EQ(testbed_.application().localization().language(), AppLanguage::english);
}

TEST_F(ApplicationShellControllerTest, aboutShowsTheVersionAndTheLogOpensItsFolder) {
  controller_.performMenuAction(MenuAction::showAbout, "");
  ASSERT_EQ(surfaces_.alerts.size(), 1u);
  EXPECT_EQ(surfaces_.alerts[0].messageText, "Lumaro");
  EXPECT_EQ(surfaces_.alerts[0].buttons, (Lines{"OK"}));
  controller_.performMenuAction(MenuAction::showLog, "");
  ASSERT_EQ(surfaces_.openedFolders.size(), 1u);
  EXPECT_EQ(surfaces_.openedFolders[0], testbed_.application().logger().logURL().parent_path());
}

// ---- The status item ----

TEST_F(ApplicationShellControllerTest, visibilityChangesAreLoggedWithTheirChange) {
  controller_.applyStatusBarIconVisibility(true, "launch");
  controller_.applyStatusBarIconVisibility(true, "status_bar_toggle");
  controller_.applyStatusBarIconVisibility(false, "status_bar_toggle");
  controller_.applyStatusBarIconVisibility(false, "configuration_import");
  EXPECT_EQ(surfaces_.itemsCreated, 1);
  EXPECT_EQ(surfaces_.itemsRemoved, 1);
  const Lines completed = logged("UI ENTRY_POINT operation_id=");
  ASSERT_EQ(completed.size(), 8u);
  EXPECT_EQ(completed[0],
            "UI ENTRY_POINT operation_id=1 phase=requested source=launch show_dock=true "
            "show_status_bar=true");
  EXPECT_EQ(completed[1],
            "UI ENTRY_POINT operation_id=1 phase=completed result=passed source=launch "
            "show_dock=true show_status_bar=true change=created");
  EXPECT_TRUE(completed[3].ends_with("change=none"));
  EXPECT_TRUE(completed[5].ends_with("change=removed"));
  EXPECT_TRUE(completed[7].ends_with("change=none"));
}

TEST_F(ApplicationShellControllerTest, eachPresentationChangeIsLoggedOnceAndAgainAfterRecreation) {
  controller_.applyStatusBarIconVisibility(true, "launch");
  controller_.refreshStatusItemPresentation(StatusItemPresentation::disconnected);
  controller_.refreshStatusItemPresentation(StatusItemPresentation::connected);
  surfaces_.hasImages = false;
  controller_.refreshStatusItemPresentation(StatusItemPresentation::connected);
  controller_.applyStatusBarIconVisibility(false, "status_bar_toggle");
  controller_.refreshStatusItemPresentation(StatusItemPresentation::streaming);
  controller_.applyStatusBarIconVisibility(true, "status_bar_toggle");
  EXPECT_EQ(logged("UI STATUS_ITEM"),
            (Lines{"UI STATUS_ITEM operation_id=1 phase=completed result=applied from=none "
                   "to=disconnected rendering=image",
                   "UI STATUS_ITEM operation_id=2 phase=completed result=applied "
                   "from=disconnected to=connected rendering=image",
                   "UI STATUS_ITEM operation_id=3 phase=completed result=applied from=none "
                   "to=disconnected rendering=text"}));
  EXPECT_EQ(surfaces_.description, "Lumaro: no remote connected");
}

TEST_F(ApplicationShellControllerTest, theWarningBlinksUntilCriticalOnTheVirtualClock) {
  controller_.applyStatusBarIconVisibility(true, "launch");
  controller_.refreshStatusItemPresentation(StatusItemPresentation::streamingWarning);
  auto& queue = testbed_.mainQueue();
  EXPECT_EQ(surfaces_.alpha, 1.0);
  queue.advance(std::chrono::milliseconds(549));
  EXPECT_EQ(surfaces_.alpha, 1.0);
  queue.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(surfaces_.alpha, 0.35);
  queue.advance(std::chrono::milliseconds(550));
  EXPECT_EQ(surfaces_.alpha, 1.0);
  queue.advance(std::chrono::milliseconds(550));
  EXPECT_EQ(surfaces_.alpha, 0.35);
  // The same warning again keeps the running blink.
  controller_.refreshStatusItemPresentation(StatusItemPresentation::streamingWarning);
  EXPECT_EQ(surfaces_.alpha, 0.35);

  controller_.refreshStatusItemPresentation(StatusItemPresentation::streamingCritical);
  EXPECT_EQ(surfaces_.alpha, 1.0);
  queue.advance(std::chrono::seconds(5));
  EXPECT_EQ(surfaces_.alpha, 1.0);
}

TEST_F(ApplicationShellControllerTest, theMenuOperationsAreLoggedFromOpenToClose) {
  controller_.applyStatusBarIconVisibility(true, "launch");
  const auto menu = surfaces_.statusMenuID;
  controller_.statusMenuWillOpen(menu, StatusMenuOpenSource::leftClick);
  controller_.statusMenuWillOpen(menu, StatusMenuOpenSource::rightClick);
  controller_.statusMenuDidClose(menu + 100);
  controller_.statusMenuDidClose(menu);
  controller_.statusMenuWillOpen(menu, StatusMenuOpenSource::keyboard);
  controller_.applyStatusBarIconVisibility(false, "status_bar_toggle");
  EXPECT_EQ(logged("UI STATUS_MENU"),
            (Lines{
                "UI STATUS_MENU operation_id=1 phase=requested source=left_click",
                "UI STATUS_MENU operation_id=1 phase=started result=opening",
                "UI STATUS_MENU operation_id=1 phase=completed result=cancelled "
                "reason=menu_replaced elapsed_ms=0 battery_rows=0",
                "UI STATUS_MENU operation_id=2 phase=requested source=right_click",
                "UI STATUS_MENU operation_id=2 phase=started result=opening",
                "UI STATUS_MENU operation_id=2 phase=completed result=closed "
                "reason=menu_did_close elapsed_ms=0 battery_rows=0",
                "UI STATUS_MENU operation_id=3 phase=requested source=keyboard",
                "UI STATUS_MENU operation_id=3 phase=started result=opening",
                "UI STATUS_MENU operation_id=3 phase=completed result=cancelled "
                "reason=status_item_hidden elapsed_ms=0 battery_rows=0",
            }));
}

TEST_F(ApplicationShellControllerTest, theStatusLinesFollowTheCoordinator) {
  controller_.applyStatusBarIconVisibility(true, "launch");
  const auto& texts = testbed_.application().localization();
  ASSERT_EQ(published().audioStatus.get(), (LocalizedMessage{"audio.output.none_selected", {}}));
  setVoiceStreaming(true);
  controller_.refreshMenuStatus();
  EXPECT_EQ(statusEntry(MenuEntryRole::audioLine)->title,
            texts.text("connection.status.voice_active"));
  setVoiceStreaming(false);
  controller_.refreshMenuStatus();
  EXPECT_EQ(statusEntry(MenuEntryRole::audioLine)->title, texts.text("audio.output.none_selected"));
  EXPECT_FALSE(statusEntry(MenuEntryRole::connectionLine)->enabled);

  // Without a Mac input device the switch is hidden; while stopping it is disabled and inert.
  const MenuEntry* microphone = statusEntry(MenuEntryRole::macMicrophone);
  EXPECT_TRUE(microphone->hidden);
  testbed_.roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::stopping(),
                                                          true);
  controller_.refreshMenuStatus();
  microphone = statusEntry(MenuEntryRole::macMicrophone);
  EXPECT_TRUE(microphone->checked);
  EXPECT_TRUE(microphone->emphasized);
  EXPECT_FALSE(microphone->enabled);
  controller_.performMenuAction(MenuAction::toggleMacMicrophone, "");
  EXPECT_TRUE(published().macMicrophoneEnabled.get());
}

TEST_F(ApplicationShellControllerTest, batteryRowsAreInsertedBeforeTheAudioLineAsTheMenuOpens) {
  RemoteDeviceProfile remote;
  remote.id = *lumaro::Uuid::parse("6F1F5A3E-2B1C-4D5E-8F90-A1B2C3D4E5F6");
  remote.model = XiaomiRemoteModel::rc003;
  settings().profiles().remoteDeviceProfiles = std::vector{remote};
  testbed_.roles().bluetoothRemotes.showScreenshotConnectedProfiles(std::set{remote.id});
  testbed_.roles().bluetoothRemotes.showScreenshotTelemetry(
      {}, std::map<lumaro::Uuid, int>{{remote.id, 80}}, std::nullopt);
  controller_.applyStatusBarIconVisibility(true, "launch");
  const auto menu = surfaces_.statusMenuID;
  controller_.statusMenuWillOpen(menu, StatusMenuOpenSource::leftClick);
  const auto& entries = surfaces_.statusMenu;
  const auto audio = std::find_if(entries.begin(), entries.end(), [](const MenuEntry& entry) {
    return entry.role == MenuEntryRole::audioLine;
  });
  ASSERT_NE(audio, entries.begin());
  EXPECT_EQ(std::prev(audio)->title, "Remote battery: 80%");
  EXPECT_FALSE(std::prev(audio)->enabled);

  const int sets = surfaces_.statusMenuSets;
  controller_.statusMenuDidClose(menu);
  controller_.statusMenuWillOpen(menu, StatusMenuOpenSource::leftClick);
  controller_.statusMenuDidClose(menu);
  EXPECT_TRUE(logged("UI STATUS_MENU").back().ends_with("battery_rows=1"));
  // Unchanged rows leave the menu as it is (the status lines refresh it once an opening).
  EXPECT_EQ(surfaces_.statusMenuSets, sets + 1);
}

// ---- The onboarding window ----

TEST_F(ApplicationShellControllerTest,
       theOnboardingCountsTextAsTypedOnlyWhileTheEditorHandlesAKey) {
  settings().onboarding().setOnboardingStep(OnboardingStep::voiceTest);
  const std::unique_ptr<OnboardingController> onboarding = controller_.makeOnboardingController();
  onboarding->setTranscript("inserted by the voice tool");
  EXPECT_FALSE(onboarding->state().manualTranscriptInputObserved);
  surfaces_.keyboardKeyInEditor = true;
  onboarding->setTranscript("inserted by the voice tool, then typed");
  EXPECT_TRUE(onboarding->state().manualTranscriptInputObserved);
}

// ---- The startup permission notice ----

TEST_F(ApplicationShellControllerTest, onboardingIncompleteShowsNothingAndEndsTheDeferral) {
  testbed_.model().setAutomaticHIDPermissionRequestsDeferred(true);
  settings().preferences().customMappingEnabled = true;
  controller_.runStartupPermissionCheck({});
  EXPECT_TRUE(surfaces_.sheets.empty());
  EXPECT_FALSE(testbed_.model().automaticHIDPermissionRequestsDeferred());
}

TEST_F(ApplicationShellControllerTest, theNoticeShowsOncePerRunOnTheAboutSection) {
  settings().onboarding().onboardingCompletedVersion = 1;
  settings().preferences().customMappingEnabled = true;
  testbed_.model().setAutomaticHIDPermissionRequestsDeferred(true);
  controller_.settingsNavigation().visibleSections = settingsVisibleSections();
  const PermissionStatusProbe::Snapshot missingTwo{
      .bluetooth = lumaro::platform::BluetoothAuthorization::allowedAlways};
  controller_.runStartupPermissionCheck(missingTwo);
  ASSERT_EQ(surfaces_.sheets.size(), 1u);
  EXPECT_EQ(surfaces_.initialSection, SettingsSection::about());
  EXPECT_EQ(controller_.settingsNavigation().requestedSection.get(), SettingsSection::about());
  EXPECT_EQ(logged("APP STARTUP_PERMISSION_NOTICE"),
            (Lines{"APP STARTUP_PERMISSION_NOTICE phase=presented missing_count=2"}));
  EXPECT_TRUE(testbed_.model().automaticHIDPermissionRequestsDeferred());

  controller_.runStartupPermissionCheck(missingTwo);
  EXPECT_EQ(surfaces_.sheets.size(), 1u);

  // "Later" keeps the prompts waiting.
  controller_.settingsWindowSheetEnded(1);
  EXPECT_TRUE(testbed_.model().automaticHIDPermissionRequestsDeferred());
  EXPECT_EQ(testbed_.hidManagers().listenAccessRequestCount(), 0);

  // "Authorize" asks for the first issue, Input Monitoring, alone.
  controller_.settingsWindowSheetEnded(0);
  EXPECT_FALSE(testbed_.model().automaticHIDPermissionRequestsDeferred());
  EXPECT_EQ(testbed_.hidManagers().listenAccessRequestCount(), 1);
  EXPECT_EQ(testbed_.accessibility().trustPromptCount(), 0);
  const auto opened = testbed_.workspace().openedURLs();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find("Privacy_ListenEvent"), std::string::npos) << opened[0];
}

TEST_F(ApplicationShellControllerTest, authorizingEndsTheDeferralAndTheThirdButtonOpensTheGuide) {
  settings().onboarding().onboardingCompletedVersion = 1;
  settings().preferences().chromecastEnabled = true;
  settings().preferences().customMappingEnabled = true;
  settings().preferences().chromecastHCIButtonsEnabled = true;
  testbed_.model().setAutomaticHIDPermissionRequestsDeferred(true);
  PermissionStatusProbe::Snapshot snapshot;
  snapshot.inputMonitoring = true;
  snapshot.bluetooth = lumaro::platform::BluetoothAuthorization::allowedAlways;
  controller_.runStartupPermissionCheck(snapshot);
  ASSERT_EQ(surfaces_.sheets.size(), 1u);
  EXPECT_EQ(surfaces_.sheets[0].buttons.size(), 3u);
  controller_.settingsWindowSheetEnded(2);
  EXPECT_TRUE(testbed_.model().automaticHIDPermissionRequestsDeferred());
  EXPECT_EQ(surfaces_.openedURLs, (Lines{std::string(StartupPermissionNoticePlan::setupGuideURL)}));
  controller_.settingsWindowSheetEnded(0);
  EXPECT_FALSE(testbed_.model().automaticHIDPermissionRequestsDeferred());
  EXPECT_EQ(surfaces_.openedURLs.size(), 1u);
}

}  // namespace
}  // namespace kestrune
