// The custom application target picker over a window on a real settings store, a scripted open
// panel and a simulated workspace: choosing a profile card, adding an application (found again
// by its identifier, or named by its display name, its name or its file name), the cancelled
// panel and the entry without an identifier, the configure link, the cards and status line, and
// the scroll region's status.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/settings_window/SettingsApplicationTargetPicker.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/views/ApplicationTargetPickerPresenter.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using T = ButtonTrigger;
using lumaro::platform::ApplicationBundleInformation;

CustomApplicationProfile profile(int number, std::string name, std::string identifier) {
  CustomApplicationProfile made;
  made.id = profileUuid(40 + number);
  made.displayName = std::move(name);
  made.bundleIdentifier = std::move(identifier);
  made.applicationPath = "/opt/" + made.bundleIdentifier + ".desktop";
  return made;
}

class ApplicationTargetPickerTest : public SettingsViewTest {
 protected:
  ApplicationTargetPickerTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    makeView();
    // The button opens a custom application, with a shortcut and a macro left over.
    ConfiguredButtonAction opening = configured(A::openCustomApplication);
    opening.shortcut = CustomKeyboardShortcut{12, 0, "Q"};
    opening.macroID = "macro-1";
    settings->profiles().setBaseBinding(opening, B::ok, T::doubleClick, profileUuid(1));
  }

  ConfiguredButtonAction bound() {
    return view->mappingEditor().mappingConfiguration(target.button, target.trigger);
  }
  ApplicationTargetPickerLayout shown() {
    return applicationTargetPickerLayout(settings->profiles().customApplicationProfiles.get(),
                                         bound(), texts);
  }
  std::optional<lumaro::Uuid> pickFile(const std::filesystem::path& file) {
    alerts.answerNextOpenPanel(file);
    return picker().pickCustomApplicationProfile();
  }

  ShortcutEditingTarget target{B::ok, T::doubleClick};
  SettingsApplicationTargetPicker& picker() { return view->applicationTargetPicker(); }
};

TEST_F(ApplicationTargetPickerTest, ACardNamesItsProfileAndKeepsTheRestOfTheBinding) {
  settings->profiles().customApplicationProfiles = {profile(1, "Editor", "org.example.Editor"),
                                                    profile(2, "Mail", "org.example.Mail")};
  picker().chooseApplicationProfile(target, profileUuid(42));
  const ConfiguredButtonAction after = bound();
  EXPECT_EQ(after.action, A::openCustomApplication);
  EXPECT_EQ(after.applicationProfileID, profileUuid(42));
  EXPECT_EQ(after.shortcut, (CustomKeyboardShortcut{12, 0, "Q"}));
  EXPECT_EQ(after.macroID, "macro-1");

  const auto layout = shown();
  ASSERT_EQ(layout.cards.size(), 2u);
  EXPECT_EQ(layout.cards[0], (ApplicationTargetCard{profileUuid(41), "Editor", false}));
  EXPECT_EQ(layout.cards[1], (ApplicationTargetCard{profileUuid(42), "Mail", true}));
  EXPECT_EQ(layout.configuredProfileID, profileUuid(42));

  // The profile removed: not configured, and no card selected.
  settings->profiles().removeCustomApplicationProfile(profileUuid(42));
  const auto removed = shown();
  EXPECT_EQ(removed.configuredProfileID, std::nullopt);
  EXPECT_EQ(removed.status, texts.text("custom_application.not_configured"));
  ASSERT_EQ(removed.cards.size(), 1u);
  EXPECT_FALSE(removed.cards[0].selected);
}

TEST_F(ApplicationTargetPickerTest, AnEmptyListShowsOnlyTheAddButtonAndNotConfigured) {
  const auto layout = shown();
  EXPECT_TRUE(layout.cards.empty());
  EXPECT_EQ(layout.status, texts.text("custom_application.not_configured"));
}

TEST_F(ApplicationTargetPickerTest, AnApplicationWithAProfileMovesTheFirstOneThere) {
  auto first = profile(1, "My Editor", "org.example.Editor");
  first.focusStrategy = CustomApplicationFocusStrategy::keyboardShortcut;
  settings->profiles().customApplicationProfiles = {
      profile(0, "Mail", "org.example.Mail"), first,
      profile(2, "Second Editor", "org.example.Editor")};
  const std::filesystem::path moved =
      "/home/me/.local/share/applications/org.example.Editor.desktop";
  workspace.placeApplicationBundle(
      moved,
      ApplicationBundleInformation{
          .identifier = "org.example.Editor", .displayName = "Editor Deluxe", .name = "Editor"});
  alerts.answerNextOpenPanel(moved);
  picker().addApplication(target);

  const auto& profiles = settings->profiles().customApplicationProfiles.get();
  ASSERT_EQ(profiles.size(), 3u) << "no second profile";
  EXPECT_EQ(profiles[1].applicationPath, moved.string());
  EXPECT_EQ(profiles[1].displayName, "My Editor") << "its name stays";
  EXPECT_EQ(profiles[1].focusStrategy, CustomApplicationFocusStrategy::keyboardShortcut);
  EXPECT_EQ(profiles[2].applicationPath, "/opt/org.example.Editor.desktop");
  EXPECT_EQ(bound().applicationProfileID, profileUuid(41));
  EXPECT_EQ(bound().action, A::openCustomApplication);

  // The panel asked for one application file.
  ASSERT_EQ(alerts.openPanels().size(), 1u);
  const auto& panel = alerts.openPanels().front();
  EXPECT_EQ(panel.title, texts.text("custom_application.picker.title"));
  EXPECT_EQ(panel.prompt, texts.text("common.action.choose"));
  EXPECT_TRUE(panel.filesOnly);
  EXPECT_TRUE(panel.oneSelection);
  EXPECT_FALSE(panel.allowedTypes.empty());
}

// The panel starts in the first application folder the user has, not in the working folder.
TEST_F(ApplicationTargetPickerTest, ThePanelStartsInTheFirstApplicationFolderThatExists) {
  const std::filesystem::path missing = folder / "data/applications";
  const std::filesystem::path local = folder / "local/share/applications";
  const std::filesystem::path system = folder / "share/applications";
  std::filesystem::create_directories(local);
  std::filesystem::create_directories(system);
  applicationFolders = {missing, local, system};
  makeView();
  picker().pickCustomApplicationProfile();
  applicationFolders = {missing};
  makeView();
  picker().pickCustomApplicationProfile();

  ASSERT_EQ(alerts.openPanels().size(), 2u);
  EXPECT_EQ(alerts.openPanels()[0].startFolder, local);
  EXPECT_EQ(alerts.openPanels()[1].startFolder, std::nullopt);
}

TEST_F(ApplicationTargetPickerTest, ANewApplicationIsNamedByItsDisplayNameItsNameOrItsFile) {
  struct Case {
    std::string file;
    ApplicationBundleInformation information;
    std::string name;
  };
  const std::vector<Case> cases{
      {"/apps/a.desktop",
       {.identifier = "org.a", .displayName = "Shown A", .name = "A"},
       "Shown A"},
      {"/apps/b.desktop",
       {.identifier = "org.b", .displayName = std::nullopt, .name = "Bee"},
       "Bee"},
      {"/apps/org.c.desktop", {.identifier = "org.c"}, "org.c"},
  };
  for (const Case& c : cases) {
    workspace.placeApplicationBundle(c.file, c.information);
    const auto id = pickFile(c.file);
    ASSERT_TRUE(id) << c.file;
    const auto added = settings->profiles().customApplicationProfile(id);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->displayName, c.name);
    EXPECT_EQ(added->bundleIdentifier, c.information.identifier);
    EXPECT_EQ(added->applicationPath, c.file);
    EXPECT_EQ(added->focusStrategy, CustomApplicationFocusStrategy::none);
    EXPECT_FALSE(added->focusShortcut || added->accessibilityTarget || added->scrollRegionTarget);
  }
  EXPECT_EQ(settings->profiles().customApplicationProfiles->size(), 3u);
}

TEST_F(ApplicationTargetPickerTest, ACancelledPanelOrAnEntryWithoutIdentifierChangesNothing) {
  settings->profiles().customApplicationProfiles = {profile(1, "Editor", "org.example.Editor")};
  picker().chooseApplicationProfile(target, profileUuid(41));
  workspace.placeApplicationBundle("/apps/anonymous.desktop", std::optional<std::string>());
  workspace.placeApplicationBundle("/apps/blank.desktop", std::optional<std::string>(""));
  alerts.answerNextOpenPanel(std::nullopt);
  for (const char* file :
       {"/apps/anonymous.desktop", "/apps/blank.desktop", "/apps/missing.desktop"}) {
    alerts.answerNextOpenPanel(std::filesystem::path(file));
  }
  for (int run = 0; run < 4; ++run) {
    picker().addApplication(target);
  }
  EXPECT_EQ(alerts.openPanels().size(), 4u);
  EXPECT_EQ(settings->profiles().customApplicationProfiles->size(), 1u);
  EXPECT_EQ(bound().applicationProfileID, profileUuid(41));
}

TEST_F(ApplicationTargetPickerTest, TheConfigureLinkOpensTheApplicationsPageOnTheProfile) {
  picker().openApplicationConfiguration(profileUuid(41));
  EXPECT_EQ(view->applications().applicationDetailProfileID.get(), profileUuid(41));
  EXPECT_EQ(view->navigation().selectedSection.get(), SettingsSection::applications());
}

TEST_F(ApplicationTargetPickerTest, TheStatusLineFollowsTheFocusAndTheScrollRegion) {
  using S = CustomApplicationFocusStrategy;
  auto editor = profile(1, "Editor", "org.example.Editor");
  const std::string needsCalibration = texts.text("scroll_region.status_needs_calibration");
  for (const auto& [strategy, key] : std::vector<std::pair<S, std::string>>{
           {S::none, "custom_application.focus.none"},
           {S::keyboardShortcut, "custom_application.focus.shortcut"},
           {S::recordedAccessibility, "custom_application.focus.recorded"}}) {
    editor.focusStrategy = strategy;
    settings->profiles().customApplicationProfiles = {editor};
    picker().chooseApplicationProfile(target, editor.id);
    EXPECT_EQ(shown().status, texts.formatted("custom_application.status.line",
                                              {texts.text(key), needsCalibration}));
  }
  EXPECT_EQ(applicationScrollStatusText(profile(2, "Chrome", "com.google.Chrome"), texts),
            texts.text("scroll_region.status_preset"));
  editor.scrollRegionTarget = ScrollRegionTarget{};
  EXPECT_EQ(applicationScrollStatusText(editor, texts), texts.text("scroll_region.status_learned"));
  EXPECT_EQ(applicationScrollStatusText(profile(3, "Other", "org.example.Other"), texts),
            needsCalibration);
}

}  // namespace
}  // namespace kestrune::test
