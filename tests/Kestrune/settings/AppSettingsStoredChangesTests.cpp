// A running store whose user defaults another process changes, as the agent command changes the
// application's domain beside a running copy: two backends over one preferences folder, the
// running one writing behind its changes as the application does. At its next read of the
// defaults the running store takes the change in; its preferences and onboarding state follow,
// and what it writes afterwards neither undoes the other process's changes nor loses its own.

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/files/Files.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::PlistFileDefaultsBackend;
using lumaro::platform::PropertyList;
using lumaro::platform::UserDefaults;

OnboardingVoicePairingPlan fnPlan() {
  OnboardingVoicePairingPlan plan;
  plan.binding.tool = OnboardingVoiceTool::other;
  plan.binding.shortcut = VoiceKeyMode::function;
  plan.binding.gestureMode = VoiceGestureMode::hold;
  plan.binding.source = VoiceToolBindingSource::documentedDefault;
  plan.controlSource = OnboardingControlSource::xiaomiRemote;
  return plan;
}

class AppSettingsStoredChanges : public ::testing::Test {
 protected:
  AppSettings::Services services(UserDefaults& defaults) {
    return {defaults, scrollRegions, events, random, clock, workspace};
  }
  // The other process's store, loaded from the file as it stands, changed by `edit`, and
  // synchronized before it ends.
  template <class Edit>
  void changeElsewhere(Edit edit) {
    PlistFileDefaultsBackend backend(preferences, writer);
    UserDefaults defaults(backend, test::SettingsDomain::kDomain);
    {
      AppSettings other(services(defaults));
      edit(other, defaults);
    }
    ASSERT_TRUE(defaults.synchronize().has_value());
  }
  void settle() { queue.advance(PlistFileDefaultsBackend::kCoalescingDelay); }

  lumaro::test::TemporaryFolder folder;
  const std::filesystem::path preferences = folder / "Preferences";
  lumaro::AtomicFileWriter writer;
  lumaro::VirtualMainQueue queue;
  ScrollRegionTargetStore scrollRegions;
  test::RecordingEventSink events;
  lumaro::test::SequenceRandomSource random;
  lumaro::VirtualClock clock;
  lumaro::platform::SimWorkspace workspace;

  PlistFileDefaultsBackend backend{preferences, writer,
                                   PlistFileDefaultsBackend::WriteBehind(queue)};
  UserDefaults defaults{backend, test::SettingsDomain::kDomain};
};

TEST_F(AppSettingsStoredChanges, PreferencesAndOnboardingFollowAndTheRestStaysTheStoresOwn) {
  AppSettings running(services(defaults));
  running.usage().totalButtonPressCount = 5;
  settle();
  const CustomKeyboardShortcut shortcut{49, 0x100000, "Space"};
  VoiceToolUserBinding verified;
  verified.tool = OnboardingVoiceTool::typeless;
  changeElsewhere([&](AppSettings& other, UserDefaults& otherDefaults) {
    other.voiceAudio().outputVolumePercent = 250.5;
    other.voiceAudio().selectedAudioDeviceUID = "Dunsalo2ch_UID";
    other.voiceAudio().macMicrophoneInputUID = "BuiltInMicrophone";
    other.voiceAudio().macMicrophoneShortcut = shortcut;
    other.preferences().customMappingEnabled = true;
    other.preferences().applicationLanguage = AppLanguage::english;
    other.preferences().appIconIdentifier = AppIconIdentifier::standard();
    other.preferences().showDockIcon = false;
    other.preferences().chromecastEnabled = false;
    other.preferences().siriRemoteEnabled = true;
    other.preferences().chromecastSystemReservedExceptions.set(
        {"com.apple.Safari", "com.apple.Music"});
    other.voiceAudio().chromecastVoiceMode = ChromecastVoiceMode::hold;
    other.preferences().trustPhoneIdentity("phone-fingerprint");
    other.onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
    other.onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::other);
    other.onboarding().setOnboardingPreferredGesture(VoiceGestureMode::hold);
    other.onboarding().beginOnboardingVoiceTrial(fnPlan());
    other.onboarding().setOnboardingStep(OnboardingStep::voiceTest);
    other.onboarding().verifiedVoiceToolBinding = verified;
    other.usage().totalButtonPressCount = 99;  // counted by the running copy alone
    // As the agent leaves it, so the next store that loads keeps the trial open.
    otherDefaults.set(settings_key::onboardingAgentConfigurationPending, true);
  });
  std::vector<VoiceKeyMode> announcedKeys;
  auto watching = running.voiceAudio().voiceKeyMode.onDidChange(
      [&](VoiceKeyMode mode) { announcedKeys.push_back(mode); });
  // Assigned after the other process's trial, before the store read the defaults again: the later
  // assignment stands, and taking the trial in while it is stored does not undo it.
  running.voiceAudio().voiceKeyMode = VoiceKeyMode::rightOption;
  settle();

  EXPECT_EQ(running.onboarding().onboardingSiriRemoteInitiallyEnabled(),
            std::nullopt);  // the next read
  EXPECT_EQ(running.voiceAudio().outputVolumePercent.get(), 250.5);
  EXPECT_EQ(running.voiceAudio().selectedAudioDeviceUID.get(), "Dunsalo2ch_UID");
  EXPECT_EQ(running.voiceAudio().lastKnownAudioDeviceUID(), "Dunsalo2ch_UID");
  EXPECT_EQ(running.voiceAudio().macMicrophoneInputUID.get(), "BuiltInMicrophone");
  EXPECT_EQ(running.voiceAudio().macMicrophoneShortcut.get(), shortcut);
  EXPECT_TRUE(running.preferences().customMappingEnabled.get());
  EXPECT_EQ(running.preferences().applicationLanguage.get(), AppLanguage::english);
  EXPECT_EQ(running.preferences().appIconIdentifier.get(), AppIconIdentifier::standard());
  EXPECT_FALSE(running.preferences().showDockIcon.get());
  EXPECT_FALSE(running.preferences().chromecastEnabled.get());
  EXPECT_TRUE(running.preferences().siriRemoteEnabled.get());
  EXPECT_EQ(running.preferences().chromecastSystemReservedExceptions.get(),
            (std::set<std::string>{"com.apple.Music", "com.apple.Safari"}));
  EXPECT_EQ(running.voiceAudio().chromecastVoiceMode.get(), ChromecastVoiceMode::hold);
  EXPECT_EQ(running.preferences().trustedPhoneIdentityFingerprints.get(),
            std::set<std::string>{"phone-fingerprint"});
  EXPECT_EQ(running.onboarding().onboardingControlSource.get(),
            OnboardingControlSource::xiaomiRemote);
  EXPECT_EQ(running.onboarding().onboardingControlMethod.get(),
            OnboardingControlMethod::physicalRemote);
  EXPECT_EQ(running.onboarding().onboardingVoiceTool.get(), OnboardingVoiceTool::other);
  EXPECT_EQ(running.onboarding().onboardingPreferredGesture.get(), VoiceGestureMode::hold);
  EXPECT_EQ(running.onboarding().onboardingStep.get(), OnboardingStep::voiceTest);
  EXPECT_EQ(running.onboarding().stagedVoiceToolBinding.get(), fnPlan().binding);
  EXPECT_EQ(running.onboarding().verifiedVoiceToolBinding.get(), verified);
  EXPECT_EQ(running.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightOption);
  EXPECT_EQ(announcedKeys, std::vector{VoiceKeyMode::rightOption});
  EXPECT_EQ(running.voiceAudio().voiceFnTapModeEnabled.get(), false);
  EXPECT_EQ(running.usage().totalButtonPressCount.get(), 5u);

  // Nothing the store heard goes back out as its own: the other process changes two keys again
  // before the store's next write, and their values stand beside the store's own change.
  running.preferences().showStatusBarIcon = false;
  changeElsewhere([](AppSettings& other, UserDefaults&) {
    other.voiceAudio().chromecastVoiceMode = ChromecastVoiceMode::toggle;
    other.voiceAudio().selectedAudioDeviceUID = "BlackHole2ch_UID";
  });
  settle();
  ASSERT_TRUE(defaults.synchronize().has_value());
  PlistFileDefaultsBackend reading(preferences, writer);
  const UserDefaults stored(reading, test::SettingsDomain::kDomain);
  EXPECT_EQ(stored.string(settings_key::voiceKeyMode), "right_option");
  EXPECT_EQ(stored.string(settings_key::chromecastVoiceMode), "toggle");
  EXPECT_EQ(stored.string(settings_key::selectedAudioDeviceUID), "BlackHole2ch_UID");
  EXPECT_EQ(stored.object(settings_key::showStatusBarIcon), PropertyList(false));
  EXPECT_EQ(running.voiceAudio().chromecastVoiceMode.get(), ChromecastVoiceMode::toggle);
  EXPECT_EQ(running.voiceAudio().selectedAudioDeviceUID.get(), "BlackHole2ch_UID");
}

// The agent configures the application beside the running copy; the running copy quits, which
// discards the trial: the voice key from before the trial comes back, and the trial's keys go.
TEST_F(AppSettingsStoredChanges, DiscardingATrialAnotherProcessOpenedRestoresTheVoiceKeyBeforeIt) {
  lumaro::ScopedLogCapture log;
  {
    AppSettings running(services(defaults));
    running.voiceAudio().voiceKeyMode = VoiceKeyMode::rightOption;
    running.onboarding().onboardingCompletedVersion = 1;
    settle();
    changeElsewhere([](AppSettings& agent, UserDefaults& agentDefaults) {
      agent.onboarding().onboardingCompletedVersion = 0;
      agent.onboarding().onboardingStep = OnboardingStep::voiceTest;
      agent.onboarding().beginOnboardingVoiceTrial(fnPlan());
      agentDefaults.set(settings_key::onboardingAgentConfigurationPending, true);
    });

    running.onboarding().discardOnboardingVoiceTrial();
    EXPECT_EQ(running.voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightOption);
    EXPECT_EQ(running.onboarding().stagedVoiceToolBinding.get(), std::nullopt);
    EXPECT_EQ(running.onboarding().onboardingStep.get(), OnboardingStep::voiceTest);
    EXPECT_EQ(running.onboarding().onboardingCompletedVersion.get(), 0);
  }
  ASSERT_TRUE(defaults.synchronize().has_value());
  EXPECT_EQ(log.linesStartingWith("ONBOARDING BINDING discarded"),
            std::vector<std::string>{"ONBOARDING BINDING discarded reason=trial_not_verified"});
  PlistFileDefaultsBackend reading(preferences, writer);
  const UserDefaults stored(reading, test::SettingsDomain::kDomain);
  EXPECT_EQ(stored.string(settings_key::voiceKeyMode), "right_option");
  for (auto key : {settings_key::stagedVoiceToolBinding, settings_key::onboardingTrialSnapshot,
                   settings_key::onboardingAgentConfigurationPending}) {
    EXPECT_EQ(stored.object(key), std::nullopt) << key;
  }
  EXPECT_EQ(stored.string(settings_key::onboardingStep), "voiceTest");
  EXPECT_EQ(stored.integer(settings_key::onboardingCompletedVersion), 0);
}

}  // namespace
}  // namespace kestrune
