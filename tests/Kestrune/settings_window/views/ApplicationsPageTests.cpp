// The applications page's operations over a window on a real settings store and a simulated
// workspace: which profile is shown, choosing and adding one, the focus strategy's writes, the
// buttons that open a profile and the jump to the mapping editor, the removal and its
// confirmation; with the page's presenters: the icon's location, a row's second line, a binding
// row's title and the text that stands in for the remove button.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Kestrune/settings_window/SettingsApplicationProfiles.h"
#include "Kestrune/settings_window/SettingsApplicationTargetPicker.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/views/ApplicationTargetPickerPresenter.h"
#include "Kestrune/settings_window/views/ApplicationsPagePresenter.h"
#include "tests/support/keyboard_output/SimulatedDesktopInjector.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using T = ButtonTrigger;
using S = CustomApplicationFocusStrategy;

CustomApplicationProfile applicationProfile(int number, std::string name, std::string identifier) {
  CustomApplicationProfile made;
  made.id = profileUuid(60 + number);
  made.displayName = std::move(name);
  made.bundleIdentifier = std::move(identifier);
  made.applicationPath = "/opt/" + made.bundleIdentifier + ".desktop";
  return made;
}

class ApplicationsPageTest : public SettingsViewTest {
 protected:
  ApplicationsPageTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1), remoteProfile(2)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    makeView();
    settings->profiles().customApplicationProfiles = {editor, mail, notes};
  }

  SettingsApplicationProfiles& page() { return view->applicationProfiles(); }
  SettingsApplicationsPage& state() { return view->applications(); }
  void bind(B button, T trigger, std::optional<lumaro::Uuid> profileID,
            std::optional<lumaro::Uuid> remote = std::nullopt) {
    ConfiguredButtonAction opening = configured(A::openCustomApplication);
    opening.applicationProfileID = profileID;
    settings->profiles().setBaseBinding(opening, button, trigger, remote.value_or(profileUuid(1)));
  }
  std::vector<std::string> bindingIDs(const CustomApplicationProfile& shown) {
    std::vector<std::string> ids;
    for (const auto& binding : page().applicationBindings(shown)) {
      ids.push_back(binding.id());
    }
    return ids;
  }
  std::optional<CustomApplicationProfile> stored(const CustomApplicationProfile& shown) {
    return settings->profiles().customApplicationProfile(shown.id);
  }

  CustomApplicationProfile editor = applicationProfile(1, "Editor", "org.example.Editor");
  CustomApplicationProfile mail = applicationProfile(2, "Mail", "org.example.Mail");
  CustomApplicationProfile notes = applicationProfile(3, "Notes", "org.example.Notes");
};

TEST_F(ApplicationsPageTest, TheChoiceAsItStandsElseTheFirstProfileIsShown) {
  EXPECT_EQ(page().resolvedApplicationProfileID(), editor.id) << "no choice: the first";
  state().applicationDetailProfileID = mail.id;
  EXPECT_EQ(page().resolvedApplicationProfileID(), mail.id);
  // A choice that names no profile is kept as it is.
  state().applicationDetailProfileID = profileUuid(99);
  EXPECT_EQ(page().resolvedApplicationProfileID(), profileUuid(99));
  settings->profiles().customApplicationProfiles = std::vector<CustomApplicationProfile>{};
  state().applicationDetailProfileID = std::nullopt;
  EXPECT_EQ(page().resolvedApplicationProfileID(), std::nullopt);
}

TEST_F(ApplicationsPageTest, ARowPressOrAnAddChoosesTheProfileThenEndsACapture) {
  // The capture is cleared only after the choice is made.
  std::vector<std::string> order;
  const auto choice = state().applicationDetailProfileID.onWillChange(
      [&](const std::optional<lumaro::Uuid>&) { order.push_back("choice"); });
  const auto capture = state().applicationShortcutCaptureProfileID.onWillChange(
      [&](const std::optional<lumaro::Uuid>&) { order.push_back("capture"); });
  state().applicationShortcutCaptureProfileID = editor.id;
  order.clear();
  page().selectApplicationProfile(notes.id);
  EXPECT_EQ(state().applicationDetailProfileID.get(), notes.id);
  EXPECT_EQ(state().applicationShortcutCaptureProfileID.get(), std::nullopt);
  EXPECT_EQ(order, (std::vector<std::string>{"choice", "capture"}));

  // An add through the open panel chooses the new profile and ends a capture.
  const std::filesystem::path file = "/apps/org.example.Chat.desktop";
  workspace.placeApplicationBundle(
      file, lumaro::platform::ApplicationBundleInformation{.identifier = "org.example.Chat"});
  alerts.answerNextOpenPanel(file);
  state().applicationShortcutCaptureProfileID = notes.id;
  SettingsApplicationTargetPicker& chooser = view->applicationTargetPicker();
  page().addApplicationProfile(chooser);
  const auto& profiles = settings->profiles().customApplicationProfiles.get();
  ASSERT_EQ(profiles.size(), 4u);
  EXPECT_EQ(profiles.back().bundleIdentifier, "org.example.Chat") << "the store's place";
  EXPECT_EQ(state().applicationDetailProfileID.get(), profiles.back().id);
  EXPECT_EQ(state().applicationShortcutCaptureProfileID.get(), std::nullopt);

  // A cancelled panel changes nothing, the capture included.
  alerts.answerNextOpenPanel(std::nullopt);
  state().applicationShortcutCaptureProfileID = notes.id;
  page().addApplicationProfile(chooser);
  EXPECT_EQ(settings->profiles().customApplicationProfiles->size(), 4u);
  EXPECT_EQ(state().applicationDetailProfileID.get(), profiles.back().id);
  EXPECT_EQ(state().applicationShortcutCaptureProfileID.get(), notes.id);
}

TEST_F(ApplicationsPageTest, FocusWritesChangeOnlyTheStrategyOfTheStoredProfile) {
  struct Case {
    const char* name;
    S before;
    void (SettingsApplicationProfiles::*press)(const lumaro::Uuid&);
    S after;
    bool endsCapture;
  };
  const std::vector<Case> cases{
      {"use the shortcut", S::none, &SettingsApplicationProfiles::useApplicationFocusShortcut,
       S::keyboardShortcut, false},
      {"use the shortcut from recorded", S::recordedAccessibility,
       &SettingsApplicationProfiles::useApplicationFocusShortcut, S::keyboardShortcut, false},
      {"back goes to recorded, not none", S::keyboardShortcut,
       &SettingsApplicationProfiles::leaveApplicationFocusShortcut, S::recordedAccessibility, true},
  };
  for (const Case& c : cases) {
    // The stored profile has moved on since the page was drawn: its other fields are kept.
    CustomApplicationProfile current = editor;
    current.focusStrategy = c.before;
    current.displayName = "Editor (renamed)";
    current.focusShortcut = CustomKeyboardShortcut{3, 0, "F"};
    settings->profiles().updateCustomApplicationProfile(current);
    state().applicationShortcutCaptureProfileID = editor.id;
    (page().*c.press)(editor.id);
    current.focusStrategy = c.after;
    EXPECT_EQ(stored(editor), current) << c.name;
    EXPECT_EQ(state().applicationShortcutCaptureProfileID.get() == std::nullopt, c.endsCapture)
        << c.name;
  }
}

TEST_F(ApplicationsPageTest, AFocusOptionWritesEvenWhenChosenAndAlwaysEndsACapture) {
  for (const S strategy : {S::recordedAccessibility, S::recordedAccessibility, S::none}) {
    std::vector<CustomApplicationProfile> writes;
    const auto recorded = settings->profiles().customApplicationProfiles.onWillChange(
        [&](const std::vector<CustomApplicationProfile>& next) { writes = next; });
    state().applicationShortcutCaptureProfileID = mail.id;
    page().chooseApplicationFocusOption(mail.id, strategy);
    ASSERT_EQ(writes.size(), 3u) << "written again when already chosen";
    EXPECT_EQ(writes[1].focusStrategy, strategy);
    EXPECT_EQ(state().applicationShortcutCaptureProfileID.get(), std::nullopt);
  }
  EXPECT_EQ(stored(editor), editor);
  EXPECT_EQ(stored(notes), notes);
}

TEST_F(ApplicationsPageTest, AWriteForARemovedProfileLeavesItRemoved) {
  settings->profiles().removeCustomApplicationProfile(mail.id);
  page().chooseApplicationFocusOption(mail.id, S::recordedAccessibility);
  page().useApplicationFocusShortcut(mail.id);
  page().leaveApplicationFocusShortcut(mail.id);
  EXPECT_EQ(settings->profiles().customApplicationProfiles.get(),
            (std::vector<CustomApplicationProfile>{editor, notes}));
}

TEST_F(ApplicationsPageTest, BindingsAreTheSelectedRemotesBaseOnesByButtonThenTrigger) {
  bind(B::back, T::longPress, editor.id);
  bind(B::ok, T::singleClick, editor.id);
  bind(B::ok, T::doubleClick, mail.id);
  bind(B::up, T::longPress, std::nullopt);
  bind(B::home, T::singleClick, editor.id, profileUuid(2));
  // A binding of another action that names the profile is not one.
  ConfiguredButtonAction other = configured(A::escape);
  other.applicationProfileID = editor.id;
  settings->profiles().setBaseBinding(other, B::down, T::singleClick, profileUuid(1));

  EXPECT_EQ(bindingIDs(editor),
            (std::vector<std::string>{"base-ok-singleClick", "base-back-longPress"}));
  EXPECT_EQ(bindingIDs(mail), (std::vector<std::string>{"base-ok-doubleClick"}));
  EXPECT_TRUE(bindingIDs(notes).empty());

  settings->profiles().selectRemoteProfile(profileUuid(2));
  EXPECT_EQ(bindingIDs(editor), (std::vector<std::string>{"base-home-singleClick"}));
}

TEST_F(ApplicationsPageTest, OneBindingBlocksTheRemovalUntilItIsRebound) {
  bind(B::menu, T::doubleClick, notes.id);
  const auto blocked =
      applicationRemoveBlockedText(page().applicationBindings(notes).size(), texts);
  EXPECT_EQ(blocked, texts.formatted("custom_application.remove_blocked", {std::int64_t{1}}));
  EXPECT_NE(blocked->find('1'), std::string::npos);
  settings->profiles().setBaseBinding(configured(A::escape), B::menu, T::doubleClick,
                                      profileUuid(1));
  EXPECT_EQ(applicationRemoveBlockedText(page().applicationBindings(notes).size(), texts),
            std::nullopt)
      << "the remove button is back";
}

TEST_F(ApplicationsPageTest, ABindingRowOpensTheMappingEditorInSevenSteps) {
  auto& mapping = view->mapping();
  auto& section = view->navigation();
  mapping.mappingHoldEditingButton = B::back;
  mapping.mappingActionFilter = MappingActionFilter::customShortcuts;
  mapping.editingMappingProfileID = profileUuid(7);
  ButtonMappingSaveState failed;
  failed.outcome = ButtonMappingWriteRecovery::Outcome::failed;
  mapping.mappingActionSave = failed;
  std::vector<std::string> order;
  std::vector<lumaro::Subscription> watched;
  watched.push_back(section.preservesMappingContextOnNavigation.onWillChange(
      [&](const bool&) { order.push_back("preserve"); }));
  watched.push_back(mapping.mappingHoldEditingButton.onWillChange(
      [&](const std::optional<B>&) { order.push_back("hold"); }));
  watched.push_back(mapping.mappingActionFilter.onWillChange(
      [&](const MappingActionFilter&) { order.push_back("filter"); }));
  watched.push_back(mapping.editingMappingProfileID.onWillChange(
      [&](const std::optional<lumaro::Uuid>&) { order.push_back("profile"); }));
  watched.push_back(mapping.mappingActionSave.onWillChange(
      [&](const ButtonMappingSaveState&) { order.push_back("feedback"); }));
  watched.push_back(mapping.mappingEditingTarget.onWillChange(
      [&](const std::optional<ShortcutEditingTarget>&) { order.push_back("target"); }));
  watched.push_back(section.selectedSection.onWillChange(
      [&](const SettingsSection&) { order.push_back("section"); }));

  page().openApplicationBinding({B::back, T::longPress});
  EXPECT_EQ(order, (std::vector<std::string>{"preserve", "hold", "filter", "profile", "feedback",
                                             "target", "section"}));
  EXPECT_TRUE(section.preservesMappingContextOnNavigation.get());
  EXPECT_EQ(mapping.mappingHoldEditingButton.get(), std::nullopt);
  EXPECT_EQ(mapping.mappingActionFilter.get(), MappingActionFilter::all);
  EXPECT_EQ(mapping.editingMappingProfileID.get(), std::nullopt);
  EXPECT_EQ(mapping.mappingActionSave->outcome, std::nullopt) << "no save feedback";
  EXPECT_EQ(mapping.mappingEditingTarget.get(), (ShortcutEditingTarget{B::back, T::longPress}));
  EXPECT_EQ(section.selectedSection.get(), SettingsSection::mapping());
}

TEST_F(ApplicationsPageTest, CancellingKeepsTheProfileAndTheChoice) {
  state().applicationDetailProfileID = mail.id;
  page().requestApplicationRemoval(mail);
  EXPECT_EQ(state().applicationPendingRemoval.get(), mail);
  EXPECT_TRUE(page().awaitsApplicationRemoval(mail));
  EXPECT_FALSE(page().awaitsApplicationRemoval(notes)) << "only the pending profile's section asks";
  const std::string title = applicationRemoveConfirmTitle(mail, texts);
  EXPECT_EQ(title, texts.formatted("custom_application.remove_confirm_title", {"Mail"}));
  EXPECT_NE(title.find("Mail"), std::string::npos);
  page().cancelApplicationRemoval();
  EXPECT_FALSE(page().awaitsApplicationRemoval(mail));
  EXPECT_EQ(state().applicationPendingRemoval.get(), std::nullopt);
  EXPECT_EQ(stored(mail), mail);
  EXPECT_EQ(state().applicationDetailProfileID.get(), mail.id);
}

TEST_F(ApplicationsPageTest, RemovingClearsTheChoiceOnlyForTheShownProfile) {
  struct Case {
    const char* name;
    std::optional<lumaro::Uuid> chosen;
    CustomApplicationProfile removed;
    std::optional<lumaro::Uuid> chosenAfter;
  };
  const std::vector<Case> cases{
      {"the shown one", mail.id, mail, std::nullopt},
      {"another one", notes.id, mail, notes.id},
      {"no choice", std::nullopt, mail, std::nullopt},
      {"one the store no longer holds", notes.id, applicationProfile(9, "Gone", "org.gone"),
       notes.id},
  };
  for (const Case& c : cases) {
    settings->profiles().customApplicationProfiles = {editor, mail, notes};
    state().applicationDetailProfileID = c.chosen;
    state().applicationPendingRemoval = c.removed;
    state().applicationShortcutCaptureProfileID = editor.id;
    page().removeApplicationProfile(c.removed);
    EXPECT_EQ(stored(c.removed), std::nullopt) << c.name;
    EXPECT_EQ(settings->profiles().customApplicationProfiles->size(),
              c.removed.id == mail.id ? 2u : 3u)
        << c.name;
    EXPECT_EQ(state().applicationDetailProfileID.get(), c.chosenAfter) << c.name;
    EXPECT_EQ(state().applicationPendingRemoval.get(), std::nullopt) << c.name;
    EXPECT_EQ(state().applicationShortcutCaptureProfileID.get(), std::nullopt) << c.name;
  }
  // With the shown profile removed the first remaining one is shown.
  settings->profiles().customApplicationProfiles = {editor, mail};
  state().applicationDetailProfileID = editor.id;
  page().removeApplicationProfile(editor);
  EXPECT_EQ(page().resolvedApplicationProfileID(), mail.id);
}

TEST_F(ApplicationsPageTest, TheIconIsReadFromTheStoredPathTheInstalledOneOrTheStoredPath) {
  const std::filesystem::path installed = "/usr/share/applications/org.example.Editor.desktop";
  workspace.installApplication("org.example.Editor", installed);
  std::set<std::filesystem::path> files{installed};
  const FileExistence fileExists = [&](const std::filesystem::path& path) {
    return files.contains(path);
  };
  struct Case {
    const char* name;
    std::string identifier;
    std::string storedPath;
    bool storedExists;
    std::filesystem::path expected;
  };
  const std::vector<Case> cases{
      {"an existing path wins", "org.example.Editor", "/home/me/editor.desktop", true,
       "/home/me/editor.desktop"},
      {"an empty path: the installed one", "org.example.Editor", "", false, installed},
      {"a missing path: the installed one", "org.example.Editor", "/gone.desktop", false,
       installed},
      {"neither: the stored path", "org.example.Unknown", "/gone.desktop", false, "/gone.desktop"},
      {"neither and empty", "org.example.Unknown", "", false, ""},
  };
  for (const Case& c : cases) {
    CustomApplicationProfile shown = editor;
    shown.bundleIdentifier = c.identifier;
    shown.applicationPath = c.storedPath;
    files = {installed};
    if (c.storedExists) {
      files.insert(c.storedPath);
    }
    EXPECT_EQ(applicationIconLocation(shown, workspace, fileExists), c.expected) << c.name;
  }

  // The icon is the workspace's, asked afresh every time.
  CustomApplicationProfile unpathed = editor;
  unpathed.applicationPath.clear();
  EXPECT_EQ(applicationIcon(unpathed, workspace, fileExists), std::nullopt);
  const lumaro::platform::ApplicationIcon icon = lumaro::platform::ApplicationIconName{"editor"};
  workspace.setApplicationIcon(installed, icon);
  EXPECT_EQ(applicationIcon(unpathed, workspace, fileExists), icon);
}

TEST_F(ApplicationsPageTest, ARowsSecondLineIsTheShortFocusLabelThenTheScrollState) {
  const std::string calibrate = texts.text("scroll_region.status_needs_calibration");
  const std::string learned = texts.text("scroll_region.status_learned");
  struct Case {
    S strategy;
    bool hasScrollRegion;
    const char* focusKey;
    std::string scroll;
  };
  const std::vector<Case> cases{
      {S::none, false, "custom_application.focus.short.none", calibrate},
      {S::keyboardShortcut, true, "custom_application.focus.short.shortcut", learned},
      {S::recordedAccessibility, false, "custom_application.focus.short.recorded", calibrate},
  };
  for (const Case& c : cases) {
    CustomApplicationProfile shown = editor;
    shown.focusStrategy = c.strategy;
    if (c.hasScrollRegion) {
      shown.scrollRegionTarget = ScrollRegionTarget{};
    }
    const std::string line = applicationCompactStatus(shown, texts);
    EXPECT_EQ(line, texts.formatted("custom_application.status.compact",
                                    {texts.text(c.focusKey), c.scroll}));
    EXPECT_NE(line.find(texts.text(c.focusKey)), std::string::npos) << c.focusKey;
    EXPECT_NE(line.find(c.scroll), std::string::npos) << c.focusKey;
  }
}

TEST_F(ApplicationsPageTest, ABindingRowIsTitledByTheButtonAndTheTrigger) {
  EXPECT_EQ(applicationBindingTitle({B::back, T::longPress}, texts),
            displayName(B::back, texts) + " · " + texts.text("trigger.long_press"));
  EXPECT_EQ(applicationBindingTitle({B::ok, T::doubleClick}, texts),
            displayName(B::ok, texts) + " · " + texts.text("trigger.double_click"));
}

TEST_F(ApplicationsPageTest, TheFocusCardShowsThePlacesOfItsStrategy) {
  struct Case {
    const char* name;
    S strategy;
    bool recordedInput;
    ApplicationFocusCardPlaces expected;
  };
  const std::vector<Case> cases{
      {"none", S::none, false, {}},
      {"shortcut: the editor and back, no learning",
       S::keyboardShortcut,
       true,
       {false, false, true}},
      {"recorded without an input: the learn hint",
       S::recordedAccessibility,
       false,
       {true, true, false}},
      {"recorded with an input: no hint", S::recordedAccessibility, true, {true, false, false}},
  };
  for (const Case& c : cases) {
    CustomApplicationProfile shown = editor;
    shown.focusStrategy = c.strategy;
    if (c.recordedInput) {
      shown.accessibilityTarget =
          AccessibilityFocusTarget{"AXTextArea", "", "", "", "", "", "", "", std::nullopt};
    }
    EXPECT_EQ(applicationFocusCardPlaces(shown), c.expected) << c.name;
  }
}

// The test button, through the application's injector over the simulated desktop.
class ApplicationTestButtonTest : public ApplicationsPageTest {
 protected:
  static constexpr std::int32_t kApplicationsTestedPid = 300;

  ApplicationTestButtonTest() {
    keyboardInjector = &desktop.injector;
    makeView();
    desktop.workspace.installApplication(editor.bundleIdentifier, editor.applicationPath);
  }

  void editorInFront() {
    desktop.workspace.launchApplication(
        {kApplicationsTestedPid, editor.bundleIdentifier, editor.displayName});
    desktop.workspace.activateApplication(kApplicationsTestedPid);
  }
  // Every opening ends and every focus attempt runs out.
  void runOut() {
    desktop.workspace.deliverCallbacks();
    lumaro::VirtualWorkQueue::advanceAll(desktop.main, {&desktop.focusQueue},
                                         std::chrono::seconds(30));
  }
  std::vector<std::string> applicationLines() { return desktop.log.linesStartingWith("APP "); }

  test::InjectorBench desktop;
};

TEST_F(ApplicationTestButtonTest, AnApplicationInFrontIsNotReopened) {
  editorInFront();
  page().testApplicationProfile(editor);
  runOut();
  EXPECT_EQ(applicationLines(),
            (std::vector<std::string>{"APP ACTION skipped bundle=org.example.Editor "
                                      "reason=already_frontmost custom=true"}))
      << "focus none: nothing beyond the skip";
  EXPECT_TRUE(desktop.workspace.openRequests().empty());
}

TEST_F(ApplicationTestButtonTest, AnUnlocatableApplicationIsOnlyLogged) {
  CustomApplicationProfile gone = applicationProfile(9, "Gone", "org.example.Gone");
  gone.focusStrategy = S::recordedAccessibility;
  page().testApplicationProfile(gone);
  runOut();
  EXPECT_EQ(
      applicationLines(),
      (std::vector<std::string>{"APP ACTION unavailable bundle=org.example.Gone custom=true"}));
  EXPECT_TRUE(desktop.workspace.openRequests().empty());
}

TEST_F(ApplicationTestButtonTest, AnApplicationBehindIsOpenedAndFocusedWithItsShortcut) {
  CustomApplicationProfile shown = editor;
  shown.focusStrategy = S::keyboardShortcut;
  shown.focusShortcut = CustomKeyboardShortcut{3, 0, "F"};
  page().testApplicationProfile(shown);
  runOut();
  ASSERT_EQ(desktop.workspace.openRequests().size(), 1u);
  EXPECT_EQ(desktop.workspace.openRequests()[0].location, editor.applicationPath);
  EXPECT_TRUE(desktop.workspace.openRequests()[0].activates);
  EXPECT_FALSE(desktop.workspace.openRequests()[0].createsNewApplicationInstance);
  const auto lines = applicationLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "APP ACTION opened bundle=org.example.Editor custom=true");
  EXPECT_EQ(lines[1].rfind("APP FOCUS succeeded bundle=org.example.Editor", 0), 0u) << lines[1];
}

TEST_F(ApplicationTestButtonTest, ASecondPressStopsTheFirstPressesPendingFocus) {
  // No recorded input: each press keeps trying to focus until its attempts run out.
  editorInFront();
  CustomApplicationProfile shown = editor;
  shown.focusStrategy = S::recordedAccessibility;
  page().testApplicationProfile(shown);
  desktop.focusQueue.runDue();
  ASSERT_GT(desktop.focusQueue.pendingCount(), 0u) << "the first press is still trying";
  page().testApplicationProfile(shown);
  runOut();
  EXPECT_EQ(desktop.log.linesStartingWith("APP ACTION skipped").size(), 2u);
  EXPECT_EQ(desktop.log.linesStartingWith("APP FOCUS failed").size(), 1u)
      << "only the second press tries to the end";
}

TEST_F(ApplicationTestButtonTest, WithoutAnInjectorTheButtonDoesNothing) {
  keyboardInjector = nullptr;
  makeView();
  editorInFront();
  page().testApplicationProfile(editor);
  runOut();
  EXPECT_TRUE(applicationLines().empty());
}

}  // namespace
}  // namespace kestrune::test
