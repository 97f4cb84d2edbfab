// What assigning a setting writes: every assignment writes its key, equal values included, in
// the setting's stored form; what the store's own observers add (the last known device, the
// selected profile's copy of its tables, the hooks); and a domain written by one store read back
// equal by the next.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/files/Files.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::PropertyList;
using test::SettingsDomain;

class AppSettingsPreferences : public ::testing::Test {
 protected:
  AppSettingsPreferences() : settings(domain.load()) { domain.recording.clear(); }

  const std::vector<std::string>& operations() const { return domain.recording.operations(); }

  SettingsDomain domain;
  std::unique_ptr<AppSettings> settings;
};

TEST_F(AppSettingsPreferences, OutputLevelIsWrittenClampedAndKeptAsAssigned) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, double> cases[] = {{1500, 1000}, {1000, 1000}, {-1, 0},
                                             {nan, 100},   {42.5, 42.5}, {0, 0}};
  for (const auto& [assigned, written] : cases) {
    SCOPED_TRACE(assigned);
    settings->voiceAudio().outputVolumePercent = assigned;
    EXPECT_EQ(domain.defaults.object("outputVolumePercent"), PropertyList(written));
    if (std::isnan(assigned)) {
      EXPECT_TRUE(std::isnan(settings->voiceAudio().outputVolumePercent.get()));
    } else {
      EXPECT_EQ(settings->voiceAudio().outputVolumePercent.get(), assigned);
    }
  }
  settings->voiceAudio().outputVolumePercent = 1500;
  EXPECT_EQ(domain.load()->voiceAudio().outputVolumePercent.get(), 1000);
}

TEST_F(AppSettingsPreferences, EveryAssignmentWritesItsKeyEvenWhenUnchanged) {
  settings->preferences().showDockIcon = true;
  settings->preferences().showDockIcon = true;
  settings->voiceAudio().voiceKeyMode = VoiceKeyMode::leftOption;
  settings->voiceAudio().chromecastVoiceMode = ChromecastVoiceMode::hold;
  settings->preferences().applicationLanguage = AppLanguage::english;
  settings->preferences().appIconIdentifier = AppIconIdentifier{"no-such-icon"};
  settings->onboarding().onboardingAppleRemoteGeneration =
      OnboardingAppleRemoteGeneration::generation7;
  settings->onboarding().onboardingAppleRemoteGeneration = std::nullopt;
  settings->usage().totalButtonPressCount = std::numeric_limits<std::uint64_t>::max();
  EXPECT_EQ(operations(),
            (std::vector<std::string>{
                "write showDockIcon", "write showDockIcon", "write voiceKeyMode",
                "write chromecast.voiceMode", "write applicationLanguage",
                "write appIconIdentifier", "write onboarding.appleRemoteGeneration",
                "remove onboarding.appleRemoteGeneration", "write usage.totalButtonPressCount"}));
  EXPECT_EQ(domain.defaults.string("voiceKeyMode"), "left_option");
  EXPECT_EQ(domain.defaults.string("chromecast.voiceMode"), "hold");
  EXPECT_EQ(domain.defaults.string("applicationLanguage"), "en");
  EXPECT_EQ(domain.defaults.string("appIconIdentifier"), "no-such-icon");
  EXPECT_EQ(domain.defaults.unsignedInteger("usage.totalButtonPressCount"),
            std::numeric_limits<std::uint64_t>::max());
}

// The window redraws from the store's change signal: it is raised before each change, with the
// old value still in place, for a plain assignment as for a change an operation makes.
TEST_F(AppSettingsPreferences, ChangeSignalPrecedesEveryPublishedChange) {
  std::vector<std::string> seen;
  auto subscription = settings->objectWillChange.connect([&] {
    seen.push_back(settings->preferences().customMappingEnabled.get() ? "mapping on"
                                                                      : "mapping off");
  });
  settings->preferences().customMappingEnabled = true;
  EXPECT_EQ(seen, (std::vector<std::string>{"mapping off"}));

  seen.clear();
  settings->profiles().resetBindings();
  EXPECT_FALSE(seen.empty());
}

TEST_F(AppSettingsPreferences, SelectedDeviceBecomesTheLastKnownOneUnlessEmpty) {
  settings->voiceAudio().selectedAudioDeviceUID = "A";
  EXPECT_EQ(settings->voiceAudio().lastKnownAudioDeviceUID(), "A");
  settings->voiceAudio().selectedAudioDeviceUID = "";
  EXPECT_EQ(operations(), (std::vector<std::string>{"write selectedAudioDeviceUID",
                                                    "write lastKnownAudioDeviceUID",
                                                    "write selectedAudioDeviceUID"}));
  EXPECT_EQ(domain.defaults.string("selectedAudioDeviceUID"), "");
  EXPECT_EQ(settings->voiceAudio().lastKnownAudioDeviceUID(), "A");
  EXPECT_EQ(domain.defaults.string("lastKnownAudioDeviceUID"), "A");
}

TEST_F(AppSettingsPreferences, OptionalValuesRemoveTheirKeysWhenAbsent) {
  settings->voiceAudio().macMicrophoneShortcut = CustomKeyboardShortcut{49, 0x80000, "Space"};
  EXPECT_EQ(domain.json("macMicrophoneShortcut"),
            R"({"keyCode":49,"modifierFlagsRawValue":524288,"keyLabel":"Space"})");
  settings->voiceAudio().macMicrophoneShortcut = std::nullopt;
  EXPECT_FALSE(domain.has("macMicrophoneShortcut"));

  settings->continuousRecordingPowerBindingBackup = test::configured(ButtonAction::escape);
  settings->saveContinuousRecordingPowerBindingBackup();
  EXPECT_EQ(domain.json("continuousRecordingPowerBindingBackup"), R"({"action":"escape"})");
  settings->continuousRecordingPowerBindingBackup = std::nullopt;
  settings->saveContinuousRecordingPowerBindingBackup();
  EXPECT_FALSE(domain.has("continuousRecordingPowerBindingBackup"));
}

TEST_F(AppSettingsPreferences, SetsAreWrittenSorted) {
  settings->preferences().chromecastSystemReservedExceptions.set({"com.zeta", "com.alpha "});
  EXPECT_EQ(domain.defaults.string("chromecast.systemReservedExceptions"), "com.alpha ,com.zeta");
  settings->preferences().chromecastSystemReservedExceptions.set({});
  EXPECT_EQ(domain.defaults.string("chromecast.systemReservedExceptions"), "");

  domain.recording.clear();
  settings->preferences().trustPhoneIdentity("");
  EXPECT_TRUE(operations().empty());
  settings->preferences().trustPhoneIdentity("f2");
  settings->preferences().trustPhoneIdentity("f1");
  settings->preferences().trustPhoneIdentity("f2");
  EXPECT_EQ(settings->preferences().trustedPhoneIdentityFingerprints.get(),
            (std::set<std::string>{"f1", "f2"}));
  EXPECT_EQ(domain.defaults.stringArray("security.trustedPhoneIdentityFingerprints"),
            (std::vector<std::string>{"f1", "f2"}));
  EXPECT_EQ(std::count(operations().begin(), operations().end(),
                       "write security.trustedPhoneIdentityFingerprints"),
            3);
}

TEST_F(AppSettingsPreferences, EndingTheExperimentSwitchesItOffAndDropsTheBackup) {
  settings->voiceAudio().experimentalContinuousRecordingEnabled = true;
  settings->continuousRecordingPowerBindingBackup = test::configured(ButtonAction::escape);
  settings->saveContinuousRecordingPowerBindingBackup();
  domain.recording.clear();

  settings->applyContinuousRecordingExperimentState(
      true, settings->continuousRecordingPowerBindingBackup);
  EXPECT_FALSE(settings->voiceAudio().experimentalContinuousRecordingEnabled.get());
  EXPECT_EQ(settings->continuousRecordingPowerBindingBackup, std::nullopt);
  // The backup's action, shortcut and application go back into the power button's tables.
  EXPECT_EQ(operations(),
            (std::vector<std::string>{
                "write experimentalContinuousRecordingEnabled", "write buttonBindings",
                "write remoteDeviceProfiles", "write buttonShortcuts", "write remoteDeviceProfiles",
                "write buttonApplicationProfileIDs", "write remoteDeviceProfiles",
                "remove continuousRecordingPowerBindingBackup"}));
}

TEST_F(AppSettingsPreferences, MirrorChangesReachTheSelectedProfileAndTheHook) {
  std::vector<std::optional<lumaro::Uuid>> told;
  const lumaro::Subscription hearing = settings->interaction().interactionModeChanged().connect(
      [&](std::optional<lumaro::Uuid> id) { told.push_back(id); });
  const auto selected = settings->profiles().selectedRemoteProfileID.get();

  auto bindings = settings->profiles().buttonBindings.get();
  bindings[RemoteButton::ok] = ButtonAction::commandCopy;
  settings->profiles().buttonBindings = bindings;
  EXPECT_EQ(operations(),
            (std::vector<std::string>{"write buttonBindings", "write remoteDeviceProfiles"}));
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->front().mappings.buttonBindings.at("ok"),
            ButtonAction::commandCopy);
  EXPECT_EQ(told, std::vector<std::optional<lumaro::Uuid>>{selected});

  // Rapid-press flags change no hold mode; times alone neither.
  settings->profiles().buttonRapidPressEnabled.set({{RemoteButton::up, true}});
  auto timing = settings->interaction().interactionSettings.get();
  timing.longPressMilliseconds = 700;
  settings->interaction().interactionSettings = timing;
  EXPECT_EQ(told.size(), 1u);
  auto modes = timing;
  modes.modes["ok"] = "repeatLong";
  settings->interaction().interactionSettings = modes;
  EXPECT_EQ(told.size(), 2u);
  EXPECT_EQ(settings->profiles().remoteDeviceProfiles->front().mappings.interactionSettings, modes);

  // A change of selection tells the profile selected before.
  settings->profiles().selectedRemoteProfileID = std::nullopt;
  EXPECT_EQ(told.back(), selected);
  EXPECT_FALSE(domain.has("selectedRemoteProfileID"));
}

TEST_F(AppSettingsPreferences, CustomApplicationsRefreshTheScrollRegions) {
  CustomApplicationProfile notes;
  notes.bundleIdentifier = "com.apple.Notes";
  ScrollRegionTarget region;
  region.role = "AXScrollArea";
  region.identifier = "notes";
  notes.scrollRegionTarget = region;
  settings->profiles().customApplicationProfiles.set({notes});
  EXPECT_EQ(domain.scrollRegions.target("com.apple.Notes"), notes.scrollRegionTarget);
  settings->profiles().customApplicationProfiles.set({});
  EXPECT_EQ(domain.scrollRegions.target("com.apple.Notes"), std::nullopt);
  EXPECT_EQ(domain.json("customApplicationProfiles"), "[]");
}

TEST_F(AppSettingsPreferences, LanguageSettingAndEnvironmentValues) {
  ApplicationLanguageSetting& language = *settings;
  language.storeApplicationLanguage(AppLanguage::simplifiedChinese);
  EXPECT_EQ(language.storedApplicationLanguage(), AppLanguage::simplifiedChinese);
  EXPECT_EQ(domain.defaults.string("applicationLanguage"), "zh-Hans");

  settings->voiceAudio().selectedAudioDeviceUID = "BlackHole2ch_UID";
  settings->onboarding().onboardingVoiceTool = OnboardingVoiceTool::typeless;
  EXPECT_EQ(settings->environmentSettingsValues(),
            (EnvironmentSettingsValues{.applicationLanguage = "zh-Hans",
                                       .selectedAudioDeviceUID = "BlackHole2ch_UID",
                                       .onboardingVoiceTool = "typeless"}));
}

// Assigns a value other than its default to every setting the store keeps in the user defaults.
void assignEverySetting(AppSettings& s) {
  s.voiceAudio().outputVolumePercent = 250.5;
  s.voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
  s.voiceAudio().macMicrophoneInputUID = "BuiltInMicrophone";
  s.voiceAudio().macMicrophoneShortcut = CustomKeyboardShortcut{49, 0x100000, "Space"};
  s.preferences().customMappingEnabled = true;
  s.profiles().unifiedBaseBindings.set(
      {UnifiedButtonBinding{std::nullopt, RemoteButton::home, ButtonTrigger::longPress,
                            test::configured(ButtonAction::volumeMute)}});
  auto bindings = s.profiles().buttonBindings.get();
  bindings[RemoteButton::youtube] = ButtonAction::customShortcut;
  s.profiles().buttonBindings = bindings;
  s.profiles().buttonShortcuts.set(
      {{RemoteButton::youtube, CustomKeyboardShortcut{0, 0x100000, "A"}}});
  s.profiles().buttonApplicationProfileIDs.set(
      {{RemoteButton::netflix, *lumaro::Uuid::parse("A1B2C3D4-E5F6-4718-9A0B-C1D2E3F4A5B6")}});
  s.profiles().secondaryButtonBindings.set(
      {{RemoteButton::ok,
        {{ButtonTrigger::doubleClick, test::configured(ButtonAction::playPause)}}}});
  s.profiles().buttonRapidPressEnabled.set({{RemoteButton::down, true}});
  s.interaction().interactionSettings =
      RemoteButtonInteractionSettings{400, 700, {{"up", "repeatSingle"}}, {}};
  s.interaction().buttonGestureTimingsByModel.set(
      {{"rc003", RemoteButtonGestureTiming{350, 600, 150}}});
  s.interaction().buttonGestureLearningsByModel.set(
      {{"rc003", StoredButtonGestureLearning{80, 200, 650, 250, 600}}});
  CustomApplicationProfile notes;
  notes.id = *lumaro::Uuid::parse("0B1C2D3E-4F50-4162-8394-A5B6C7D8E9F0");
  notes.displayName = "Notes";
  notes.bundleIdentifier = "com.apple.Notes";
  s.profiles().customApplicationProfiles.set({notes});
  s.preferences().applicationLanguage = AppLanguage::english;
  s.preferences().appIconIdentifier = AppIconIdentifier::standard();
  s.preferences().showDockIcon = false;
  s.preferences().showStatusBarIcon = false;
  s.preferences().openMainWindowAtLaunch = false;
  s.voiceAudio().voiceFnTapModeEnabled = true;
  s.preferences().chromecastAllowSystemReservedKeys = true;
  s.preferences().chromecastSystemReservedExceptions.set({"com.apple.Safari", "com.apple.Music"});
  s.voiceAudio().voiceKeyMode = VoiceKeyMode::rightCommand;
  s.preferences().siriRemoteScrollArrowReversed = true;
  s.preferences().siriRemoteEnabled = true;
  s.preferences().siriRemoteNeedsUserAction = true;
  s.preferences().chromecastEnabled = false;
  s.preferences().chromecastHCIButtonsEnabled = true;
  s.voiceAudio().chromecastVoiceMode = ChromecastVoiceMode::hold;
  s.voiceAudio().localTranscriptHistoryEnabled = true;
  s.voiceAudio().localOriginalAudioRecordingEnabled = true;
  s.usage().totalButtonPressCount = std::numeric_limits<std::uint64_t>::max();
  s.usage().totalVoiceDuration = 3600.25;
  s.usage().voiceSessionRanking.set({VoiceSessionUsageRecord{
      *lumaro::Uuid::parse("C0FFEE00-1234-4321-8888-0123456789AB"), std::nullopt,
      lumaro::Date{763000000.5}, 12.5, UsageEventSource::webRemote, "Notes"}});
  s.preferences().trustPhoneIdentity("phone-fingerprint");
}

// Every stored setting of two stores, side by side.
void expectSameSettings(const AppSettings& a, const AppSettings& b) {
  EXPECT_EQ(a.voiceAudio().outputVolumePercent.get(), b.voiceAudio().outputVolumePercent.get());
  EXPECT_EQ(a.voiceAudio().selectedAudioDeviceUID.get(),
            b.voiceAudio().selectedAudioDeviceUID.get());
  EXPECT_EQ(a.voiceAudio().lastKnownAudioDeviceUID(), b.voiceAudio().lastKnownAudioDeviceUID());
  EXPECT_EQ(a.voiceAudio().macMicrophoneInputUID.get(), b.voiceAudio().macMicrophoneInputUID.get());
  EXPECT_EQ(a.voiceAudio().macMicrophoneShortcut.get(), b.voiceAudio().macMicrophoneShortcut.get());
  EXPECT_EQ(a.preferences().customMappingEnabled.get(), b.preferences().customMappingEnabled.get());
  EXPECT_EQ(a.profiles().unifiedBaseBindings.get(), b.profiles().unifiedBaseBindings.get());
  EXPECT_EQ(a.profiles().buttonBindings.get(), b.profiles().buttonBindings.get());
  EXPECT_EQ(a.profiles().buttonShortcuts.get(), b.profiles().buttonShortcuts.get());
  EXPECT_EQ(a.profiles().buttonApplicationProfileIDs.get(),
            b.profiles().buttonApplicationProfileIDs.get());
  EXPECT_EQ(a.profiles().secondaryButtonBindings.get(), b.profiles().secondaryButtonBindings.get());
  EXPECT_EQ(a.profiles().buttonRapidPressEnabled.get(), b.profiles().buttonRapidPressEnabled.get());
  EXPECT_EQ(a.interaction().interactionSettings.get(), b.interaction().interactionSettings.get());
  EXPECT_EQ(a.interaction().buttonGestureTimingsByModel.get(),
            b.interaction().buttonGestureTimingsByModel.get());
  EXPECT_EQ(a.interaction().buttonGestureLearningsByModel.get(),
            b.interaction().buttonGestureLearningsByModel.get());
  EXPECT_EQ(a.profiles().customApplicationProfiles.get(),
            b.profiles().customApplicationProfiles.get());
  EXPECT_EQ(a.profiles().remoteDeviceProfiles.get(), b.profiles().remoteDeviceProfiles.get());
  EXPECT_EQ(a.profiles().selectedRemoteProfileID.get(), b.profiles().selectedRemoteProfileID.get());
  EXPECT_EQ(a.preferences().applicationLanguage.get(), b.preferences().applicationLanguage.get());
  EXPECT_EQ(a.preferences().appIconIdentifier.get(), b.preferences().appIconIdentifier.get());
  EXPECT_EQ(a.preferences().showDockIcon.get(), b.preferences().showDockIcon.get());
  EXPECT_EQ(a.preferences().showStatusBarIcon.get(), b.preferences().showStatusBarIcon.get());
  EXPECT_EQ(a.preferences().openMainWindowAtLaunch.get(),
            b.preferences().openMainWindowAtLaunch.get());
  EXPECT_EQ(a.voiceAudio().experimentalContinuousRecordingEnabled.get(),
            b.voiceAudio().experimentalContinuousRecordingEnabled.get());
  EXPECT_EQ(a.voiceAudio().voiceFnTapModeEnabled.get(), b.voiceAudio().voiceFnTapModeEnabled.get());
  EXPECT_EQ(a.preferences().chromecastAllowSystemReservedKeys.get(),
            b.preferences().chromecastAllowSystemReservedKeys.get());
  EXPECT_EQ(a.preferences().chromecastSystemReservedExceptions.get(),
            b.preferences().chromecastSystemReservedExceptions.get());
  EXPECT_EQ(a.voiceAudio().voiceKeyMode.get(), b.voiceAudio().voiceKeyMode.get());
  EXPECT_EQ(a.preferences().siriRemoteScrollArrowReversed.get(),
            b.preferences().siriRemoteScrollArrowReversed.get());
  EXPECT_EQ(a.preferences().siriRemoteEnabled.get(), b.preferences().siriRemoteEnabled.get());
  EXPECT_EQ(a.preferences().siriRemoteNeedsUserAction.get(),
            b.preferences().siriRemoteNeedsUserAction.get());
  EXPECT_EQ(a.preferences().chromecastEnabled.get(), b.preferences().chromecastEnabled.get());
  EXPECT_EQ(a.preferences().chromecastHCIButtonsEnabled.get(),
            b.preferences().chromecastHCIButtonsEnabled.get());
  EXPECT_EQ(a.voiceAudio().chromecastVoiceMode.get(), b.voiceAudio().chromecastVoiceMode.get());
  EXPECT_EQ(a.voiceAudio().localTranscriptHistoryEnabled.get(),
            b.voiceAudio().localTranscriptHistoryEnabled.get());
  EXPECT_EQ(a.voiceAudio().localOriginalAudioRecordingEnabled.get(),
            b.voiceAudio().localOriginalAudioRecordingEnabled.get());
  EXPECT_EQ(a.usage().totalButtonPressCount.get(), b.usage().totalButtonPressCount.get());
  EXPECT_EQ(a.usage().totalVoiceDuration.get(), b.usage().totalVoiceDuration.get());
  EXPECT_EQ(a.usage().voiceSessionRanking.get(), b.usage().voiceSessionRanking.get());
  EXPECT_EQ(a.preferences().trustedPhoneIdentityFingerprints.get(),
            b.preferences().trustedPhoneIdentityFingerprints.get());
  EXPECT_EQ(a.corruptedSettingKeys.get(), b.corruptedSettingKeys.get());
}

// The application's own file-backed domain: what one store wrote, the next store reads back.
TEST(AppSettingsPersistence, ADomainWrittenByTheStoreIsReadBackEqual) {
  lumaro::test::TemporaryFolder folder;
  lumaro::AtomicFileWriter writer;
  ScrollRegionTargetStore scrollRegions;
  test::RecordingEventSink events;
  lumaro::test::SequenceRandomSource random;
  lumaro::VirtualClock clock;
  lumaro::platform::SimWorkspace workspace;

  lumaro::platform::PlistFileDefaultsBackend writing(folder / "Preferences", writer);
  lumaro::platform::UserDefaults written(writing, SettingsDomain::kDomain);
  AppSettings first({written, scrollRegions, events, random, clock, workspace});
  assignEverySetting(first);
  ASSERT_TRUE(written.synchronize());

  // A second backend reads the file afresh, as the next run of the application would.
  lumaro::platform::PlistFileDefaultsBackend reading(folder / "Preferences", writer);
  lumaro::platform::UserDefaults read(reading, SettingsDomain::kDomain);
  AppSettings second({read, scrollRegions, events, random, clock, workspace});
  expectSameSettings(first, second);
  EXPECT_EQ(second.profiles().remoteDeviceProfiles->front().mappings.buttonBindings.at("youtube"),
            ButtonAction::customShortcut);
  EXPECT_TRUE(second.corruptedSettingKeys->empty());
}

}  // namespace
}  // namespace kestrune
