// The mapping page's profile toolbar, save-as-profile sheet and macro choices over a scripted
// macro feature, on the virtual main queue: the chips and the save-as button, the toolbar's
// reactions, the sheet's proposal, name, scope and save with its log lines and notices, and the
// macros shown for a search, their cards, the missing-macro warning and what choosing a card
// or managing macros writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingProfiles.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/settings_window/views/MappingMacroChoicesPresenter.h"
#include "Kestrune/settings_window/views/MappingProfileToolbarPresenter.h"
#include "tests/support/settings_window/ButtonConfigurationLogGrammar.h"
#include "tests/support/settings_window/MappingProfilesCatalog.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using B = RemoteButton;
using T = ButtonTrigger;
using Outcome = ButtonMappingWriteRecovery::Outcome;

ButtonMappingProfile mappingProfileNamed(int number, std::string name, bool isDefault = false) {
  return {profileUuid(number), std::move(name), isDefault};
}

ButtonLibraryAction macroNamed(std::string id, std::string name, int steps = 2) {
  return {std::move(id), std::move(name), steps};
}

// A record that has something to report for the remote's ok button.
ButtonMappingSaveState reportedMappingRecord(const std::optional<lumaro::Uuid>& profileID,
                                             const std::optional<lumaro::Uuid>& deviceID) {
  ButtonMappingSaveState record = ButtonMappingSaveState::idle(profileUuid(99));
  record.target = ButtonMappingSaveTarget{profileID, deviceID, B::ok, std::nullopt};
  record.outcome = Outcome::failed;
  record.retry = ButtonMappingSaveState::RetryHold{RemoteButtonHoldMode::repeatSingle};
  return record;
}

class MappingProfilesTest : public SettingsViewTest {
 protected:
  MappingProfilesTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1), remoteProfile(2)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    macroCatalog = &catalog;
    macroFeature.isButtonProfilesVisible = true;
    macroFeature.isFeatureVisible = true;
    makeView();
  }

  SettingsMappingProfiles& profiles() { return view->mappingProfiles(); }
  SettingsMappingPage& page() { return view->mapping(); }
  const std::optional<lumaro::Uuid>& editing() { return page().editingMappingProfileID.get(); }
  void showFeedback() {
    page().mappingActionSave = reportedMappingRecord(editing(), profileUuid(1));
    page().mappingHoldSave = reportedMappingRecord(editing(), profileUuid(1));
  }
  bool feedbackCleared() {
    return !page().mappingActionSave->outcome && !page().mappingHoldSave->outcome;
  }
  std::vector<std::string> configurationLines() {
    return log.linesStartingWith("BUTTON CONFIGURATION");
  }

  MappingProfilesCatalog catalog;
};

// ---- The toolbar ----

TEST_F(MappingProfilesTest, TheChipsTitleTheBaseMappingByTheDefaultProfileAndFollowTheList) {
  const auto chips = [](const MappingProfileSelectorLayout& layout) {
    std::vector<std::string> shown;
    for (const auto& chip : layout.chips) {
      shown.push_back(chip.title + (chip.selected ? "*" : ""));
    }
    return shown;
  };
  struct Case {
    std::vector<ButtonMappingProfile> listed;
    std::optional<lumaro::Uuid> editing;
    bool visible;
    std::vector<std::string> chips;
    std::string saveAs;
  };
  const auto mine = mappingProfileNamed(11, "Mine");
  const auto work = mappingProfileNamed(12, "Work");
  const auto home = mappingProfileNamed(13, "Home", true);
  const std::vector<Case> cases{
      {{}, std::nullopt, true, {"Base mapping*"}, "Save as Profile"},
      {{mine, home, work}, std::nullopt, true, {"Home*", "Mine", "Work"}, "Save as Profile"},
      {{mine, home, work}, work.id, true, {"Home", "Mine", "Work*"}, "Copy Profile"},
      {{mine, work}, mine.id, true, {"Base mapping", "Mine*", "Work"}, "Copy Profile"},
      // Only the first default profile titles the base chip; a later one is a chip of its own.
      {{home, mappingProfileNamed(14, "Spare", true)},
       std::nullopt,
       true,
       {"Home*", "Spare"},
       "Save as Profile"},
      {{mine}, std::nullopt, false, {"Base mapping*", "Mine"}, ""},
  };
  for (const Case& c : cases) {
    const auto layout = mappingProfileSelectorLayout(c.listed, c.editing, c.visible, texts);
    EXPECT_EQ(chips(layout), c.chips);
    EXPECT_EQ(layout.saveAsButton, c.visible);
    EXPECT_EQ(layout.saveAsTitle, c.saveAs);
    EXPECT_EQ(layout.saveAsHelp.empty(), !c.visible);
  }
}

TEST_F(MappingProfilesTest, AChipEditsItsMappingAndClearsTheFeedbackEvenWhenAlreadySelected) {
  catalog.profiles[profileUuid(1)] = {mappingProfileNamed(11, "Mine")};
  showFeedback();
  profiles().chooseMappingProfile(std::nullopt);
  EXPECT_EQ(editing(), std::nullopt);
  EXPECT_TRUE(feedbackCleared());

  showFeedback();
  profiles().chooseMappingProfile(profileUuid(11));
  EXPECT_EQ(editing(), profileUuid(11));
  EXPECT_TRUE(feedbackCleared());
  EXPECT_EQ(mappingProfileSelectorLayout(view->ports().mapping).chips.at(1).selected, true);
}

TEST_F(MappingProfilesTest, AnotherRemoteGivesItsBaseMappingUnlessItListsTheEditedProfile) {
  const auto shared = mappingProfileNamed(11, "Shared");
  catalog.profiles[profileUuid(1)] = {shared, mappingProfileNamed(12, "Own")};
  catalog.profiles[profileUuid(2)] = {shared};
  profiles().toolbarShown();

  profiles().chooseMappingProfile(shared.id);
  showFeedback();
  settings->profiles().selectRemoteProfile(profileUuid(2));
  EXPECT_EQ(editing(), shared.id);
  EXPECT_TRUE(feedbackCleared());

  settings->profiles().selectRemoteProfile(profileUuid(1));
  profiles().chooseMappingProfile(profileUuid(12));
  settings->profiles().selectRemoteProfile(profileUuid(2));
  EXPECT_EQ(editing(), std::nullopt);
}

TEST_F(MappingProfilesTest, TheEditedProfileLeavingTheListGivesTheBaseMappingOnceAnnounced) {
  catalog.profiles[profileUuid(1)] = {mappingProfileNamed(11, "Mine"),
                                      mappingProfileNamed(12, "Work")};
  profiles().toolbarShown();
  profiles().chooseMappingProfile(profileUuid(11));

  // Another profile going changes nothing.
  catalog.profiles[profileUuid(1)].pop_back();
  macroFeature.objectWillChange.emit();
  queue.runDue();
  EXPECT_EQ(editing(), profileUuid(11));

  showFeedback();
  catalog.profiles[profileUuid(1)].clear();
  macroFeature.objectWillChange.emit();
  EXPECT_EQ(editing(), profileUuid(11));
  queue.runDue();
  EXPECT_EQ(editing(), std::nullopt);
  EXPECT_TRUE(feedbackCleared());
}

TEST_F(MappingProfilesTest, ANewImportGenerationClearsTheFeedback) {
  profiles().toolbarShown();
  showFeedback();
  macroFeature.mappingImportGeneration = 0;
  EXPECT_FALSE(feedbackCleared());
  macroFeature.mappingImportGeneration = 1;
  EXPECT_TRUE(feedbackCleared());
}

TEST_F(MappingProfilesTest, AnnouncedChangesAreFollowedOneTurnLaterByTheHoldRetryCheck) {
  profiles().toolbarShown();
  // A failed hold write of a profile no longer edited: the check drops it.
  page().mappingHoldSave = reportedMappingRecord(profileUuid(11), profileUuid(1));
  settings->preferences().showDockIcon = !settings->preferences().showDockIcon.get();
  macroFeature.isEditorActive = true;
  EXPECT_TRUE(page().mappingHoldSave->outcome.has_value());
  EXPECT_EQ(queue.runDue(), 1u);
  EXPECT_FALSE(page().mappingHoldSave->outcome.has_value());
}

TEST_F(MappingProfilesTest, NothingRunsWhileTheToolbarIsNotShown) {
  catalog.profiles[profileUuid(1)] = {mappingProfileNamed(11, "Mine")};
  profiles().chooseMappingProfile(profileUuid(11));
  profiles().toolbarShown();
  profiles().toolbarHidden();
  page().mappingHoldSave = reportedMappingRecord(profileUuid(12), profileUuid(1));
  settings->profiles().selectRemoteProfile(profileUuid(2));
  catalog.profiles.clear();
  macroFeature.objectWillChange.emit();
  macroFeature.mappingImportGeneration = 3;
  queue.runDue();
  EXPECT_EQ(editing(), profileUuid(11));
  EXPECT_TRUE(page().mappingHoldSave->outcome.has_value());
}

TEST_F(MappingProfilesTest, TheEditorTargetAndHoldButtonDropFeedbackOfOtherButtons) {
  profiles().toolbarShown();
  showFeedback();
  page().mappingEditingTarget = ShortcutEditingTarget{B::ok, T::doubleClick};
  // The binding record goes with any other target; the hold record stays for the same button.
  EXPECT_FALSE(page().mappingActionSave->outcome.has_value());
  EXPECT_TRUE(page().mappingHoldSave->outcome.has_value());
  page().mappingEditingTarget = std::nullopt;
  page().mappingHoldEditingButton = B::up;
  EXPECT_FALSE(page().mappingHoldSave->outcome.has_value());
}

// ---- Saving the mapping as a profile ----

TEST_F(MappingProfilesTest, TheSheetProposesANumberedNameOrTheSourcesCopy) {
  struct Case {
    std::vector<ButtonMappingProfile> listed;
    std::optional<lumaro::Uuid> editing;
    std::string sourceName;
    std::string name;
  };
  const std::vector<Case> cases{
      {{}, std::nullopt, "Base mapping", "Profile 1"},
      {{mappingProfileNamed(11, "Profile 1")}, std::nullopt, "Base mapping", "Profile 2"},
      {{mappingProfileNamed(11, "Profile 1"), mappingProfileNamed(12, "Profile 3")},
       std::nullopt,
       "Base mapping",
       "Profile 2"},
      {{mappingProfileNamed(11, "Profile 2")}, std::nullopt, "Base mapping", "Profile 1"},
      {{mappingProfileNamed(11, "Mine")}, profileUuid(11), "Mine", "Mine Copy"},
      // An edited profile the hook no longer lists is named as the base mapping.
      {{}, profileUuid(11), "Base mapping", "Base mapping Copy"},
  };
  for (const Case& c : cases) {
    catalog.profiles[profileUuid(1)] = c.listed;
    page().editingMappingProfileID = c.editing;
    page().savingMappingProfileError = "earlier";
    const auto before = page().mappingProfileCreation.get();
    profiles().beginSavingMappingProfile();
    const auto& creation = page().mappingProfileCreation.get();
    ASSERT_TRUE(creation.has_value());
    EXPECT_EQ(creation->sourceName, c.sourceName);
    EXPECT_EQ(creation->name, c.name);
    EXPECT_EQ(creation->sourceProfileID, c.editing);
    EXPECT_EQ(creation->deviceID, profileUuid(1));
    EXPECT_NE(before ? std::optional(before->id) : std::nullopt, creation->id);
    EXPECT_EQ(page().savingMappingProfileError.get(), std::nullopt);
  }
}

TEST_F(MappingProfilesTest, TheSheetShowsTheScopeRowsOnlyWhileSomeButtonIsProfileOwned) {
  profiles().beginSavingMappingProfile();
  const ButtonMappingProfileCreation creation = *page().mappingProfileCreation.get();
  auto sheet = mappingSaveAsProfileSheetLayout(view->ports().mapping, creation);
  EXPECT_EQ(sheet.title, "Save as Profile");
  EXPECT_EQ(sheet.scopeTitle, std::nullopt);
  EXPECT_TRUE(sheet.scopeRows.empty());
  EXPECT_EQ(sheet.sourceLine, "Based on: Base mapping");
  EXPECT_TRUE(sheet.saveEnabled);

  catalog.scoped = {"down", "ok", "up", "left", "right", "home"};
  sheet = mappingSaveAsProfileSheetLayout(view->ports().mapping, creation);
  ASSERT_TRUE(sheet.scopeTitle.has_value());
  std::vector<std::string> rows;
  for (const auto& row : sheet.scopeRows) {
    rows.push_back(std::string(row.symbol) + " " + row.name);
  }
  EXPECT_EQ(rows.front(), "dpad Direction pad");
  EXPECT_EQ(rows.size(), 3u);
}

TEST_F(MappingProfilesTest, TheNameFieldWritesThePendingNameAndABlankOneOffersNoSave) {
  profiles().beginSavingMappingProfile();
  const ButtonMappingProfileCreation sheet = *page().mappingProfileCreation.get();
  for (const char* blank : {"", "   ", " \n\t "}) {
    profiles().setMappingProfileCreationName(blank);
    EXPECT_EQ(profiles().mappingProfileCreationName(sheet), blank);
    EXPECT_FALSE(profiles().canSaveMappingProfile(sheet));
    EXPECT_FALSE(mappingSaveAsProfileSheetLayout(view->ports().mapping, sheet).saveEnabled);
    // A forced save changes nothing: the sheet stays, the hook is not asked, nothing is logged.
    profiles().saveMappingAsProfile(sheet);
    EXPECT_TRUE(page().mappingProfileCreation->has_value());
  }
  EXPECT_TRUE(catalog.creations.empty());
  EXPECT_TRUE(configurationLines().empty());

  profiles().cancelSavingMappingProfile();
  EXPECT_EQ(page().mappingProfileCreation.get(), std::nullopt);
  // With nothing pending the sheet reads its own name and drops what is typed.
  profiles().setMappingProfileCreationName("Typed");
  EXPECT_EQ(profiles().mappingProfileCreationName(sheet), sheet.name);
  EXPECT_EQ(page().mappingProfileCreation.get(), std::nullopt);
}

TEST_F(MappingProfilesTest, SavingTheBaseMappingHandsTheTrimmedNameAndTheScopedBindings) {
  catalog.scoped = {"ok", "up"};
  settings->profiles().setBaseBinding(configured(ButtonAction::disabled), B::ok, T::doubleClick,
                                      profileUuid(1));
  settings->profiles().setBaseBinding(configured(ButtonAction::commandCopy), B::ok, T::singleClick,
                                      profileUuid(1));
  settings->profiles().setBaseBinding(configured(ButtonAction::commandCopy), B::back,
                                      T::singleClick, profileUuid(1));
  catalog.answer = profileUuid(21);
  showFeedback();
  profiles().beginSavingMappingProfile();
  profiles().setMappingProfileCreationName(" Mine \n");
  profiles().saveMappingAsProfile(*page().mappingProfileCreation.get());

  ASSERT_EQ(catalog.creations.size(), 1u);
  const auto& asked = catalog.creations.front();
  EXPECT_EQ(asked.name, "Mine");
  EXPECT_EQ(asked.copying, std::nullopt);
  const auto expected = settings->profiles().mappingProfileSnapshot(
      profileUuid(1), [](std::string_view raw) { return raw == "ok" || raw == "up"; });
  EXPECT_EQ(asked.bindings, expected.bindings);
  EXPECT_EQ(asked.holdModes, expected.holdModes);
  EXPECT_EQ(asked.displayNames.at("ok.doubleClick"), "No action");
  EXPECT_EQ(asked.displayNames.at("ok.singleClick"),
            view->mappingEditor().actionSummary(configured(ButtonAction::commandCopy)));
  EXPECT_FALSE(asked.displayNames.contains("ok.longPress"));
  EXPECT_FALSE(asked.displayNames.contains("back.singleClick"));

  EXPECT_EQ(page().mappingProfileCreation.get(), std::nullopt);
  EXPECT_EQ(editing(), profileUuid(21));
  EXPECT_TRUE(feedbackCleared());
  const auto& notice = notices.current();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->tier, NoticeTier::tip);
  EXPECT_EQ(notice->title, "Profile saved");
  EXPECT_EQ(notice->text, "You are now editing the new profile.");
  EXPECT_EQ(notice->position, NoticePosition::bottom);
  EXPECT_EQ(notice->dismissal, Notice::Dismissal(Notice::Automatic{2.4}));
  EXPECT_FALSE(notice->dismissible);
  EXPECT_EQ(notice->action.has_value() || notice->anchor || notice->seenKey, false);

  const auto lines = configurationLines();
  ASSERT_EQ(lines.size(), 2u);
  const std::string id =
      lines[0].substr(std::string("BUTTON CONFIGURATION operation_id=").size(), 36);
  EXPECT_EQ(lines[0], "BUTTON CONFIGURATION operation_id=" + id +
                          " scope=base action=create phase=requested result=requested");
  EXPECT_EQ(lines[1], "BUTTON CONFIGURATION operation_id=" + id +
                          " action=create phase=completed result=saved reason=storage_confirmed");
  expectButtonConfigurationLinesFit(lines, 2);
}

TEST_F(MappingProfilesTest, CopyingAProfileHandsNothingButItsIdAndEditsTheCopy) {
  catalog.scoped = {"ok"};
  catalog.profiles[profileUuid(1)] = {mappingProfileNamed(11, "Mine")};
  settings->profiles().setBaseBinding(configured(ButtonAction::commandCopy), B::ok, T::singleClick,
                                      profileUuid(1));
  catalog.answer = profileUuid(22);
  profiles().chooseMappingProfile(profileUuid(11));
  profiles().beginSavingMappingProfile();
  profiles().saveMappingAsProfile(*page().mappingProfileCreation.get());

  ASSERT_EQ(catalog.creations.size(), 1u);
  const auto& asked = catalog.creations.front();
  EXPECT_EQ(asked.name, "Mine Copy");
  EXPECT_EQ(asked.copying, profileUuid(11));
  EXPECT_TRUE(asked.bindings.empty());
  EXPECT_TRUE(asked.holdModes.empty());
  EXPECT_TRUE(asked.displayNames.empty());
  EXPECT_EQ(editing(), profileUuid(22));
  const auto lines = configurationLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find(" scope=profile action=copy phase=requested"), std::string::npos);
  EXPECT_NE(lines[1].find(" action=copy phase=completed result=saved"), std::string::npos);
  expectButtonConfigurationLinesFit(lines, 2);
}

TEST_F(MappingProfilesTest, WithoutAProfileOwnedButtonTheHookGetsAnEmptySnapshot) {
  settings->profiles().setBaseBinding(configured(ButtonAction::commandCopy), B::ok, T::singleClick,
                                      profileUuid(1));
  catalog.answer = profileUuid(21);
  profiles().beginSavingMappingProfile();
  profiles().saveMappingAsProfile(*page().mappingProfileCreation.get());
  ASSERT_EQ(catalog.creations.size(), 1u);
  EXPECT_TRUE(catalog.creations.front().bindings.empty());
  EXPECT_TRUE(catalog.creations.front().holdModes.empty());
  EXPECT_TRUE(catalog.creations.front().displayNames.empty());
}

TEST_F(MappingProfilesTest, ASheetThatNoLongerAppliesClosesWithoutAWord) {
  catalog.profiles[profileUuid(1)] = {mappingProfileNamed(11, "Mine")};
  catalog.answer = profileUuid(21);
  const std::vector<std::function<void(const ButtonMappingProfileCreation&)>> changes{
      // Another remote selected.
      [this](const auto&) { settings->profiles().selectRemoteProfile(profileUuid(2)); },
      // Another mapping edited.
      [this](const auto&) { page().editingMappingProfileID = profileUuid(11); },
      // Another sheet opened in its place.
      [this](const auto&) { profiles().beginSavingMappingProfile(); },
      // The sheet closed already.
      [this](const auto&) { profiles().cancelSavingMappingProfile(); },
  };
  for (const auto& change : changes) {
    settings->profiles().selectRemoteProfile(profileUuid(1));
    page().editingMappingProfileID = std::nullopt;
    profiles().beginSavingMappingProfile();
    const ButtonMappingProfileCreation sheet = *page().mappingProfileCreation.get();
    change(sheet);
    profiles().saveMappingAsProfile(sheet);
    EXPECT_EQ(page().mappingProfileCreation.get(), std::nullopt);
  }
  EXPECT_TRUE(catalog.creations.empty());
  EXPECT_EQ(notices.current(), std::nullopt);
  EXPECT_TRUE(configurationLines().empty());
}

TEST_F(MappingProfilesTest, AFailedCreationClosesTheSheetWithAnErrorAndKeepsTheMapping) {
  catalog.profiles[profileUuid(1)] = {mappingProfileNamed(11, "Mine")};
  profiles().chooseMappingProfile(profileUuid(11));
  profiles().beginSavingMappingProfile();
  profiles().saveMappingAsProfile(*page().mappingProfileCreation.get());

  EXPECT_EQ(page().mappingProfileCreation.get(), std::nullopt);
  EXPECT_EQ(editing(), profileUuid(11));
  EXPECT_EQ(page().savingMappingProfileError.get(), "The profile could not be saved.");
  const auto& notice = notices.current();
  ASSERT_TRUE(notice.has_value());
  EXPECT_EQ(notice->tier, NoticeTier::error);
  EXPECT_EQ(notice->title, "The profile could not be saved.");
  EXPECT_EQ(notice->text, std::nullopt);
  EXPECT_EQ(notice->position, NoticePosition::center);
  EXPECT_EQ(notice->dismissal, Notice::Dismissal(Notice::Automatic{6.0}));
  EXPECT_TRUE(notice->dismissible);
  const auto lines = configurationLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(" action=copy phase=completed result=failed reason=storage_failed"),
            std::string::npos);
  expectButtonConfigurationLinesFit(lines, 2);
  // The notice leaves on its own.
  queue.advance(std::chrono::milliseconds(6000));
  EXPECT_EQ(notices.current(), std::nullopt);
}

// ---- The macro choices ----

TEST_F(MappingProfilesTest, TheMacrosShownForASearch) {
  std::vector<ButtonLibraryAction> eleven;
  for (int i = 1; i <= 11; ++i) {
    eleven.push_back(macroNamed("m" + std::to_string(i), "Macro " + std::to_string(i)));
  }
  eleven[4].name = "Café au lait";
  const std::vector<ButtonLibraryAction> ten(eleven.begin(), eleven.begin() + 10);
  const auto ids = [](const std::vector<ButtonLibraryAction>& shown) {
    std::vector<std::string> listed;
    for (const auto& macro : shown) {
      listed.push_back(macro.id);
    }
    return listed;
  };
  const auto first = [&eleven](std::size_t count) {
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < count; ++i) {
      listed.push_back(eleven[i].id);
    }
    return listed;
  };
  struct Case {
    const std::vector<ButtonLibraryAction>& library;
    std::string search;
    std::vector<std::string> shown;
  };
  const std::vector<Case> cases{
      {eleven, "", first(10)},
      {eleven, " ", first(10)},
      {eleven, "\n\t", first(10)},
      {ten, "", first(10)},
      {eleven, " cafe", {"m5"}},
      {eleven, "CAFÉ AU", {"m5"}},
      {eleven, "macro 1", {"m1", "m10", "m11"}},
      {eleven, "tea", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search);
    EXPECT_EQ(ids(visibleMappingMacros(c.library, c.search)), c.shown);
  }
}

TEST_F(MappingProfilesTest, AMissingBoundMacroWarnsAndSelectsNoCard) {
  const std::vector<ButtonLibraryAction> library{macroNamed("a", "Alpha", 1),
                                                 macroNamed("b", "Beta", 3)};
  const auto withMacro = [](ButtonAction action, std::optional<std::string> id) {
    ConfiguredButtonAction bound = configured(action);
    bound.macroID = std::move(id);
    return bound;
  };
  struct Case {
    ConfiguredButtonAction configured;
    bool missing;
    std::vector<bool> selected;
  };
  const std::vector<Case> cases{
      {withMacro(ButtonAction::combinationAction, "b"), false, {false, true}},
      {withMacro(ButtonAction::combinationAction, "gone"), true, {false, false}},
      {withMacro(ButtonAction::combinationAction, std::nullopt), true, {false, false}},
      {withMacro(ButtonAction::commandCopy, "b"), false, {false, false}},
      {withMacro(ButtonAction::disabled, std::nullopt), false, {false, false}},
  };
  for (const Case& c : cases) {
    const auto layout = mappingMacroChoicesLayout(library, "", c.configured, texts);
    EXPECT_EQ(layout.missingMacro, c.missing);
    std::vector<bool> selected;
    for (const auto& card : layout.cards) {
      selected.push_back(card.selected);
    }
    EXPECT_EQ(selected, c.selected);
  }
  const auto layout =
      mappingMacroChoicesLayout(library, "", configured(ButtonAction::disabled), texts);
  EXPECT_EQ(layout.title, "Combination");
  EXPECT_EQ(layout.cards.at(1).stepCount, "Steps: 3");
}

TEST_F(MappingProfilesTest, ACardBindsItsMacroKeepingTheShortcutAndWritesAgainWhenSelected) {
  catalog.library = {macroNamed("a", "Alpha"), macroNamed("b", "Beta")};
  ConfiguredButtonAction shortcut = configured(ButtonAction::customShortcut);
  shortcut.shortcut = CustomKeyboardShortcut{0x08, 0x100000, "C"};
  settings->profiles().setBaseBinding(shortcut, B::ok, T::singleClick, profileUuid(1));
  const ShortcutEditingTarget target{B::ok, T::singleClick};
  page().mappingEditingTarget = target;

  const auto inForce = [this] {
    return view->mappingEditor().mappingConfiguration(B::ok, T::singleClick);
  };
  view->bindingEditor().chooseMappingMacro(target, inForce(), "b");
  ConfiguredButtonAction expected = shortcut;
  expected.action = ButtonAction::combinationAction;
  expected.macroID = "b";
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::ok, T::singleClick), expected);
  EXPECT_EQ(mappingMacroChoicesLayout(view->ports().mappingEditor.source, target, texts)
                .cards.at(1)
                .selected,
            true);

  view->bindingEditor().chooseMappingMacro(target, inForce(), "b");
  std::size_t writes = 0;
  for (const std::string& line : configurationLines()) {
    writes += line.ends_with(" action=write phase=requested result=requested") ? 1 : 0;
  }
  EXPECT_EQ(writes, 2u);
  EXPECT_EQ(page().mappingActionSave->outcome, Outcome::saved);
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::ok, T::singleClick), expected);
}

TEST_F(MappingProfilesTest, ManagingMacrosShowsTheCombinationsOfTheMacrosSection) {
  page().mappingActionFilter = MappingActionFilter::basicKeys;
  page().mappingMacroSearch = "alpha";
  view->bindingEditor().manageMappingMacros();
  EXPECT_EQ(page().mappingActionFilter.get(), MappingActionFilter::combinations);
  EXPECT_EQ(page().mappingMacroSearch.get(), "");
  EXPECT_EQ(view->navigation().selectedSection.get(), SettingsSection{"macros"});
}

}  // namespace
}  // namespace kestrune::test
