// Loading the settings store: the keys a load reads, writes and removes, in order, for an empty
// domain and for the domain an older version left (the expected orders are the golden files
// under key_orders/, one operation per line; after a deliberate change of the loading sequence,
// regenerate them with the target regenerate_golden_files and review their diff), and the load
// rules of single settings.

#include <gtest/gtest.h>

#include <limits>

#include "Foundation/Log.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Platform/defaults/UserDefaults.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using test::SettingsDomain;

const lumaro::Uuid kLivingRoomRemote = *lumaro::Uuid::parse("6B1F4C3E-2D7A-4E8B-9C0D-1E2F3A4B5C6D");
const lumaro::Uuid kBedroomRemote = *lumaro::Uuid::parse("0F9E8D7C-6B5A-4948-8776-A5B4C3D2E1F0");

// The operations one per line, compared with key_orders/<name>.golden.
void expectKeyOrder(const std::vector<std::string>& operations, const std::string& name) {
  std::string lines;
  for (const auto& operation : operations) {
    lines += operation + "\n";
  }
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/settings/key_orders/" + name + ".golden",
                                        lines);
}

// What an older version left: a gain in decibels instead of a level, the older name of the
// custom-mapping switch, flat binding tables with a key of no button and an unreadable one,
// two remotes with the second selected, a timing of an unknown model and an invalid one, and
// the continuous-recording experiment left on.
void fillOlderVersionDomain(SettingsDomain& domain) {
  auto& defaults = domain.defaults;
  defaults.set("gainDB", -6.0);
  defaults.set("selectedAudioDeviceUID", "BlackHole2ch_UID");
  domain.setJson("macMicrophoneShortcut",
                 R"({"keyCode":49,"modifierFlagsRawValue":524288,"keyLabel":"Space"})");
  defaults.set("exclusiveHID", true);
  domain.setJson("buttonBindings", R"({"home":"showDesktop","ok":"commandCopy","dial":"escape"})");
  domain.setJson("buttonShortcuts", "{\"ok\":");
  domain.setJson(
      "secondaryButtonBindings",
      R"({"ok":{"doubleClick":{"action":"playPause"},"tripleClick":{"action":"escape"}},)"
      R"("mute":{"hold":{"action":"escape"}}})");
  domain.setJson(
      "customApplicationProfiles",
      R"([{"id":"A1B2C3D4-E5F6-4718-9A0B-C1D2E3F4A5B6","displayName":"Notes",)"
      R"("bundleIdentifier":"com.apple.Notes","applicationPath":"/Applications/Notes.app",)"
      R"("focusStrategy":"none","scrollRegionTarget":{"role":"AXScrollArea",)"
      R"("identifier":"notes","windowTitle":"","context":"","source":"learned",)"
      R"("strategy":"accessibilityPageAction"}}])");
  defaults.set("applicationLanguage", "zh-Hans");
  defaults.set("appIconIdentifier", "midnight-owl");
  defaults.set("showDockIcon", false);
  defaults.set("chromecast.systemReservedExceptions", "com.b,,com.a ,");
  defaults.set("voiceKeyMode", "right_option");
  defaults.set("chromecast.voiceMode", "HOLD");
  defaults.set("experimentalContinuousRecordingEnabled", true);
  domain.setJson("continuousRecordingPowerBindingBackup", R"({"action":"escape"})");
  defaults.set("usage.totalButtonPressCount", 42);
  defaults.set("usage.totalVoiceDuration", -3.0);
  domain.setJson("usage.dailyStatistics",
                 R"({"2025-03-07":{"buttonPressCount":3,"voiceDuration":12.5}})");
  domain.setJson("usage.voiceSessionRanking",
                 R"([{"id":"C0FFEE00-1234-4321-8888-0123456789AB","endedAt":763000000,)"
                 R"("duration":12.5,"source":"apple_siri_remote"}])");
  defaults.set("security.trustedPhoneIdentityFingerprints", std::vector<std::string>{"b2", "a1"});
  defaults.set("onboarding.step", "controlMethod");
  defaults.set("onboarding.voiceTool", "quillara");
  defaults.set("onboarding.preferredGesture", "hold");
  domain.setJson("buttonInteractionSettings",
                 R"({"doubleClickMilliseconds":350,"longPressMilliseconds":600,"modes":{}})");
  domain.setJson(
      "remoteDeviceProfiles",
      R"([{"id":")" + kLivingRoomRemote.uuidString() +
          R"(","model":"rc001","customName":"Living room","mappings":{"buttonBindings":{},)"
          R"("buttonShortcuts":{},"secondaryButtonBindings":{}}},)"
          R"({"id":")" +
          kBedroomRemote.uuidString() +
          R"(","model":"rc003","customName":"","mappings":{"buttonBindings":{"ok":"escape"},)"
          R"("buttonShortcuts":{},"secondaryButtonBindings":{},"buttonRapidPressEnabled":{"up":true},)"
          R"("interactionSettings":{"doubleClickMilliseconds":400,"longPressMilliseconds":700,)"
          R"("modes":{"up":"repeatSingle"}}}}])");
  defaults.set("selectedRemoteProfileID", kBedroomRemote.uuidString());
  domain.setJson("buttonGestureTimingsByModel",
                 R"({"rc001":{"doubleClickMilliseconds":300,"longPressMilliseconds":500},)"
                 R"("rc003":{"doubleClickMilliseconds":275,"longPressMilliseconds":550},)"
                 R"("unknown":{"doubleClickMilliseconds":300,"longPressMilliseconds":550}})");
  domain.setJson("buttonGestureLearningsByModel",
                 R"({"unknown":{"singleClickMilliseconds":90,"doubleClickMilliseconds":180,)"
                 R"("longPressMilliseconds":600,"suggestedDoubleClickMilliseconds":250,)"
                 R"("suggestedLongPressMilliseconds":550}})");
  domain.setJson(
      "unifiedBaseBindings",
      R"([{"button":"home","trigger":"longPress","configured":{"action":"volumeMute"}}])");
}

TEST(AppSettingsKeyOrder, EmptyDomain) {
  SettingsDomain domain;
  auto settings = domain.load();
  expectKeyOrder(domain.recording.operations(), "empty-domain");
}

TEST(AppSettingsKeyOrder, OlderVersionDomain) {
  SettingsDomain domain;
  fillOlderVersionDomain(domain);
  auto settings = domain.load();
  expectKeyOrder(domain.recording.operations(), "older-version-domain");
}

TEST(AppSettingsLoading, EmptyDomainLoadsEveryDefault) {
  SettingsDomain domain;
  auto settings = domain.load();
  const auto& s = *settings;

  EXPECT_FALSE(s.isLoadingStoredSettings());
  EXPECT_EQ(s.voiceAudio().outputVolumePercent.get(), 100);
  EXPECT_EQ(s.voiceAudio().selectedAudioDeviceUID.get(), "");
  EXPECT_EQ(s.voiceAudio().lastKnownAudioDeviceUID(), "");
  EXPECT_EQ(s.voiceAudio().macMicrophoneShortcut.get(), std::nullopt);
  EXPECT_FALSE(s.preferences().customMappingEnabled.get());
  EXPECT_EQ(s.profiles().buttonBindings.get(), ProfileBindingStore::defaultBindings());
  EXPECT_TRUE(s.profiles().buttonShortcuts->empty());
  EXPECT_TRUE(s.profiles().secondaryButtonBindings->empty());
  // The first profile had no interaction settings: it gets those of the current form.
  EXPECT_EQ(s.interaction().interactionSettings.get(), test::migratedInteractionSettings());
  EXPECT_EQ(s.preferences().applicationLanguage.get(), AppLanguage::system);
  EXPECT_EQ(s.preferences().appIconIdentifier.get(), AppIconIdentifier::facetedDuck());
  EXPECT_TRUE(s.preferences().showDockIcon.get() && s.preferences().showStatusBarIcon.get() &&
              s.preferences().openMainWindowAtLaunch.get());
  EXPECT_TRUE(s.preferences().chromecastEnabled.get());
  EXPECT_FALSE(s.voiceAudio().experimentalContinuousRecordingEnabled.get());
  EXPECT_EQ(s.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  EXPECT_EQ(s.voiceAudio().chromecastVoiceMode.get(), ChromecastVoiceMode::toggle);
  EXPECT_EQ(s.usage().totalButtonPressCount.get(), 0u);
  EXPECT_TRUE(s.corruptedSettingKeys->empty());

  ASSERT_EQ(s.profiles().remoteDeviceProfiles->size(), 1u);
  const auto& profile = s.profiles().remoteDeviceProfiles->front();
  EXPECT_EQ(profile.model, XiaomiRemoteModel::unknown);
  EXPECT_EQ(profile.customName, "");
  EXPECT_EQ(profile.bluetoothIdentifier, std::nullopt);
  EXPECT_EQ(profile.mappings.interactionSettings, test::migratedInteractionSettings());
  EXPECT_EQ(s.profiles().selectedRemoteProfileID.get(), profile.id);
  EXPECT_EQ(domain.defaults.string("selectedRemoteProfileID"), profile.id.uuidString());
  EXPECT_EQ(domain.json("buttonInteractionSettings"),
            R"({"doubleClickMilliseconds":300,"longPressMilliseconds":550,"modes":{"back":)"
            R"("repeatSingle","down":"repeatSingle","left":"repeatSingle","right":"repeatSingle",)"
            R"("up":"repeatSingle","volume_down":"repeatSingle","volume_up":"repeatSingle"},)"
            R"("migratedRepeatButtons":["up","left","right","down","back","volume_up",)"
            R"("volume_down"]})");
  EXPECT_EQ(domain.defaults.object("experimentalContinuousRecordingEnabled"),
            lumaro::platform::PropertyList(false));
  EXPECT_EQ(domain.json("buttonGestureTimingsByModel"), "{}");
  EXPECT_TRUE(domain.events.events.empty());
}

TEST(AppSettingsLoading, OlderVersionDomainIsMigrated) {
  SettingsDomain domain;
  fillOlderVersionDomain(domain);
  auto settings = domain.load();
  const auto& s = *settings;

  EXPECT_NEAR(s.voiceAudio().outputVolumePercent.get(), 50.1187, 1e-4);
  EXPECT_EQ(s.voiceAudio().lastKnownAudioDeviceUID(), "BlackHole2ch_UID");
  EXPECT_EQ(domain.defaults.string("lastKnownAudioDeviceUID"), "BlackHole2ch_UID");
  EXPECT_EQ(s.voiceAudio().macMicrophoneShortcut.get(),
            (CustomKeyboardShortcut{49, 524288, "Space"}));
  EXPECT_TRUE(s.preferences().customMappingEnabled.get());
  EXPECT_FALSE(domain.has("customMappingEnabled"));
  EXPECT_EQ(s.preferences().applicationLanguage.get(), AppLanguage::simplifiedChinese);
  EXPECT_EQ(s.preferences().appIconIdentifier->rawValue, "midnight-owl");
  EXPECT_FALSE(s.preferences().showDockIcon.get());
  EXPECT_EQ(s.preferences().chromecastSystemReservedExceptions.get(),
            (std::set<std::string>{"com.b", "com.a "}));
  EXPECT_EQ(s.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightOption);
  EXPECT_EQ(s.voiceAudio().chromecastVoiceMode.get(), ChromecastVoiceMode::toggle);
  EXPECT_EQ(s.usage().totalButtonPressCount.get(), 42u);
  EXPECT_EQ(s.usage().totalVoiceDuration.get(), 0);
  ASSERT_EQ(s.usage().voiceSessionRanking->size(), 1u);
  EXPECT_EQ(s.usage().voiceSessionRanking->front().source, UsageEventSource::bluetoothRemote);
  EXPECT_EQ(s.preferences().trustedPhoneIdentityFingerprints.get(),
            (std::set<std::string>{"a1", "b2"}));
  ASSERT_TRUE(domain.scrollRegions.target("com.apple.Notes"));
  EXPECT_EQ(domain.scrollRegions.target("com.apple.Notes")->identifier, "notes");

  // The stored profiles are kept, the selection with them, and the selected profile's own
  // tables replace the flat ones of the older version.
  ASSERT_EQ(s.profiles().remoteDeviceProfiles->size(), 2u);
  EXPECT_EQ(s.profiles().selectedRemoteProfileID.get(), kBedroomRemote);
  EXPECT_EQ(s.profiles().buttonBindings->at(RemoteButton::ok), ButtonAction::escape);
  EXPECT_EQ(s.profiles().buttonBindings->at(RemoteButton::home), ButtonAction::showDesktop);
  EXPECT_EQ(s.profiles().buttonRapidPressEnabled.get(),
            (std::map<RemoteButton, bool>{{RemoteButton::up, true}}));
  EXPECT_TRUE(s.profiles().secondaryButtonBindings->empty());
  EXPECT_EQ(s.interaction().interactionSettings->doubleClickMilliseconds, 400);
  EXPECT_TRUE(domain.has("buttonInteractionMigrationBackup"));
  EXPECT_EQ(s.profiles().unifiedBaseBindings->size(), 1u);

  // The living-room remote had no interaction settings: it gets those of the current form.
  EXPECT_EQ(s.profiles().remoteDeviceProfiles->front().mappings.interactionSettings,
            test::migratedInteractionSettings());
  // The experiment ends and its backup goes; the invalid and unknown timings are dropped, and
  // rc003 takes the times of its (selected) profile.
  EXPECT_FALSE(s.voiceAudio().experimentalContinuousRecordingEnabled.get());
  EXPECT_EQ(s.continuousRecordingPowerBindingBackup, std::nullopt);
  EXPECT_FALSE(domain.has("continuousRecordingPowerBindingBackup"));
  EXPECT_EQ(s.interaction().buttonGestureTimingsByModel.get(),
            (std::map<std::string, RemoteButtonGestureTiming>{
                {"rc001", {300, 500, std::nullopt}}, {"rc003", {400, 700, std::nullopt}}}));
  EXPECT_TRUE(s.interaction().buttonGestureLearningsByModel->empty());
  EXPECT_EQ(s.corruptedSettingKeys.get(),
            (std::vector<std::string>{"buttonShortcuts", "buttonGestureTimingsByModel"}));
  EXPECT_NE(domain.events.lines().back().find("result=loaded reason=remote_profiles"),
            std::string::npos);
}

TEST(AppSettingsLoading, OutputLevelFromTheLevelOrTheOlderGain) {
  struct Case {
    const char* name;
    std::optional<lumaro::platform::PropertyList> level;
    std::optional<double> gainDecibels;
    double expected;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"negative level", -5.0, 6.0, 0},
      {"level above the range", 2500.0, -6.0, 1000},
      {"level at the top", 1000.0, std::nullopt, 1000},
      {"level not a number", nan, -60.0, 100},
      {"level infinite", -infinity, std::nullopt, 100},
      {"level as text", "250", std::nullopt, 250},
      {"silent gain", std::nullopt, -60.0, 0},
      {"unity gain", std::nullopt, 0.0, 100},
      {"loud gain past the range", std::nullopt, 40.0, 1000},
      {"gain not a number", std::nullopt, nan, 100},
      {"nothing stored", std::nullopt, std::nullopt, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDomain domain;
    if (c.level) {
      domain.defaults.set("outputVolumePercent", *c.level);
    }
    if (c.gainDecibels) {
      domain.defaults.set("gainDB", *c.gainDecibels);
    }
    EXPECT_EQ(domain.load()->voiceAudio().outputVolumePercent.get(), c.expected);
    EXPECT_FALSE(domain.has("outputVolumePercent") && !c.level);
  }
}

TEST(AppSettingsLoading, LastKnownDeviceIsSeededFromTheSelectedOne) {
  SettingsDomain selected;
  selected.defaults.set("selectedAudioDeviceUID", "X");
  EXPECT_EQ(selected.load()->voiceAudio().lastKnownAudioDeviceUID(), "X");
  EXPECT_EQ(selected.defaults.string("lastKnownAudioDeviceUID"), "X");

  SettingsDomain none;
  EXPECT_EQ(none.load()->voiceAudio().lastKnownAudioDeviceUID(), "");
  EXPECT_FALSE(none.has("lastKnownAudioDeviceUID"));

  SettingsDomain both;
  both.defaults.set("selectedAudioDeviceUID", "X");
  both.defaults.set("lastKnownAudioDeviceUID", "Y");
  EXPECT_EQ(both.load()->voiceAudio().lastKnownAudioDeviceUID(), "Y");
}

TEST(AppSettingsLoading, CustomMappingSwitchFallsBackToItsOlderName) {
  SettingsDomain older;
  older.defaults.set("exclusiveHID", true);
  auto settings = older.load();
  EXPECT_TRUE(settings->preferences().customMappingEnabled.get());
  EXPECT_FALSE(older.has("customMappingEnabled"));
  settings->preferences().customMappingEnabled = true;
  EXPECT_EQ(older.defaults.object("customMappingEnabled"), lumaro::platform::PropertyList(true));

  SettingsDomain current;
  current.defaults.set("exclusiveHID", true);
  current.defaults.set("customMappingEnabled", false);
  EXPECT_FALSE(current.load()->preferences().customMappingEnabled.get());
}

TEST(AppSettingsLoading, FlatTablesDropWhatNamesNoButtonOrTrigger) {
  SettingsDomain domain;
  domain.setJson("buttonBindings", R"({"ok":"commandCopy","dial":"escape"})");
  domain.setJson(
      "buttonApplicationProfileIDs",
      R"({"home":"A1B2C3D4-E5F6-4718-9A0B-C1D2E3F4A5B6","wheel":"A1B2C3D4-E5F6-4718-9A0B-C1D2E3F4A5B6"})");
  domain.setJson("secondaryButtonBindings",
                 R"({"ok":{"tripleClick":{"action":"escape"}},)"
                 R"("back":{"longPress":{"action":"volumeMute"},"hold":{"action":"escape"}}})");
  auto settings = domain.load();

  auto expectedBindings = ProfileBindingStore::defaultBindings();
  expectedBindings[RemoteButton::ok] = ButtonAction::commandCopy;
  EXPECT_EQ(settings->profiles().buttonBindings.get(), expectedBindings);
  EXPECT_EQ(settings->profiles().buttonApplicationProfileIDs->size(), 1u);
  EXPECT_EQ(settings->profiles().secondaryButtonBindings.get(),
            (std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>{
                {RemoteButton::back,
                 {{ButtonTrigger::longPress, test::configured(ButtonAction::volumeMute)}}}}));
  EXPECT_TRUE(settings->corruptedSettingKeys->empty());
}

TEST(AppSettingsLoading, ScalarsReadWithTheDefaultsConversions) {
  SettingsDomain domain;
  domain.defaults.set("usage.totalButtonPressCount", "12");
  domain.defaults.set("siriRemote.enabled", "YES");
  domain.defaults.set("voiceKeyMode", "Left_Command");
  domain.defaults.set("applicationLanguage", "fr");
  domain.defaults.set("security.trustedPhoneIdentityFingerprints",
                      lumaro::platform::PropertyListArray{"a", 1});
  auto settings = domain.load();
  EXPECT_EQ(settings->usage().totalButtonPressCount.get(), 0u);
  EXPECT_TRUE(settings->preferences().siriRemoteEnabled.get());
  EXPECT_EQ(settings->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  EXPECT_EQ(settings->preferences().applicationLanguage.get(), AppLanguage::system);
  EXPECT_TRUE(settings->preferences().trustedPhoneIdentityFingerprints->empty());
}

TEST(AppSettingsLoading, AnEmptyStoredProfileListIsKeptAsUnreadable) {
  SettingsDomain domain;
  domain.setJson("remoteDeviceProfiles", "[]");
  lumaro::ScopedLogCapture log;
  auto settings = domain.load();
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->size(), 1u);
  EXPECT_EQ(domain.json("remoteDeviceProfiles"), "[]");
  EXPECT_EQ(log.linesStartingWith("SETTINGS REMOTE_PROFILES"),
            (std::vector<std::string>{"SETTINGS REMOTE_PROFILES phase=completed "
                                      "result=preserved_unreadable reason=stored_decode_failed"}));
  EXPECT_TRUE(settings->corruptedSettingKeys->empty());

  // The first save moves the kept bytes aside before the list is written.
  log.clear();
  auto profiles = settings->profiles().remoteDeviceProfiles.get();
  profiles.front().customName = "Desk";
  settings->profiles().remoteDeviceProfiles = profiles;
  EXPECT_EQ(domain.json("remoteDeviceProfilesUnreadableBackup"), "[]");
  EXPECT_NE(domain.json("remoteDeviceProfiles")->find("\"customName\":\"Desk\""),
            std::string::npos);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"SETTINGS REMOTE_PROFILES phase=completed "
                                                   "result=recovery_snapshot_saved "
                                                   "reason=stored_decode_failed"}));
}

TEST(AppSettingsLoading, FirstProfileCarriesTheOlderSingleRemoteSettings) {
  SettingsDomain domain;
  const auto peripheral = *lumaro::Uuid::parse("11111111-2222-4333-8444-555555555555");
  domain.defaults.set("peripheralIdentifier", peripheral.uuidString());
  domain.setJson("buttonBindings", R"({"ok":"commandCopy"})");
  domain.setJson("buttonRapidPressEnabled", R"({"up":true,"down":false})");
  domain.setJson(
      "buttonInteractionSettings",
      R"({"doubleClickMilliseconds":250,"longPressMilliseconds":800,"modes":{"up":"repeatSingle"}})");
  auto settings = domain.load();

  ASSERT_EQ(settings->profiles().remoteDeviceProfiles->size(), 1u);
  const auto& profile = settings->profiles().remoteDeviceProfiles->front();
  EXPECT_EQ(profile.bluetoothIdentifier, peripheral);
  EXPECT_EQ(profile.mappings.buttonBindings.at("ok"), ButtonAction::commandCopy);
  EXPECT_EQ(profile.mappings.buttonBindings.at("home"), ButtonAction::showDesktop);
  EXPECT_EQ(profile.mappings.buttonRapidPressEnabled, (std::map<std::string, bool>{{"up", true}}));
  ASSERT_TRUE(profile.mappings.interactionSettings);
  EXPECT_EQ(profile.mappings.interactionSettings->doubleClickMilliseconds, 250);
  EXPECT_EQ(settings->interaction().interactionSettings.get(),
            *profile.mappings.interactionSettings);

  SettingsDomain unparsable;
  unparsable.defaults.set("peripheralIdentifier", "not-a-uuid");
  EXPECT_EQ(unparsable.load()->profiles().remoteDeviceProfiles->front().bluetoothIdentifier,
            std::nullopt);
}

// The settings that stood in for unreadable interaction settings (a 0 ms double click) must
// not be carried into the first profile, where every later restore would refuse them.
TEST(AppSettingsLoading, UnreadableInteractionSettingsGiveTheFirstProfileInitialTimings) {
  SettingsDomain domain;
  domain.setJson("buttonInteractionSettings", "not json");
  auto settings = domain.load();

  const auto& profile = settings->profiles().remoteDeviceProfiles->front();
  EXPECT_EQ(profile.mappings.interactionSettings, RemoteButtonInteractionSettings{});
  EXPECT_EQ(settings->interaction().interactionSettings.get(), RemoteButtonInteractionSettings{});
  EXPECT_EQ(domain.json("buttonInteractionSettings"),
            R"({"doubleClickMilliseconds":300,"longPressMilliseconds":550,"modes":{}})");
  EXPECT_EQ(domain.json("buttonInteractionSettings.corrupt"), "not json");
  EXPECT_EQ(settings->corruptedSettingKeys.get(),
            std::vector<std::string>{"buttonInteractionSettings"});
}

TEST(AppSettingsLoading, SelectionHintThatNamesNoProfileSelectsTheFirst) {
  for (const char* hint : {"0F9E8D7C-6B5A-4948-8776-000000000000", "garbage", ""}) {
    SCOPED_TRACE(hint);
    SettingsDomain domain;
    fillOlderVersionDomain(domain);
    domain.defaults.set("selectedRemoteProfileID", hint);
    auto settings = domain.load();
    EXPECT_EQ(settings->profiles().selectedRemoteProfileID.get(), kLivingRoomRemote);
    EXPECT_EQ(domain.defaults.string("selectedRemoteProfileID"), kLivingRoomRemote.uuidString());
    // The living-room remote binds nothing of its own: its tables are the defaults.
    EXPECT_EQ(settings->profiles().buttonBindings.get(), ProfileBindingStore::defaultBindings());
    EXPECT_EQ(settings->interaction().interactionSettings.get(),
              test::migratedInteractionSettings());
  }
}

TEST(AppSettingsLoading, TheMigrationBackupIsTakenOnce) {
  SettingsDomain domain;
  fillOlderVersionDomain(domain);
  domain.setJson("buttonInteractionMigrationBackup", "[\"first\"]");
  domain.load();
  EXPECT_EQ(domain.json("buttonInteractionMigrationBackup"), "[\"first\"]");
}

}  // namespace
}  // namespace kestrune
