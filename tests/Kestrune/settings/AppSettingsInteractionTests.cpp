// Hold modes, press timings and the snapshot a press reads: the left/right rule of hold-down
// modes and the read-back of a write, the veto and the yielding of a migrated repeat, timings
// per model with their log lines, and the migrations of profiles stored by older versions.

#include <gtest/gtest.h>

#include "Foundation/Log.h"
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
using Mode = RemoteButtonHoldMode;
using Timings = std::map<std::string, RemoteButtonGestureTiming>;

// The operation id the store's next log line will carry.
std::string nextOperationId(const SettingsDomain& domain) {
  auto random = domain.random;
  return lumaro::platform::randomUuid(random).uuidString();
}

RemoteButtonInteractionSettings times(std::int64_t doubleClick, std::int64_t longPress) {
  return {doubleClick, longPress, {}, std::nullopt};
}

TEST(AppSettingsHoldModes, HoldDownModesRunOnlyOnLeftAndRight) {
  struct Case {
    Mode requested;
    B button;
    const char* stored;
    bool confirmed;
  };
  const Case cases[] = {
      {Mode::singleHold, B::ok, "once", false},
      {Mode::longHold, B::up, "once", false},
      {Mode::singleHold, B::left, "singleHold", true},
      {Mode::longHold, B::right, "longHold", true},
      {Mode::repeatSingle, B::ok, "repeatSingle", true},
      {Mode::repeatLong, B::back, "repeatLong", true},
      {Mode::once, B::down, "once", true},
  };
  for (const auto& c : cases) {
    const std::string raw(lumaro::toRaw(c.button));
    SCOPED_TRACE(std::string(lumaro::toRaw(c.requested)) + " on " + raw);
    SettingsDomain domain;
    auto settings = domain.load();
    std::vector<std::optional<Uuid>> told;
    const lumaro::Subscription hearing = settings->interaction().interactionModeChanged().connect(
        [&](std::optional<Uuid> id) { told.push_back(id); });
    const std::string operation = nextOperationId(domain);
    lumaro::ScopedLogCapture log;

    EXPECT_EQ(settings->interaction().writeHoldMode(
                  c.requested, c.button, settings->profiles().selectedRemoteProfileID.get()),
              c.confirmed);
    EXPECT_EQ(settings->interaction().interactionSettings->modes.at(raw), c.stored);
    EXPECT_NE(domain.json("buttonInteractionSettings")->find('"' + raw + "\":\"" + c.stored + '"'),
              std::string::npos);
    EXPECT_EQ(settings->profiles().remoteDeviceProfiles->front().mappings.interactionSettings,
              settings->interaction().interactionSettings.get());
    // The user's choice: the button leaves the migrated list.
    EXPECT_EQ(std::ranges::count(
                  *settings->interaction().interactionSettings->migratedRepeatButtons, raw),
              0);
    EXPECT_EQ(
        log.linesStartingWith("BUTTON HOLD CONFIG"),
        std::vector<std::string>{"BUTTON HOLD CONFIG operation_id=" + operation +
                                 " phase=completed result=saved button=" + raw +
                                 " requested_mode=" + std::string(lumaro::toRaw(c.requested)) +
                                 " mode=" + c.stored});
    EXPECT_FALSE(told.empty());
    EXPECT_EQ(told.front(), settings->profiles().selectedRemoteProfileID.get());
  }
}

TEST(AppSettingsHoldModes, WritesForAnotherProfileOrUnreadableStorageAreNotConfirmed) {
  SettingsDomain domain;
  auto settings = domain.loadWithProfiles({remoteProfile(1), remoteProfile(2)}, profileUuid(1));
  EXPECT_FALSE(settings->interaction().writeHoldMode(Mode::repeatSingle, B::ok, profileUuid(2)));
  EXPECT_FALSE(settings->interaction().writeHoldMode(Mode::repeatSingle, B::ok, std::nullopt));
  EXPECT_TRUE(domain.recording.operations().empty());

  // Storage that does not hold readable settings after the write.
  {
    auto spoil = settings->interaction().interactionSettings.subscribe(
        [&](const auto&) { domain.setJson("buttonInteractionSettings", "{\"modes\":3}"); });
    EXPECT_FALSE(settings->interaction().writeHoldMode(Mode::repeatSingle, B::ok, profileUuid(1)));
    EXPECT_EQ(settings->interaction().interactionSettings->modes.at("ok"), "repeatSingle");
  }
  const auto current = settings->interaction().interactionSettings.get();
  EXPECT_FALSE(settings->interaction().reloadBaseHoldModes());
  EXPECT_EQ(settings->interaction().interactionSettings.get(), current);
  domain.setJson(
      "buttonInteractionSettings",
      R"({"doubleClickMilliseconds":400,"longPressMilliseconds":700,"modes":{"up":"once"}})");
  EXPECT_TRUE(settings->interaction().reloadBaseHoldModes());
  EXPECT_EQ(settings->interaction().interactionSettings.get(),
            (RemoteButtonInteractionSettings{400, 700, {{"up", "once"}}, std::nullopt}));
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->front().mappings.interactionSettings,
            settings->interaction().interactionSettings.get());
}

TEST(AppSettingsSnapshot, RepeatIntervalAndKeyHoldPerButton) {
  SettingsDomain domain;
  auto settings = domain.load();
  for (B button : lumaro::allCases<B>()) {
    SCOPED_TRACE(lumaro::toRaw(button));
    const auto snapshot = settings->interaction().interactionSnapshot(button, std::nullopt);
    EXPECT_EQ(snapshot.repeatInterval, button == B::back ? 50u : 100u);
    EXPECT_EQ(snapshot.allowsKeyHold, button == B::left || button == B::right);
    EXPECT_TRUE(snapshot.repeatAllowed);
    EXPECT_EQ(snapshot.holdableSingle, snapshot.single);
    EXPECT_EQ(snapshot.holdableLong, snapshot.longPress);
  }
}

TEST(AppSettingsSnapshot, AMigratedRepeatYieldsWhileAChosenOneFacesOnlyTheVeto) {
  SettingsDomain domain;
  auto settings = domain.load();  // every arrow carries a migrated repeatSingle
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::up, std::nullopt).mode,
            Mode::repeatSingle);

  // Any other use of the button takes back a repeat the migration gave it.
  settings->profiles().setAction(A::commandCopy, B::up, T::doubleClick);
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::up, std::nullopt).mode, Mode::once);
  auto opaqueDouble = [](T trigger) { return trigger == T::doubleClick; };
  const auto down =
      settings->interaction().interactionSnapshot(B::down, std::nullopt, opaqueDouble);
  EXPECT_EQ(down.mode, Mode::once);
  EXPECT_TRUE(down.hasOpaqueBinding && down.opaqueDouble && !down.opaqueLong);
  // The user's own repeat keeps a double click beside it, not a long press.
  settings->interaction().setHoldMode(Mode::repeatSingle, B::up);
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::up, std::nullopt).mode,
            Mode::repeatSingle);
  settings->profiles().setAction(A::commandCopy, B::up, T::longPress);
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::up, std::nullopt).mode, Mode::once);
  EXPECT_EQ(settings->interaction().interactionSettings->modes.at("up"),
            "repeatSingle");  // stored as chosen

  // A mode text that names no mode is no mode at all.
  auto stored = settings->interaction().interactionSettings.get();
  stored.modes["menu"] = "spin";
  settings->interaction().interactionSettings = stored;
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::menu, std::nullopt).mode, std::nullopt);
}

TEST(AppSettingsSnapshot, TheOverrideHoldsAKeyDownDespiteTheVeto) {
  SettingsDomain domain;
  auto settings = domain.load();
  settings->profiles().setAction(A::disabled, B::left);
  settings->interaction().setHoldMode(Mode::singleHold, B::left);
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::left, std::nullopt).mode, Mode::once);

  std::vector<std::optional<Uuid>> asked;
  std::optional<std::string> answer = "singleHold";
  test::StubButtonOverrides overrides;
  settings->profiles().setButtonOverrides(&overrides);
  overrides.interactionModeAnswer = [&](std::optional<Uuid> id, B) {
    asked.push_back(id);
    return answer;
  };
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::left, std::nullopt).mode,
            Mode::singleHold);
  EXPECT_EQ(asked.front(), settings->profiles().selectedRemoteProfileID.get());
  answer = "repeatSingle";  // not a held key: the veto holds
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::left, std::nullopt).mode, Mode::once);
  answer = "nonsense";
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::left, std::nullopt).mode, std::nullopt);
}

TEST(AppSettingsTimings, OnlyValidTimingsOfKnownModelsAreStoredAndLogged) {
  SettingsDomain domain;
  auto settings = domain.load();
  lumaro::ScopedLogCapture log;
  domain.recording.clear();

  settings->interaction().setButtonGestureTiming({525, 550, std::nullopt},
                                                 XiaomiRemoteModel::rc001);
  settings->interaction().setButtonGestureTiming({500, 1000, 125}, XiaomiRemoteModel::rc001);
  settings->interaction().setButtonGestureTiming({500, 1000, std::nullopt},
                                                 XiaomiRemoteModel::unknown);
  EXPECT_TRUE(domain.recording.operations().empty());
  EXPECT_TRUE(log.lines().empty());

  std::string operation = nextOperationId(domain);
  settings->interaction().setButtonGestureTiming({500, 1000, std::nullopt},
                                                 XiaomiRemoteModel::rc001);
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"BUTTON GESTURE TIMING operation_id=" + operation +
                                     " phase=completed result=saved model=rc001 "
                                     "double_ms=500 long_ms=1000 "
                                     "repeat_start_ms=legacy"});
  log.clear();
  operation = nextOperationId(domain);
  settings->interaction().setButtonGestureTiming({250, 600, 150}, XiaomiRemoteModel::rc003);
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"BUTTON GESTURE TIMING operation_id=" + operation +
                                     " phase=completed result=saved model=rc003 "
                                     "double_ms=250 long_ms=600 "
                                     "repeat_start_ms=150"});
  EXPECT_EQ(settings->interaction().buttonGestureTimingsByModel.get(),
            (Timings{{"rc001", {500, 1000, std::nullopt}}, {"rc003", {250, 600, 150}}}));
  EXPECT_EQ(domain.writeCount("buttonGestureTimingsByModel"), 2u);
  EXPECT_EQ(settings->interaction().buttonGestureTiming(XiaomiRemoteModel::unknown),
            RemoteButtonGestureTiming{});
  EXPECT_EQ(settings->interaction().buttonGestureTiming(XiaomiRemoteModel::appleSiriRemoteA2854),
            RemoteButtonGestureTiming{});

  // Learnings: stored per known model, without a log line.
  const StoredButtonGestureLearning learning{90, 180, 600, 250, 550};
  log.clear();
  settings->interaction().setButtonGestureLearning(learning, XiaomiRemoteModel::unknown);
  EXPECT_EQ(settings->interaction().buttonGestureLearning(XiaomiRemoteModel::unknown),
            std::nullopt);
  settings->interaction().setButtonGestureLearning(learning, XiaomiRemoteModel::rc001);
  EXPECT_EQ(settings->interaction().buttonGestureLearning(XiaomiRemoteModel::rc001), learning);
  EXPECT_EQ(settings->interaction().buttonGestureLearning(XiaomiRemoteModel::rc003), std::nullopt);
  EXPECT_EQ(domain.writeCount("buttonGestureLearningsByModel"), 1u);
  EXPECT_TRUE(log.lines().empty());
}

TEST(AppSettingsTimings, AProfileTakesItsModelsTimes) {
  SettingsDomain domain;
  auto unknown = remoteProfile(1);
  unknown.mappings.interactionSettings = times(400, 700);
  auto rc003 = remoteProfile(2, XiaomiRemoteModel::rc003);
  rc003.mappings.interactionSettings =
      RemoteButtonInteractionSettings{450, 800, {{"ok", "once"}}, {}};
  auto settings = domain.loadWithProfiles({unknown, rc003}, profileUuid(1));
  settings->interaction().interactionSettings = times(400, 700);
  settings->interaction().setButtonGestureTiming({250, 600, 150}, XiaomiRemoteModel::rc003);

  // The model unknown has the default timing, whatever the profile's own times.
  EXPECT_EQ(settings->interaction().buttonInteractionSettings(std::nullopt), times(300, 550));
  EXPECT_EQ(settings->interaction().buttonInteractionSettings(profileUuid(2)),
            (RemoteButtonInteractionSettings{250, 600, {{"ok", "once"}}, {}}));
  EXPECT_EQ(settings->interaction()
                .interactionSnapshot(B::ok, profileUuid(2))
                .repeatSingleStartMilliseconds,
            150);
  EXPECT_EQ(settings->interaction()
                .interactionSnapshot(B::ok, std::nullopt)
                .repeatSingleStartMilliseconds,
            std::nullopt);
  // No profile at all: the settings' own times stay.
  EXPECT_EQ(settings->interaction().buttonInteractionSettings(profileUuid(9)),
            RemoteButtonInteractionSettings{});
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  EXPECT_EQ(settings->interaction().buttonInteractionSettings(std::nullopt), times(400, 700));
  EXPECT_EQ(settings->interaction().interactionSnapshot(B::ok, std::nullopt).settings,
            times(400, 700));
}

// A snapshot read once and read again after an assignment of any setting it is made of shows
// the assigned value, for the selected profile and for another one.
TEST(AppSettingsSnapshot, ReadsEveryAssignmentOfWhatItIsMadeOf) {
  using Snapshot = RemoteButtonInteractionSnapshot;
  const CustomKeyboardShortcut space{49, 0x80000, "Space"};
  struct Case {
    const char* name;
    std::optional<Uuid> profileID;
    std::function<void(AppSettings&)> assign;
    std::function<bool(const Snapshot&)> shows;
  };
  const Case cases[] = {
      {"interaction settings", std::nullopt,
       [](AppSettings& s) {
         s.interaction().interactionSettings =
             RemoteButtonInteractionSettings{300, 550, {{"up", "x"}}, {}};
       },
       [](const Snapshot& snapshot) { return snapshot.mode == std::nullopt; }},
      {"selected profile", std::nullopt,
       [](AppSettings& s) { s.profiles().selectedRemoteProfileID = profileUuid(2); },
       [](const Snapshot& snapshot) { return snapshot.repeatSingleStartMilliseconds == 150; }},
      {"profile list", profileUuid(2),
       [](AppSettings& s) {
         auto profiles = s.profiles().remoteDeviceProfiles.get();
         profiles.at(1).mappings.secondaryButtonBindings["up"]["doubleClick"] =
             configured(A::commandCopy);
         s.profiles().remoteDeviceProfiles = std::move(profiles);
       },
       [](const Snapshot& snapshot) { return snapshot.doubleClick.action == A::commandCopy; }},
      {"timings by model", profileUuid(2),
       [](AppSettings& s) {
         s.interaction().setButtonGestureTiming({250, 600, 200}, XiaomiRemoteModel::rc003);
       },
       [](const Snapshot& snapshot) { return snapshot.repeatSingleStartMilliseconds == 200; }},
      {"unified bindings", profileUuid(2),
       [](AppSettings& s) {
         s.profiles().unifiedBaseBindings = std::vector<UnifiedButtonBinding>{
             {std::nullopt, B::up, T::longPress, configured(A::commandCopy)}};
       },
       [](const Snapshot& snapshot) { return snapshot.longPress.action == A::commandCopy; }},
      {"bindings", std::nullopt,
       [](AppSettings& s) {
         auto bindings = s.profiles().buttonBindings.get();
         bindings[B::up] = A::commandCopy;
         s.profiles().buttonBindings = std::move(bindings);
       },
       [](const Snapshot& snapshot) { return snapshot.single.action == A::commandCopy; }},
      {"shortcuts", std::nullopt,
       [&](AppSettings& s) {
         s.profiles().buttonShortcuts = std::map<B, CustomKeyboardShortcut>{{B::up, space}};
       },
       [&](const Snapshot& snapshot) { return snapshot.single.shortcut == space; }},
      {"application profiles", std::nullopt,
       [](AppSettings& s) {
         s.profiles().buttonApplicationProfileIDs = std::map<B, Uuid>{{B::up, profileUuid(7)}};
       },
       [](const Snapshot& snapshot) {
         return snapshot.single.applicationProfileID == profileUuid(7);
       }},
      {"secondary bindings", std::nullopt,
       [](AppSettings& s) {
         s.profiles().secondaryButtonBindings = std::map<B, std::map<T, ConfiguredButtonAction>>{
             {B::up, {{T::doubleClick, configured(A::commandCopy)}}}};
       },
       [](const Snapshot& snapshot) { return snapshot.doubleClick.action == A::commandCopy; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDomain domain;
    auto settings = domain.loadWithProfiles(
        {remoteProfile(1), remoteProfile(2, XiaomiRemoteModel::rc003)}, profileUuid(1));
    settings->interaction().setButtonGestureTiming({250, 600, 150}, XiaomiRemoteModel::rc003);
    EXPECT_FALSE(c.shows(settings->interaction().interactionSnapshot(B::up, c.profileID)));
    c.assign(*settings);
    EXPECT_TRUE(c.shows(settings->interaction().interactionSnapshot(B::up, c.profileID)));
  }
}

TEST(AppSettingsMigrations, ProfilesWithoutSettingsGetThoseOfTheCurrentForm) {
  auto withSecondary = remoteProfile(1, XiaomiRemoteModel::rc001);
  withSecondary.mappings.secondaryButtonBindings["up"]["doubleClick"] = configured(A::commandCopy);
  withSecondary.mappings.secondaryButtonBindings["back"]["longPress"] = configured(A::disabled);
  withSecondary.mappings.buttonBindings["left"] = A::commandCopy;
  withSecondary.mappings.buttonBindings["down"] = A::customShortcut;  // without its shortcut
  auto withSettings = remoteProfile(3, XiaomiRemoteModel::rc003);
  withSettings.mappings.interactionSettings = times(450, 800);
  auto noBindings = remoteProfile(4);
  noBindings.mappings.buttonBindings.clear();  // the defaults answer

  auto expectedPartial = RemoteButtonInteractionSettings{};
  expectedPartial.migratedRepeatButtons.emplace();
  for (const char* raw : {"right", "back", "volume_up", "volume_down"}) {
    expectedPartial.modes[raw] = "repeatSingle";
    expectedPartial.migratedRepeatButtons->push_back(raw);
  }
  const std::pair<RemoteDeviceProfile, RemoteButtonInteractionSettings> cases[] = {
      {remoteProfile(2, XiaomiRemoteModel::chromecastVoiceRemote), times(300, 550)},
      {remoteProfile(5, XiaomiRemoteModel::rc001), test::migratedInteractionSettings()},
      {noBindings, test::migratedInteractionSettings()},
      {withSecondary, expectedPartial},
      {withSettings, times(450, 800)},
  };
  for (const auto& [profile, expected] : cases) {
    SCOPED_TRACE(profile.id.uuidString());
    auto migrated = AppSettings::migratingButtonInteraction(profile);
    EXPECT_EQ(migrated.mappings.interactionSettings, expected);
    migrated.mappings.interactionSettings = profile.mappings.interactionSettings;
    EXPECT_EQ(migrated, profile);  // nothing else changes
  }
}

TEST(AppSettingsMigrations, TimingsAreCompletedFromTheSelectedProfileFirst) {
  auto first = remoteProfile(1, XiaomiRemoteModel::rc003);
  first.mappings.interactionSettings = times(450, 800);
  auto selected = remoteProfile(2, XiaomiRemoteModel::rc003);
  selected.mappings.interactionSettings = times(250, 600);
  auto invalid = remoteProfile(3, XiaomiRemoteModel::rc001);
  invalid.mappings.interactionSettings = times(700, 800);
  auto unknown = remoteProfile(4);
  unknown.mappings.interactionSettings = times(250, 600);
  auto siri = remoteProfile(5, XiaomiRemoteModel::appleSiriRemoteA2540);
  siri.mappings.interactionSettings = times(250, 600);
  const std::vector profiles{first, selected, invalid, unknown, siri};

  EXPECT_EQ(InteractionSettingsStore::migratedGestureTimings({}, profiles, profileUuid(2)),
            (Timings{{"rc003", {250, 600, std::nullopt}},
                     {"rc001", {}},
                     {"apple_siri_remote_a2540", {250, 600, std::nullopt}}}));
  EXPECT_EQ(
      InteractionSettingsStore::migratedGestureTimings({}, profiles, std::nullopt).at("rc003"),
      (RemoteButtonGestureTiming{450, 800, std::nullopt}));
  // A stored timing stays.
  const Timings stored{{"rc003", {100, 1000, 50}}};
  EXPECT_EQ(InteractionSettingsStore::migratedGestureTimings(stored, profiles, profileUuid(2))
                .at("rc003"),
            stored.at("rc003"));
}

TEST(AppSettingsMigrations, LoadingMigratesStoredProfilesAfterOneBackup) {
  SettingsDomain domain;
  const std::string stored =
      R"([{"id":")" + profileUuid(1).uuidString() +
      R"(","model":"rc001","customName":"","mappings":{"buttonBindings":{"up":"commandCopy"},)"
      R"("buttonShortcuts":{},"secondaryButtonBindings":{}}},{"id":")" +
      profileUuid(2).uuidString() +
      R"(","model":"chromecast_voice_remote","customName":"","mappings":{"buttonBindings":{},)"
      R"("buttonShortcuts":{},"secondaryButtonBindings":{}}}])";
  domain.setJson("remoteDeviceProfiles", stored);
  domain.defaults.set("selectedRemoteProfileID", profileUuid(2).uuidString());

  auto settings = domain.load();
  EXPECT_EQ(domain.json("buttonInteractionMigrationBackup"), stored);
  const auto& profiles = settings->profiles().remoteDeviceProfiles.get();
  auto rc001 = test::migratedInteractionSettings();
  rc001.modes.erase("up");
  std::erase(*rc001.migratedRepeatButtons, "up");
  EXPECT_EQ(profiles.at(0).mappings.interactionSettings, rc001);
  EXPECT_EQ(profiles.at(1).mappings.interactionSettings, times(300, 550));
  EXPECT_EQ(settings->interaction().interactionSettings.get(), times(300, 550));
  EXPECT_EQ(settings->interaction().buttonGestureTimingsByModel.get(),
            (Timings{{"rc001", {}}, {"chromecast_voice_remote", {}}}));

  // The next load finds the current form: nothing changes, the backup stays the first list.
  const auto migrated = profiles;
  auto again = domain.load();
  EXPECT_EQ(again->profiles().remoteDeviceProfiles.get(), migrated);
  EXPECT_EQ(domain.json("buttonInteractionMigrationBackup"), stored);
}

}  // namespace
}  // namespace kestrune
