// The settings window's state as a new content starts it, and its handlers as ordered lists of
// what they do, on a recording coordinator and a virtual main queue.

#include <string>
#include <vector>

#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using Calls = std::vector<std::string>;
using Outcome = ButtonMappingWriteRecovery::Outcome;

// ---- Construction ----

TEST_F(SettingsViewTest, ANewContentOpensOnTheMappingPageWithNothingOpen) {
  SettingsView& window = makeView();
  const SettingsMappingPage& mapping = window.mapping();
  EXPECT_EQ(selected(), SettingsSection::mapping());
  EXPECT_EQ(mapping.selectedRemoteButton.get(), RemoteButton::ok);
  EXPECT_EQ(mapping.mappingEditingTarget.get(), std::nullopt);
  EXPECT_EQ(mapping.mappingHoldEditingButton.get(), std::nullopt);
  EXPECT_EQ(mapping.mappingActionFilter.get(), MappingActionFilter::all);
  EXPECT_EQ(mapping.gestureTimingDraft.get(), (RemoteButtonGestureTiming{300, 550, std::nullopt}));
  EXPECT_EQ(mapping.mappingActionSave.get().target, std::nullopt);
  EXPECT_EQ(mapping.mappingProfileCreation.get(), std::nullopt);
  EXPECT_NE(mapping.mappingActionSave.get().receipt, mapping.mappingHoldSave.get().receipt);
  EXPECT_TRUE(window.connection().showsPreviouslyConnectedDevices.get());
  EXPECT_EQ(window.minimumContentSize(), (SettingsContentSize{980, 732}));
  // The permissions were read when the content was made.
  SettingsViewOptions options;
  permissionState = {lumaro::platform::BluetoothAuthorization::allowedAlways, true, false};
  SettingsView& again = makeView();
  EXPECT_EQ(again.permissions().bluetoothAuthorization.get(),
            lumaro::platform::BluetoothAuthorization::allowedAlways);
  EXPECT_TRUE(again.permissions().inputMonitoringGranted.get());
}

TEST_F(SettingsViewTest, AHoldEditorWinsOverABindingEditor) {
  SettingsViewOptions options;
  options.initialMappingEditingButton = RemoteButton::back;
  options.initialMappingEditingTrigger = ButtonTrigger::doubleClick;
  options.initialMappingHoldEditingButton = RemoteButton::up;
  SettingsView& window = makeView(options);
  EXPECT_EQ(window.mapping().selectedRemoteButton.get(), RemoteButton::up);
  EXPECT_EQ(window.mapping().mappingHoldEditingButton.get(), RemoteButton::up);
  EXPECT_EQ(window.mapping().mappingEditingTarget.get(), std::nullopt);

  options.initialMappingHoldEditingButton.reset();
  SettingsView& binding = makeView(options);
  EXPECT_EQ(binding.mapping().selectedRemoteButton.get(), RemoteButton::back);
  ASSERT_TRUE(binding.mapping().mappingEditingTarget.get());
  EXPECT_EQ(binding.mapping().mappingEditingTarget.get()->id(), "back-doubleClick");
}

TEST_F(SettingsViewTest, TheFirstFilterIsTheOneNamedExactlyElseAll) {
  const std::pair<const char*, MappingActionFilter> cases[] = {
      {"basicKeys", MappingActionFilter::basicKeys},
      {"hold", MappingActionFilter::hold},
      {"nonsense", MappingActionFilter::all},
      {"basic_keys", MappingActionFilter::all},
      {"", MappingActionFilter::all},
  };
  for (const auto& [raw, filter] : cases) {
    SCOPED_TRACE(raw);
    SettingsViewOptions options;
    options.initialMappingActionFilter = raw;
    EXPECT_EQ(makeView(options).mapping().mappingActionFilter.get(), filter);
  }
}

TEST_F(SettingsViewTest, EverySaveScenarioShowsItsFeedbackAndOtherTextsNone) {
  const lumaro::Uuid remote = profileUuid(3);
  settings->profiles().selectedRemoteProfileID = remote;
  const lumaro::Uuid edited = profileUuid(9);
  ConfiguredButtonAction paste;
  paste.action = ButtonAction::commandPaste;

  struct Case {
    const char* scenario;
    std::optional<Outcome> outcome;
    bool cleared = false;
    bool clearFailed = false;
    bool retriesPaste = false;
  };
  const Case cases[] = {
      {"success", Outcome::saved},
      {"hold_cleared", Outcome::saved, true},
      {"hold_clear_failed", Outcome::saved, false, true},
      {"failure", Outcome::failed, false, false, true},
      {"unknown", Outcome::unknown},
      {"Success", std::nullopt},
      {"create", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    SettingsViewOptions options;
    options.initialMappingSaveScenario = c.scenario;
    options.initialMappingEditingButton = RemoteButton::menu;
    options.initialMappingEditingTrigger = ButtonTrigger::longPress;
    options.initialMappingProfileID = edited;
    const ButtonMappingSaveState& save = makeView(options).mapping().mappingActionSave.get();
    EXPECT_EQ(save.outcome, c.outcome);
    if (!c.outcome) {
      EXPECT_EQ(save.target, std::nullopt);
      continue;
    }
    EXPECT_EQ(save.target, (ButtonMappingSaveTarget{edited, remote, RemoteButton::menu,
                                                    ButtonTrigger::longPress}));
    EXPECT_EQ(save.holdClearedByActionChange, c.cleared);
    EXPECT_EQ(save.holdClearFailedByActionChange, c.clearFailed);
    EXPECT_EQ(save.retry, c.retriesPaste ? std::optional<ButtonMappingSaveState::Retry>(
                                               ButtonMappingSaveState::RetryAction{paste})
                                         : std::nullopt);
    EXPECT_TRUE(save.holdActions.empty());
    EXPECT_EQ(save.holdMode, std::nullopt);
    EXPECT_EQ(view->mapping().mappingProfileCreation.get(), std::nullopt);
  }
}

TEST_F(SettingsViewTest, TheProfileScenariosAskToSaveTheBaseKeysUnderANewName) {
  settings->profiles().selectedRemoteProfileID = profileUuid(3);
  for (const char* scenario : {"create", "copy"}) {
    SCOPED_TRACE(scenario);
    SettingsViewOptions options;
    options.initialMappingSaveScenario = scenario;
    const auto created = makeView(options).mapping().mappingProfileCreation.get();
    ASSERT_TRUE(created);
    EXPECT_EQ(created->sourceProfileID, std::nullopt);
    EXPECT_EQ(created->deviceID, profileUuid(3));
    EXPECT_EQ(created->sourceName, "Base keys");
    EXPECT_EQ(created->name, "New Key Profile");
    EXPECT_EQ(view->mapping().mappingActionSave.get().outcome, std::nullopt);

    options.initialMappingProfileID = profileUuid(9);
    const auto copied = makeView(options).mapping().mappingProfileCreation.get();
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->sourceProfileID, profileUuid(9));
    EXPECT_EQ(copied->sourceName, "Base keys");
    EXPECT_EQ(copied->name, "Key Profile Copy");
  }
}

TEST_F(SettingsViewTest, EveryFieldOfEveryRoleAnnouncesItsChange) {
  SettingsView& window = makeView();
  int changes = 0;
  auto subscription = window.stateChanged().connect([&] { ++changes; });
  window.mapping().mappingMacroSearch = "copy";
  window.connection().showsPreviouslyConnectedDevices = false;
  window.applications().scrollRegionCountdowns = {{profileUuid(1), 3}};
  window.statistics().selectedStatisticsDate = lumaro::Date{};
  window.about().configurationImportSequence = 1;
  window.permissions().isMappingPermissionAlertPresented = true;
  window.navigation().preservesMappingContextOnNavigation = true;
  EXPECT_EQ(changes, 7);
}

TEST_F(SettingsViewTest, TheVersionIsTheBundlesElseUnknown) {
  EXPECT_EQ(makeView().currentVersion(), texts.text("common.value.unknown"));
  EXPECT_NE(texts.text("common.value.unknown"), "common.value.unknown");
  lumaro::platform::PropertyListDictionary info;
  info["CFBundleShortVersionString"] = lumaro::platform::PropertyList(std::string("2.0.0"));
  bundle = lumaro::platform::BundleInformation(info);
  EXPECT_EQ(makeView().currentVersion(), "2.0.0");
}

// ---- The page of the selected section ----

TEST_F(SettingsViewTest, TheMappingCanvasFollowsTheSelectedRemotesModel) {
  settings->profiles().remoteDeviceProfiles = {
      remoteProfile(1, XiaomiRemoteModel::chromecastVoiceRemote),
      remoteProfile(2, XiaomiRemoteModel::appleSiriRemoteA2854),
      remoteProfile(3, XiaomiRemoteModel::rc001)};
  SettingsView& window = makeView();
  const std::pair<std::optional<int>, SettingsMappingCanvas> cases[] = {
      {1, SettingsMappingCanvas::chromecast},
      {2, SettingsMappingCanvas::remote},
      {3, SettingsMappingCanvas::remote},
      {std::nullopt, SettingsMappingCanvas::remote},
  };
  for (const auto& [profile, canvas] : cases) {
    SCOPED_TRACE(profile.value_or(0));
    settings->profiles().selectedRemoteProfileID =
        profile ? std::optional(profileUuid(*profile)) : std::nullopt;
    const SettingsPageRoute route = window.selectedPage();
    EXPECT_EQ(route.page, SettingsPage::mapping);
    EXPECT_EQ(route.canvas, canvas);
  }
}

TEST_F(SettingsViewTest, TheAboutPagesImportTaskIsKeyedByThePendingRequest) {
  SettingsViewOptions options;
  options.initialSection = SettingsSection::permissions();
  SettingsView& window = makeView(options);
  EXPECT_EQ(window.selectedPage().importTask, SettingsPageRoute::ImportTask{std::nullopt});
  importRequests.pendingRequest = ButtonProfileImportRequest{"/nowhere.lumaro", 42};
  EXPECT_EQ(window.selectedPage().importTask, SettingsPageRoute::ImportTask{42});
}

// ---- Handlers ----

TEST_F(SettingsViewTest, AppearingOnTheMappingPageRunsItsStepsInOrder) {
  importRequests.pendingRequest = ButtonProfileImportRequest{"/nowhere.json", 1};
  makeView().appeared();
  // The unreadable file sends the window to the about page, a change of section like any.
  EXPECT_EQ(calls, (Calls{"store", "noteMappingPageVisibility(true)", "noteMappingPageEntered",
                          "refreshRemoteDeviceNamesForPage", "permissions", "login item", "release",
                          "drop request", "store", "noteMappingPageVisibility(false)", "release"}));
  EXPECT_EQ(navigation.currentSection.get(), SettingsSection::about());
  EXPECT_EQ(navigation.visibleSections.get(), view->visibleSections());
}

TEST_F(SettingsViewTest, AppearingElsewhereNeitherShowsNorWaitsForTheMappingRemote) {
  SettingsViewOptions options;
  options.initialSection = SettingsSection::statistics();
  makeView(options).appeared();
  EXPECT_EQ(calls,
            (Calls{"store", "noteMappingPageVisibility(false)", "refreshRemoteDeviceNamesForPage",
                   "permissions", "login item", "release"}));
}

TEST_F(SettingsViewTest, ChangingSectionRunsItsStepsInOrder) {
  showView(SettingsSection::mapping());
  coordinator.mapping.learningActive = true;
  view->connection().isCapturingMacMicrophoneShortcut = true;
  select("statistics");
  EXPECT_EQ(calls, (Calls{"store", "noteMappingPageVisibility(false)",
                          "registerMacMicrophoneShortcutAgain",
                          "cancelButtonGestureLearning(left_mapping_page)", "release"}));
  EXPECT_FALSE(view->connection().isCapturingMacMicrophoneShortcut.get());

  calls.clear();
  select("connection");
  EXPECT_EQ(calls, (Calls{"store", "noteMappingPageVisibility(false)",
                          "cancelButtonGestureLearning(left_mapping_page)",
                          "refreshRemoteDeviceNamesForPage", "release"}));

  calls.clear();
  coordinator.mapping.learningActive = false;
  select("mapping");
  EXPECT_EQ(calls, (Calls{"store", "noteMappingPageVisibility(true)", "noteMappingPageEntered",
                          "refreshRemoteDeviceNamesForPage", "release"}));

  // The pages of the macro feature keep the binding editor.
  for (const char* section : {"macros", "buttonProfiles"}) {
    SCOPED_TRACE(section);
    calls.clear();
    select(section);
    EXPECT_EQ(calls, (Calls{"store", "noteMappingPageVisibility(false)"}));
  }
  // Selecting the section already shown is no change.
  calls.clear();
  select("buttonProfiles");
  EXPECT_EQ(calls, Calls{});
}

TEST_F(SettingsViewTest, AJumpToABindingKeepsItsRemoteOnceAndALaterEntryWaits) {
  showView(SettingsSection::applications());
  view->navigation().preservesMappingContextOnNavigation = true;
  select("mapping");
  EXPECT_EQ(calls, (Calls{"store", "noteMappingPageVisibility(true)",
                          "refreshRemoteDeviceNamesForPage", "release"}));
  EXPECT_FALSE(view->navigation().preservesMappingContextOnNavigation.get());

  select("applications");
  calls.clear();
  select("mapping");
  EXPECT_EQ(calls, (Calls{"store", "noteMappingPageVisibility(true)", "noteMappingPageEntered",
                          "refreshRemoteDeviceNamesForPage", "release"}));
}

TEST_F(SettingsViewTest, DisappearingEndsWhatTheContentStarted) {
  showView(SettingsSection::connection());
  view->connection().isCapturingMacMicrophoneShortcut = true;
  view->disappeared();
  EXPECT_EQ(calls, (Calls{"noteMappingPageVisibility(false)", "registerMacMicrophoneShortcutAgain",
                          "cancelButtonGestureLearning(settings_closed)", "release"}));
  // Nothing is followed once it is gone.
  calls.clear();
  navigation.requestedSection = SettingsSection::about();
  becameActive.emit();
  EXPECT_EQ(calls, Calls{});
  EXPECT_EQ(selected(), SettingsSection::connection());
}

TEST_F(SettingsViewTest, ANavigationRequestIsTakenWhenTheContentAppearsAndWhileShown) {
  navigation.requestedSection = SettingsSection::connection();
  makeView().appeared();
  EXPECT_EQ(selected(), SettingsSection::connection());
  EXPECT_EQ(navigation.requestedSection.get(), std::nullopt);
  EXPECT_EQ(navigation.currentSection.get(), SettingsSection::connection());

  navigation.requestedSection = SettingsSection::transcripts();
  EXPECT_EQ(selected(), SettingsSection::transcripts());
  EXPECT_EQ(navigation.requestedSection.get(), std::nullopt);
}

TEST_F(SettingsViewTest, HooksHidingTheirPagesSendTheWindowToAbout) {
  privateFeature.isFeatureVisible = true;
  macroFeature.isFeatureVisible = true;
  macroFeature.isButtonProfilesVisible = true;
  enum class Hook { privateFeature, macros };
  struct Case {
    const char* section;
    Hook hidden;
    const char* shown;
  };
  const Case cases[] = {
      {"privateFeature", Hook::privateFeature, "about"},
      {"macros", Hook::privateFeature, "macros"},
      {"macros", Hook::macros, "about"},
      // Button profiles stay while the hook still shows them.
      {"buttonProfiles", Hook::macros, "buttonProfiles"},
      {"privateFeature", Hook::macros, "privateFeature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + " shown as " + c.shown);
    showView({c.section});
    (c.hidden == Hook::macros ? macroFeature.isFeatureVisible : privateFeature.isFeatureVisible) =
        false;
    EXPECT_EQ(selected(), SettingsSection{c.shown});
    privateFeature.isFeatureVisible = true;
    macroFeature.isFeatureVisible = true;
  }
  showView({"buttonProfiles"});
  macroFeature.isButtonProfilesVisible = false;
  macroFeature.isFeatureVisible = false;
  EXPECT_EQ(selected(), SettingsSection::about());
  // An assignment of the same value is no change.
  showView({"macros"});
  macroFeature.isFeatureVisible = false;
  EXPECT_EQ(selected(), SettingsSection{"macros"});
}

// ---- The permission prompt and the wait it starts ----

TEST_F(SettingsViewTest, ThePromptsButtonsWaitOrSwitchCustomMappingOff) {
  showView(SettingsSection::mapping());
  settings->preferences().customMappingEnabled = true;
  view->permissions().isMappingPermissionAlertPresented = true;
  auto waiting = view->permissions().isWaitingForMappingPermissions.onDidChange(
      [this](const bool& value) { calls.push_back(value ? "waiting" : "not waiting"); });
  auto section = view->navigation().selectedSection.onWillChange(
      [this](const SettingsSection& value) { calls.push_back(value.rawValue); });
  view->permissionPromptOpenChosen();
  EXPECT_EQ(calls[0], "waiting");
  EXPECT_EQ(calls[1], "permissions");
  EXPECT_EQ(calls.back(), "applyHIDSettings(true, true)");
  EXPECT_EQ(view->selectedPage().page, SettingsPage::about);
  EXPECT_FALSE(view->permissions().isMappingPermissionAlertPresented.get());
  EXPECT_TRUE(settings->preferences().customMappingEnabled.get());

  calls.clear();
  view->permissions().isMappingPermissionAlertPresented = true;
  view->permissionPromptCancelChosen();
  EXPECT_EQ(calls, Calls{"applyHIDSettings(true, true)"});
  EXPECT_FALSE(settings->preferences().customMappingEnabled.get());
  EXPECT_FALSE(view->permissions().isMappingPermissionAlertPresented.get());
}

TEST_F(SettingsViewTest, ActivationResumesCustomMappingOnlyWithBothPermissions) {
  showView(SettingsSection::about());
  view->permissions().isWaitingForMappingPermissions = true;
  permissionState = {lumaro::platform::BluetoothAuthorization::allowedAlways, true, false};
  becameActive.emit();
  EXPECT_EQ(calls, (Calls{"permissions", "login item"}));
  EXPECT_TRUE(view->permissions().isWaitingForMappingPermissions.get());

  calls.clear();
  permissionState.accessibility = true;
  becameActive.emit();
  becameActive.emit();
  EXPECT_EQ(calls, (Calls{"permissions", "login item", "applyHIDSettings(true, true)",
                          "permissions", "login item"}));
  EXPECT_FALSE(view->permissions().isWaitingForMappingPermissions.get());
}

TEST_F(SettingsViewTest, EndingACaptureRegistersTheShortcutAgainOnce) {
  SettingsView& window = makeView();
  window.endMacMicrophoneShortcutCapture();
  EXPECT_EQ(calls, Calls{});
  window.connection().isCapturingMacMicrophoneShortcut = true;
  coordinator.audio.shortcutRegisters = false;
  window.endMacMicrophoneShortcutCapture();
  window.endMacMicrophoneShortcutCapture();
  EXPECT_EQ(calls, Calls{"registerMacMicrophoneShortcutAgain"});
  EXPECT_FALSE(window.connection().isCapturingMacMicrophoneShortcut.get());
}

}  // namespace
}  // namespace kestrune::test
