// The button bindings: lookups across a profile's own bindings, the shared ones, the tables and
// the defaults; the writers and what each one stores; the reset with its shadow bindings; and the
// continuous-recording experiment, which borrows the power button.

#include <gtest/gtest.h>

#include "tests/support/settings/SettingsStoreFixture.h"
#include "tests/support/settings/StubSettingsFeatureHooks.h"

namespace kestrune {
namespace {

using lumaro::Uuid;
using test::configured;
using test::profileUuid;
using test::remoteProfile;
using test::SettingsDomain;
using B = RemoteButton;
using T = ButtonTrigger;
using A = ButtonAction;

CustomKeyboardShortcut shortcutC() {
  CustomKeyboardShortcut shortcut;
  shortcut.keyCode = 8;
  shortcut.modifierFlagsRawValue = 1 << 20;
  shortcut.keyLabel = "C";
  return shortcut;
}

// Every field of a record in use.
ConfiguredButtonAction fullRecord(A action) {
  auto record = configured(action);
  record.shortcut = shortcutC();
  record.applicationProfileID = profileUuid(90);
  record.macroID = "macro-1";
  return record;
}

UnifiedButtonBinding binding(std::optional<Uuid> profile, B button, T trigger, A action) {
  return {profile, button, trigger, configured(action)};
}

// Three profiles, the first selected; the second binds "ok" to copying in its own tables.
class AppSettingsBindings : public ::testing::Test {
 protected:
  AppSettingsBindings() {
    auto second = remoteProfile(2, XiaomiRemoteModel::rc003);
    second.mappings = test::ownMappings();
    settings = domain.loadWithProfiles(
        {remoteProfile(1, XiaomiRemoteModel::rc001), second, remoteProfile(3)}, profileUuid(1));
    domain.recording.clear();
  }

  const std::vector<std::string>& operations() const { return domain.recording.operations(); }
  const RemoteDeviceMappings& mappingsOf(int number) const {
    for (const auto& profile : settings->profiles().remoteDeviceProfiles.get()) {
      if (profile.id == profileUuid(number)) {
        return profile.mappings;
      }
    }
    throw std::logic_error("no such profile");
  }

  SettingsDomain domain;
  std::unique_ptr<AppSettings> settings;
};

TEST_F(AppSettingsBindings, LookupsGoThroughOwnSharedTableAndDefaultLayers) {
  settings->profiles().unifiedBaseBindings.set({
      binding(std::nullopt, B::home, T::singleClick, A::missionControl),
      binding(profileUuid(3), B::home, T::singleClick, A::lockScreen),
      binding(profileUuid(3), B::home, T::singleClick, A::screenshot),
      binding(std::nullopt, B::menu, T::longPress, A::commandFind),
  });
  settings->profiles().setAction(A::commandPaste, B::ok, T::doubleClick);
  struct Case {
    std::optional<Uuid> profile;
    B button;
    T trigger;
    A expected;
  };
  const Case cases[] = {
      // The shared binding for every profile without its own; the first of two duplicates.
      {profileUuid(1), B::home, T::singleClick, A::missionControl},
      {profileUuid(2), B::home, T::singleClick, A::missionControl},
      {profileUuid(3), B::home, T::singleClick, A::lockScreen},
      {profileUuid(2), B::menu, T::longPress, A::commandFind},
      // The selected profile's tables are the mirrors; another profile's are its record's, over
      // the default table.
      {profileUuid(1), B::ok, T::doubleClick, A::commandPaste},
      {profileUuid(1), B::ok, T::singleClick, A::returnKey},
      {profileUuid(2), B::ok, T::singleClick, A::commandCopy},
      {profileUuid(2), B::ok, T::doubleClick, A::disabled},
      {profileUuid(3), B::back, T::singleClick, A::deleteBackward},
      {profileUuid(3), B::youtube, T::singleClick, A::disabled},
      // No profile, or one that does not exist: the selected profile answers.
      {std::nullopt, B::ok, T::doubleClick, A::commandPaste},
      {profileUuid(77), B::ok, T::doubleClick, A::commandPaste},
      {profileUuid(77), B::ok, T::singleClick, A::returnKey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.profile ? c.profile->uuidString() : "none") << " "
                                    << lumaro::toRaw(c.button) << " " << lumaro::toRaw(c.trigger));
    EXPECT_EQ(settings->profiles().configuredBaseAction(c.button, c.trigger, c.profile).action,
              c.expected);
  }
  EXPECT_TRUE(settings->profiles().hasExplicitBaseBinding(B::home, T::singleClick, profileUuid(2)));
  EXPECT_FALSE(settings->profiles().hasExplicitBaseBinding(B::ok, T::doubleClick, profileUuid(1)));

  // A binding of its own for one profile; the others keep the shared one.
  settings->profiles().setBaseBinding(configured(A::commandUndo), B::home, T::singleClick,
                                      profileUuid(2));
  EXPECT_EQ(
      settings->profiles().configuredBaseAction(B::home, T::singleClick, profileUuid(2)).action,
      A::commandUndo);
  EXPECT_EQ(
      settings->profiles().configuredBaseAction(B::home, T::singleClick, profileUuid(1)).action,
      A::missionControl);
  // Writing a duplicated key leaves one binding, at the end.
  settings->profiles().setBaseBinding(configured(A::commandRedo), B::home, T::singleClick,
                                      profileUuid(3));
  const auto& list = settings->profiles().unifiedBaseBindings.get();
  EXPECT_EQ(std::ranges::count(list, std::optional(profileUuid(3)),
                               &UnifiedButtonBinding::remoteProfileID),
            1);
  EXPECT_EQ(list.back(), binding(profileUuid(3), B::home, T::singleClick, A::commandRedo));
}

TEST_F(AppSettingsBindings, WithNothingSelectedTheDefaultTablesAnswer) {
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::ok, T::singleClick).action, A::returnKey);
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::youtube, T::singleClick).action,
            A::disabled);
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::ok, T::doubleClick),
            ConfiguredButtonAction::disabled());
  EXPECT_EQ(settings->profiles().configuredAction(B::ok, T::singleClick).action, A::returnKey);
}

TEST_F(AppSettingsBindings, ABindingOfAnotherProfileChangesOnlyTheUnifiedList) {
  const auto mirrors = settings->profiles().buttonBindings.get();
  const auto profiles = settings->profiles().remoteDeviceProfiles.get();
  settings->interaction().interactionSettings.set(
      {300, 550, {{"ok", "repeatSingle"}}, std::nullopt});
  domain.recording.clear();
  std::vector<std::optional<Uuid>> told;
  const lumaro::Subscription hearing = settings->interaction().interactionModeChanged().connect(
      [&](std::optional<Uuid> id) { told.push_back(id); });

  settings->profiles().setBaseBinding(configured(A::commandCopy), B::ok, T::singleClick,
                                      profileUuid(2));
  EXPECT_EQ(operations(),
            (std::vector<std::string>{"write unifiedBaseBindings", "write unifiedBaseBindings"}));
  EXPECT_EQ(told, (std::vector<std::optional<Uuid>>{profileUuid(1), profileUuid(1)}));
  EXPECT_EQ(settings->profiles().buttonBindings.get(), mirrors);
  EXPECT_EQ(settings->interaction().interactionSettings->modes.at("ok"), "repeatSingle");
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->at(1), profiles.at(1));
}

TEST_F(AppSettingsBindings, ABindingOfTheSelectedProfileFillsTheMirrorsAndTheProfile) {
  settings->interaction().interactionSettings.set(
      {300, 550, {{"up", "repeatSingle"}}, std::nullopt});
  domain.recording.clear();

  // The macro stays in the unified list; the mirrors take the action, shortcut and application.
  const auto record = fullRecord(A::customShortcut);
  EXPECT_TRUE(settings->profiles().writeBaseBinding(record, B::up, T::singleClick, profileUuid(1)));
  EXPECT_EQ(settings->profiles().buttonBindings->at(B::up), A::customShortcut);
  EXPECT_EQ(settings->profiles().buttonShortcuts->at(B::up), shortcutC());
  EXPECT_EQ(settings->profiles().buttonApplicationProfileIDs->at(B::up), profileUuid(90));
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::up, T::singleClick, profileUuid(1)),
            record);
  EXPECT_EQ(mappingsOf(1).buttonBindings.at("up"), A::customShortcut);
  EXPECT_EQ(mappingsOf(1).buttonShortcuts.at("up"), shortcutC());
  // C with a modifier cannot repeat: the repeat goes back to once, in the profile too.
  EXPECT_EQ(settings->interaction().interactionSettings->modes.at("up"), "once");
  EXPECT_EQ(mappingsOf(1).interactionSettings->modes.at("up"), "once");

  // A double click lands in the secondary table whole; no shortcut removes the mirror's.
  settings->profiles().setBaseBinding(record, B::menu, T::doubleClick, profileUuid(1));
  EXPECT_EQ(settings->profiles().secondaryButtonBindings->at(B::menu).at(T::doubleClick), record);
  settings->profiles().setBaseBinding(configured(A::arrowUp), B::up, T::singleClick,
                                      profileUuid(1));
  EXPECT_FALSE(settings->profiles().buttonShortcuts->contains(B::up));
  EXPECT_FALSE(settings->profiles().buttonApplicationProfileIDs->contains(B::up));
  EXPECT_FALSE(mappingsOf(1).buttonApplicationProfileIDs.has_value());
}

TEST_F(AppSettingsBindings, WritesReadBackWhatStorageHolds) {
  EXPECT_TRUE(settings->profiles().writeBaseBinding(configured(A::commandCopy), B::ok, T::longPress,
                                                    profileUuid(2)));
  // Storage that does not hold a readable list after the write: false, the change in memory
  // stays; reloading changes nothing.
  {
    auto spoil = settings->profiles().unifiedBaseBindings.subscribe(
        [&](const auto&) { domain.setJson("unifiedBaseBindings", "[{\"button\":\"nothing\"}]"); });
    EXPECT_FALSE(settings->profiles().writeBaseBinding(configured(A::commandCut), B::ok,
                                                       T::longPress, profileUuid(2)));
    EXPECT_EQ(settings->profiles().configuredBaseAction(B::ok, T::longPress, profileUuid(2)).action,
              A::commandCut);
  }
  const auto list = settings->profiles().unifiedBaseBindings.get();
  EXPECT_FALSE(settings->profiles().reloadBaseMapping());
  EXPECT_EQ(settings->profiles().unifiedBaseBindings.get(), list);

  domain.setJson(
      "unifiedBaseBindings",
      R"([{"button":"tv","trigger":"doubleClick","configured":{"action":"lockScreen"}}])");
  domain.recording.clear();
  EXPECT_TRUE(settings->profiles().reloadBaseMapping());
  EXPECT_EQ(settings->profiles().unifiedBaseBindings.get(),
            (std::vector{binding(std::nullopt, B::tv, T::doubleClick, A::lockScreen)}));
  // The tables are read back too; storage agrees with them, so none is written.
  EXPECT_EQ(operations(), (std::vector<std::string>{
                              "read unifiedBaseBindings", "write unifiedBaseBindings",
                              "read buttonBindings", "read buttonShortcuts",
                              "read buttonApplicationProfileIDs", "read secondaryButtonBindings"}));
}

TEST_F(AppSettingsBindings, ReloadingBringsBackTheTablesStorageHolds) {
  settings->profiles().setBaseBinding(configured(A::commandCopy), B::ok, T::singleClick,
                                      profileUuid(3));
  const auto single = settings->profiles().configuredBaseAction(B::menu, T::singleClick);
  const auto doubleClick = settings->profiles().configuredBaseAction(B::menu, T::doubleClick);
  for (const char* key : {"unifiedBaseBindings", "buttonBindings", "secondaryButtonBindings"}) {
    domain.faults.dropWrites(key);
  }
  settings->profiles().setBaseBinding(configured(A::escape), B::menu, T::singleClick,
                                      profileUuid(1));
  settings->profiles().setBaseBinding(configured(A::escape), B::menu, T::doubleClick,
                                      profileUuid(1));
  ASSERT_EQ(settings->profiles().configuredBaseAction(B::menu, T::doubleClick).action, A::escape);

  EXPECT_TRUE(settings->profiles().reloadBaseMapping());
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::menu, T::singleClick), single);
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::menu, T::doubleClick), doubleClick);
  // The selected profile's copy follows its tables.
  EXPECT_EQ(mappingsOf(1).buttonBindings.at("menu"), single.action);
  EXPECT_FALSE(mappingsOf(1).secondaryButtonBindings.contains("menu"));

  // A table that does not decode reads as a launch reads it: as none, so the defaults answer.
  domain.faults.heal("buttonBindings");
  settings->profiles().setAction(A::escape, B::menu);
  domain.setJson("buttonBindings", "{\"menu\":");
  EXPECT_TRUE(settings->profiles().reloadBaseMapping());
  EXPECT_EQ(settings->profiles().buttonBindings.get(), ProfileBindingStore::defaultBindings());
}

TEST_F(AppSettingsBindings, PerButtonWritersChangeOneTableAndCopyItIntoTheProfile) {
  settings->profiles().secondaryButtonBindings.set(
      {{B::ok, {{T::doubleClick, fullRecord(A::commandCopy)}}}});
  domain.recording.clear();

  // A new action keeps the record's shortcut and application, not its macro.
  settings->profiles().setAction(A::commandPaste, B::ok, T::doubleClick);
  auto expected = fullRecord(A::commandPaste);
  expected.macroID.reset();
  EXPECT_EQ(settings->profiles().secondaryButtonBindings->at(B::ok).at(T::doubleClick), expected);
  EXPECT_EQ(operations(), (std::vector<std::string>{"write secondaryButtonBindings",
                                                    "write remoteDeviceProfiles"}));
  // A trigger without a record: the action makes one, the other two writers change nothing.
  settings->profiles().setAction(A::commandFind, B::home, T::longPress);
  EXPECT_EQ(settings->profiles().secondaryButtonBindings->at(B::home).at(T::longPress),
            configured(A::commandFind));
  domain.recording.clear();
  settings->profiles().setApplicationProfileID(profileUuid(90), B::ok, T::longPress);
  settings->profiles().setShortcut(shortcutC(), B::menu, T::doubleClick);
  EXPECT_TRUE(operations().empty());
  settings->profiles().setShortcut(std::nullopt, B::ok, T::doubleClick);
  EXPECT_EQ(settings->profiles().secondaryButtonBindings->at(B::ok).at(T::doubleClick).shortcut,
            std::nullopt);

  // Single click: the three tables; no shortcut or application removes the entry.
  settings->profiles().setShortcut(shortcutC(), B::menu, T::singleClick);
  settings->profiles().setApplicationProfileID(profileUuid(90), B::menu, T::singleClick);
  settings->profiles().setAction(A::customShortcut, B::menu, T::singleClick);
  EXPECT_EQ(mappingsOf(1).buttonShortcuts.at("menu"), shortcutC());
  EXPECT_EQ(mappingsOf(1).buttonApplicationProfileIDs->at("menu"), profileUuid(90));
  EXPECT_EQ(mappingsOf(1).buttonBindings.at("menu"), A::customShortcut);
  settings->profiles().setShortcut(std::nullopt, B::menu);
  EXPECT_FALSE(settings->profiles().buttonShortcuts->contains(B::menu));
  // A shortcut action without its shortcut is executed as nothing.
  EXPECT_EQ(settings->profiles().action(B::menu, profileUuid(1)), A::disabled);
  EXPECT_EQ(settings->profiles().configuredAction(B::menu, T::singleClick),
            ConfiguredButtonAction::disabled());

  // Rapid press: only true entries; false on a button without one still stores and copies.
  settings->profiles().setAllowsRapidPress(true, B::up);
  EXPECT_EQ(mappingsOf(1).buttonRapidPressEnabled, (std::map<std::string, bool>{{"up", true}}));
  domain.recording.clear();
  settings->profiles().setAllowsRapidPress(false, B::down);
  EXPECT_EQ(operations(), (std::vector<std::string>{"write buttonRapidPressEnabled",
                                                    "write remoteDeviceProfiles"}));
  settings->profiles().setAllowsRapidPress(false, B::up);
  EXPECT_EQ(domain.json("buttonRapidPressEnabled"), "{}");
  EXPECT_EQ(mappingsOf(1).buttonRapidPressEnabled, std::nullopt);
  settings->profiles().setAllowsRapidPress(true, B::left);
  EXPECT_TRUE(settings->profiles().allowsRapidPress(B::left, profileUuid(77)));
  EXPECT_TRUE(settings->profiles().allowsRapidPress(B::left, std::nullopt));
  EXPECT_FALSE(settings->profiles().allowsRapidPress(B::left, profileUuid(2)));
}

TEST_F(AppSettingsBindings, TheOverrideAnswersBeforeTheStoredBindings) {
  std::vector<std::optional<Uuid>> asked;
  test::StubButtonOverrides overrides;
  settings->profiles().setButtonOverrides(&overrides);
  overrides.configuredActionAnswer = [&](std::optional<Uuid> id, B button,
                                         T trigger) -> std::optional<ConfiguredButtonAction> {
    asked.push_back(id);
    if (button == B::ok && trigger == T::singleClick) {
      return configured(A::customShortcut);  // without a shortcut: nothing
    }
    if (button == B::tv) {
      return configured(A::lockScreen);
    }
    return std::nullopt;
  };
  EXPECT_EQ(settings->profiles().configuredAction(B::ok, T::singleClick),
            ConfiguredButtonAction::disabled());
  EXPECT_EQ(settings->profiles().action(B::tv, profileUuid(2)), A::lockScreen);
  EXPECT_EQ(settings->profiles().action(B::ok, profileUuid(2)), A::disabled);
  EXPECT_EQ(settings->profiles().action(B::home, profileUuid(2)), A::showDesktop);
  EXPECT_EQ(asked, (std::vector<std::optional<Uuid>>{profileUuid(1), profileUuid(2), profileUuid(2),
                                                     profileUuid(2)}));
  // The stored lookup does not ask it.
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::tv, T::singleClick).action,
            A::appSwitcher);
}

TEST_F(AppSettingsBindings, MappingSnapshotTakesWhatTheDeviceDoesForSupportedButtons) {
  auto onlyOk = [](std::string_view raw) { return raw == "ok"; };
  EXPECT_EQ(settings->profiles().mappingProfileSnapshot(profileUuid(1), onlyOk),
            (ProfileBindingStore::MappingProfileSnapshot{
                {{profileUuid(1), B::ok, T::singleClick, configured(A::returnKey)}}, {}}));
  // An explicit "disabled" counts; the hold modes are the selected profile's for any device.
  settings->profiles().unifiedBaseBindings.set(
      {binding(std::nullopt, B::ok, T::longPress, A::disabled)});
  settings->interaction().interactionSettings.set(
      {300, 550, {{"ok", "repeatSingle"}, {"up", "once"}}, {}});
  EXPECT_EQ(settings->profiles().mappingProfileSnapshot(profileUuid(2), onlyOk),
            (ProfileBindingStore::MappingProfileSnapshot{
                {{profileUuid(2), B::ok, T::singleClick, configured(A::commandCopy)},
                 {profileUuid(2), B::ok, T::longPress, configured(A::disabled)}},
                {{"ok", "repeatSingle"}}}));
}

TEST_F(AppSettingsBindings, ResetShadowsSharedBindingsForTheSelectedProfileOnly) {
  settings->profiles().unifiedBaseBindings.set({
      binding(std::nullopt, B::home, T::longPress, A::missionControl),
      binding(std::nullopt, B::power, T::singleClick, A::lockScreen),
      binding(profileUuid(1), B::ok, T::singleClick, A::commandCopy),
      binding(profileUuid(2), B::ok, T::singleClick, A::commandCut),
  });
  settings->profiles().setAction(A::commandQuit, B::menu);
  settings->profiles().setShortcut(shortcutC(), B::menu);
  settings->profiles().setAction(A::commandFind, B::ok, T::doubleClick);
  settings->profiles().setAllowsRapidPress(true, B::up);

  settings->profiles().resetBindings();
  EXPECT_EQ(settings->profiles().buttonBindings.get(), ProfileBindingStore::defaultBindings());
  EXPECT_TRUE(settings->profiles().buttonShortcuts->empty());
  EXPECT_TRUE(settings->profiles().secondaryButtonBindings->empty());
  EXPECT_TRUE(settings->profiles().buttonRapidPressEnabled->empty());
  EXPECT_EQ(settings->profiles().unifiedBaseBindings.get(),
            (std::vector{
                binding(std::nullopt, B::home, T::longPress, A::missionControl),
                binding(std::nullopt, B::power, T::singleClick, A::lockScreen),
                binding(profileUuid(2), B::ok, T::singleClick, A::commandCut),
                binding(profileUuid(1), B::home, T::longPress, A::disabled),
                binding(profileUuid(1), B::power, T::singleClick, A::escape),
            }));
  EXPECT_EQ(settings->profiles().configuredAction(B::home, T::longPress).action, A::disabled);
  EXPECT_EQ(settings->profiles().configuredBaseAction(B::home, T::longPress, profileUuid(3)).action,
            A::missionControl);
  auto defaults = defaultRemoteMappings();
  defaults.interactionSettings = settings->interaction().interactionSettings.get();
  EXPECT_EQ(mappingsOf(1), defaults);

  // With nothing selected the stand-alone mirrors are reset and the shared bindings go.
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  settings->profiles().resetBindings();
  EXPECT_EQ(settings->profiles().unifiedBaseBindings.get(),
            (std::vector{binding(profileUuid(2), B::ok, T::singleClick, A::commandCut),
                         binding(profileUuid(1), B::home, T::longPress, A::disabled),
                         binding(profileUuid(1), B::power, T::singleClick, A::escape)}));
}

TEST_F(AppSettingsBindings, ResetDuringTheExperimentLendsThePowerButtonToLongRecording) {
  settings->profiles().unifiedBaseBindings.set(
      {binding(std::nullopt, B::power, T::singleClick, A::lockScreen)});
  settings->voiceAudio().experimentalContinuousRecordingEnabled = true;
  settings->profiles().resetBindings();
  EXPECT_EQ(settings->profiles().buttonBindings->at(B::power), A::toggleLongRecording);
  EXPECT_EQ(settings->continuousRecordingPowerBindingBackup, configured(A::escape));
  EXPECT_EQ(domain.json("continuousRecordingPowerBindingBackup"), R"({"action":"escape"})");
  // The shadow binding of the selected profile is found before the mirror.
  EXPECT_EQ(settings->profiles().configuredAction(B::power, T::singleClick).action, A::escape);
}

TEST(AppSettingsExperiment, TheNextLoadGivesThePowerButtonBackAndEndsTheExperiment) {
  SettingsDomain domain;
  {
    auto settings = domain.load();
    settings->voiceAudio().experimentalContinuousRecordingEnabled = true;
    settings->profiles().resetBindings();
    ASSERT_EQ(settings->profiles().configuredAction(B::power, T::singleClick).action,
              A::toggleLongRecording);
  }
  auto settings = domain.load();
  EXPECT_FALSE(settings->voiceAudio().experimentalContinuousRecordingEnabled.get());
  EXPECT_EQ(domain.defaults.boolean("experimentalContinuousRecordingEnabled"), false);
  EXPECT_EQ(settings->profiles().configuredAction(B::power, T::singleClick).action, A::escape);
  EXPECT_FALSE(domain.has("continuousRecordingPowerBindingBackup"));
  EXPECT_EQ(domain.json("buttonBindings")->find("toggleLongRecording"), std::string::npos);
  // The profile carries the restored binding too: selecting it again keeps escape.
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->front().mappings.buttonBindings.at("power"),
            A::escape);
  auto again = domain.load();
  EXPECT_EQ(again->profiles().buttonBindings->at(B::power), A::escape);
}

TEST(AppSettingsExperiment, EndingItRestoresThePowerButtonAsTheBackupSays) {
  struct Case {
    const char* name;
    A bound;
    std::optional<ConfiguredButtonAction> backup;
    ConfiguredButtonAction expected;  // the power button's single click afterwards
  };
  auto withoutMacro = fullRecord(A::customShortcut);
  withoutMacro.macroID.reset();
  const Case cases[] = {
      {"no backup, bound elsewhere", A::commandCopy, std::nullopt, configured(A::commandCopy)},
      {"no backup, long recording", A::toggleLongRecording, std::nullopt, configured(A::escape)},
      {"backup of long recording", A::commandCopy, configured(A::toggleLongRecording),
       configured(A::escape)},
      {"full backup, macro dropped", A::toggleLongRecording, fullRecord(A::customShortcut),
       withoutMacro},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDomain domain;
    auto settings = domain.load();
    settings->profiles().setAction(c.bound, B::power);
    settings->applyContinuousRecordingExperimentState(false, c.backup);
    EXPECT_EQ(settings->profiles().configuredAction(B::power, T::singleClick), c.expected);
    EXPECT_FALSE(domain.has("continuousRecordingPowerBindingBackup"));
    EXPECT_EQ(
        settings->profiles().remoteDeviceProfiles->front().mappings.buttonBindings.at("power"),
        c.expected.action);
  }
}

}  // namespace
}  // namespace kestrune
