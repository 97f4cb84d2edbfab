// The audio path keeping the virtual audio output configured while something may play through
// it, alone on the simulated host and virtual time over a recording fake of its port: the audio
// start-up with its selection recovery, configurations and what they publish and record, the
// audio settings and volume requests, the idle release and the release's drain, the system's
// sleep and session events, and the default input moved to a fallback and back around a
// release.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioInputEngine.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/model/AudioPathTestbed.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using UpkeepLines = std::vector<std::string>;
namespace upkeep_audio = lumaro::platform;

const std::string kUpkeepDunsaloUID(lumaro::platform::kDunsaloDeviceUID);

// ---- The rules over what plays through the output ----

TEST(VirtualAudioActivityRules, VoiceSourcesKeepTheOutputAndHoldTheIdleRelease) {
  struct Case {
    const char* name;
    VirtualAudioActivity activity;
    bool activeSource;
    bool keep;
    bool keepForIdleRelease;
    bool idleReleaseDue;
  };
  const auto with = [](auto change) {
    VirtualAudioActivity activity;
    activity.started = true;
    change(activity);
    return activity;
  };
  const Case cases[] = {
      {"nothing", with([](auto&) {}), false, false, false, true},
      {"bluetooth voice", with([](auto& a) { a.bluetoothVoiceActive = true; }), true, true, true,
       false},
      {"mobile voice", with([](auto& a) { a.mobileVoiceActive = true; }), true, true, true, false},
      {"siri remote voice", with([](auto& a) { a.appleRemoteVoiceActive = true; }), true, true,
       true, false},
      {"siri remote stopping", with([](auto& a) { a.appleRemoteVoiceStopping = true; }), true, true,
       true, false},
      {"test tone", with([](auto& a) { a.testTonePlaying = true; }), true, true, true, false},
      // Chromecast voice plays through the output from its pending start to its stop's end.
      {"chromecast voice", with([](auto& a) { a.chromecastVoiceActive = true; }), true, true, true,
       false},
      {"chromecast stopping", with([](auto& a) { a.chromecastVoiceStopping = true; }), true, true,
       true, false},
      {"chromecast start pending", with([](auto& a) { a.pendingChromecastVoiceStart = true; }),
       true, true, true, false},
      // The Mac microphone keeps the output while on, but is no source until it streams.
      {"mac microphone on", with([](auto& a) { a.macMicrophoneEnabled = true; }), false, true, true,
       true},
      {"ready remote", with([](auto& a) { a.readyBluetoothBridges = 1; }), false, true, false,
       true},
      {"ready remote, asleep", with([](auto& a) {
         a.readyBluetoothBridges = 2;
         a.systemSuspended = true;
       }),
       false, false, false, false},
      {"voice while asleep", with([](auto& a) {
         a.chromecastVoiceActive = true;
         a.systemSuspended = true;
       }),
       true, true, true, false},
      {"stopped", VirtualAudioActivity{}, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hasActiveVirtualAudioSource(c.activity), c.activeSource);
    EXPECT_EQ(shouldKeepVirtualAudioActive(c.activity, false), c.keep);
    EXPECT_EQ(shouldKeepVirtualAudioActive(c.activity, true), c.keepForIdleRelease);
    EXPECT_EQ(isIdleVirtualAudioReleaseDue(c.activity), c.idleReleaseDue);
  }
}

lumaro::platform::SimAudioDevice upkeepMicrophone(std::string name, std::uint32_t transport) {
  lumaro::platform::SimAudioDevice device;
  device.uid = name + "_UID";
  device.name = std::move(name);
  device.transportType = transport;
  device.input.streams = {1};
  return device;
}

// The audio path on the simulated host with the Dunsalo device; work queues and the main queue
// are run until idle by settle().
class AudioUpkeepTest : public ::testing::Test {
 protected:
  AudioPath& path() { return audio.path(); }
  kestrune::test::RecordingAudioPathPort& port() { return audio.port(); }
  BridgeAppModelPublished& published() { return audio.published(); }
  AppSettings& settings() { return testbed.settings(); }
  lumaro::platform::SimAudioHardware& hardware() { return testbed.audioHardware(); }
  VirtualAudioOutput& output() { return audio.output(); }

  void settle() {
    while (testbed.workQueues().runDue() + testbed.mainQueue().runDue() > 0) {
    }
  }
  void advance(lumaro::Duration by) {
    testbed.mainQueue().advance(by);
    settle();
  }
  // Makes and starts the audio path and lets its start-up finish.
  void start() {
    audio.make();
    audio.start();
    settle();
  }
  // Makes and starts the audio path playing into the Dunsalo device.
  void startConfigured() {
    settings().voiceAudio().selectedAudioDeviceUID = kUpkeepDunsaloUID;
    start();
    ASSERT_TRUE(published().isAudioOutputReady.get());
    log.clear();
    port().calls.clear();
  }
  upkeep_audio::AudioObjectId deviceWithUID(const std::string& uid) {
    const std::vector<upkeep_audio::AudioObjectId> devices = hardware().devices().value();
    for (upkeep_audio::AudioObjectId id : devices) {
      if (hardware().device(id).uid == uid) {
        return id;
      }
    }
    ADD_FAILURE() << "no device " << uid;
    return 0;
  }
  upkeep_audio::AudioObjectId defaultInput() {
    return *hardware().defaultDevice(upkeep_audio::AudioDefaultDevice::input);
  }
  std::optional<bool> configure(const std::string& reason) {
    std::optional<bool> answer;
    path().configureVirtualAudioOutput(reason, [&answer](bool ready) { answer = ready; });
    settle();
    return answer;
  }
  // The public events of the audio configuration in the application's log.
  UpkeepLines configurationEvents() {
    AppLogger& logger = testbed.application().logger();
    logger.flush();
    UpkeepLines events;
    for (const std::string& message :
         lumaro::test::plainTextLogMessages(LogSegmentFiles::plaintextLogURL(logger.logURL()))) {
      if (message.find("component=audio") != std::string::npos) {
        events.push_back(message);
      }
    }
    return events;
  }
  void event(SystemAudioLifecycleEvent lifecycleEvent) {
    path().handleSystemAudioLifecycle(lifecycleEvent);
    settle();
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::AudioPathTestbed audio{testbed};
  lumaro::ScopedLogCapture log;
};

// ---- Start-up ----

TEST_F(AudioUpkeepTest, StartUpRestoresTheOneDeviceOfAnEarlierSetup) {
  settings().onboarding().onboardingCompletedVersion = 1;
  start();
  EXPECT_EQ(settings().voiceAudio().selectedAudioDeviceUID.get(), kUpkeepDunsaloUID);
  EXPECT_TRUE(published().isAudioOutputReady.get());
  EXPECT_TRUE(output().isReady());
  EXPECT_EQ(published().testToneStatus.get().key, "audio.test_tone.ready");
  ASSERT_EQ(published().audioDevices.get().size(), 1U);
  EXPECT_EQ(published().audioDevices.get()[0].uid, kUpkeepDunsaloUID);
  EXPECT_FALSE(path().isAudioStartupPending());
  EXPECT_EQ(
      log.linesStartingWith("AUDIO SELECTION RECOVERY"),
      (UpkeepLines{"AUDIO SELECTION RECOVERY phase=candidate source=unique_historical_candidate "
                   "reason=none kind=dunsalo_2ch supported_candidates=1 historical=true",
                   "AUDIO SELECTION RECOVERY phase=completed result=restored "
                   "source=unique_historical_candidate kind=dunsalo_2ch"}));
  const UpkeepLines devices = log.linesStartingWith("AUDIO DEVICES startup");
  ASSERT_EQ(devices.size(), 1U);
  EXPECT_TRUE(devices[0].starts_with("AUDIO DEVICES startup id=1 outputs={name=Dunsalo_2ch id="))
      << devices[0];
  EXPECT_NE(devices[0].find("} default_input="), std::string::npos) << devices[0];
  // Later configurations record the public event and arm the idle release; start-up does not.
  EXPECT_TRUE(configurationEvents().empty());
  EXPECT_FALSE(path().isIdleVirtualAudioReleaseArmed());
}

TEST_F(AudioUpkeepTest, StartUpWithoutACandidateConfiguresNothingAndSaysWhy) {
  settings().onboarding().onboardingCompletedVersion = 1;
  hardware().removeDevice(deviceWithUID(kUpkeepDunsaloUID));
  start();
  EXPECT_EQ(settings().voiceAudio().selectedAudioDeviceUID.get(), "");
  EXPECT_FALSE(published().isAudioOutputReady.get());
  EXPECT_EQ(published().testToneStatus.get().key, "audio.output.none_or_unavailable");
  EXPECT_EQ(log.linesStartingWith("AUDIO SELECTION RECOVERY"),
            (UpkeepLines{"AUDIO SELECTION RECOVERY phase=skipped source=none "
                         "reason=no_supported_candidate kind=unavailable supported_candidates=0 "
                         "historical=true",
                         "AUDIO SELECTION RECOVERY phase=failed result=not_restored source=none "
                         "reason=configure_failed kind=unavailable"}));
  const UpkeepLines finished = log.linesStartingWith("AUDIO REBIND finished");
  ASSERT_EQ(finished.size(), 1U);
  EXPECT_TRUE(finished[0].starts_with("AUDIO REBIND finished reason=startup success=false"));
}

TEST_F(AudioUpkeepTest, AGoneSelectionIsKeptAndNotReplacedByTheRememberedDevice) {
  // The user's selection stands even while its device is away; the remembered device only
  // stands in for an empty selection.
  settings().voiceAudio().selectedAudioDeviceUID = std::string("Gone_UID");
  start();
  EXPECT_EQ(settings().voiceAudio().selectedAudioDeviceUID.get(), "Gone_UID");
  EXPECT_FALSE(published().isAudioOutputReady.get());
  EXPECT_TRUE(log.linesStartingWith("AUDIO SELECTION RECOVERY").empty());
}

TEST_F(AudioUpkeepTest, SleepDuringStartUpIsDeferredAndTheOutputReleasedAfterIt) {
  settings().voiceAudio().selectedAudioDeviceUID = kUpkeepDunsaloUID;
  audio.make();
  audio.start();
  path().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemWillSleep);
  EXPECT_EQ(log.linesStartingWith("SYSTEM AUDIO lifecycle_deferred"),
            UpkeepLines{"SYSTEM AUDIO lifecycle_deferred event=system_will_sleep "
                        "cause=audio_startup_pending suspended=true"});
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE").empty());
  settle();
  const UpkeepLines startupRelease = log.linesStartingWith("SYSTEM AUDIO startup_release");
  ASSERT_EQ(startupRelease.size(), 1U);
  EXPECT_TRUE(startupRelease[0].starts_with(
      "SYSTEM AUDIO startup_release reasons=system_sleeping state={engine_running=true"))
      << startupRelease[0];
  const UpkeepLines release = log.linesStartingWith("AUDIO RELEASE");
  ASSERT_EQ(release.size(), 2U);
  EXPECT_TRUE(release[0].starts_with(
      "AUDIO RELEASE requested reason=startup_system_suspended generation="));
  EXPECT_TRUE(release[1].starts_with(
      "AUDIO RELEASE completed reason=startup_system_suspended completion=normal"));
  EXPECT_FALSE(output().isReady());
  EXPECT_FALSE(published().isAudioOutputReady.get());
}

TEST_F(AudioUpkeepTest, ARestartWhileTheFirstStartUpIsPendingKeepsTheSecondsOutput) {
  settings().voiceAudio().selectedAudioDeviceUID = kUpkeepDunsaloUID;
  audio.make();
  audio.start();
  audio.stop();
  audio.start();
  settle();
  // The first run's late result publishes nothing and leaves the second's output running.
  EXPECT_EQ(log.linesStartingWith("AUDIO REBIND finished reason=startup").size(), 1U);
  EXPECT_TRUE(output().isReady());
  EXPECT_TRUE(published().isAudioOutputReady.get());
  EXPECT_FALSE(path().isAudioStartupPending());
}

TEST_F(AudioUpkeepTest, AChangeDuringStartUpIsJudgedWithTheDeviceTheStartUpRecovers) {
  // An earlier setup with the Dunsalo device, whose selection the start-up stores only as it
  // finishes; the output is needed.
  settings().onboarding().onboardingCompletedVersion = 1;
  port().activity.mobileVoiceActive = true;
  audio.make();
  audio.start();
  // The output's engine reports a change while the start-up configures it.
  path().scheduleAudioRecovery("engine_configuration_change", "");
  path().scheduleAudioRecovery("engine_configuration_change", "");
  settle();
  EXPECT_EQ(log.linesStartingWith("AUDIO RECOVERY"),
            (UpkeepLines{"AUDIO RECOVERY deferred reason=engine_configuration_change detail= "
                         "cause=audio_startup_pending",
                         "AUDIO RECOVERY deferred reason=engine_configuration_change detail= "
                         "cause=audio_startup_pending"}));
  ASSERT_EQ(settings().voiceAudio().selectedAudioDeviceUID.get(), kUpkeepDunsaloUID);

  // Judged once, a second after the start-up: the output it configured is healthy.
  log.clear();
  advance(std::chrono::seconds(1));
  const UpkeepLines recovery = log.linesStartingWith("AUDIO RECOVERY");
  ASSERT_EQ(recovery.size(), 2U) << ::testing::PrintToString(recovery);
  EXPECT_NE(
      recovery[0].find(" phase=started result=pending requested_reason=engine_configuration_change "
                       "effective_reason=engine_configuration_change detail= coalesced_events=1 "),
      std::string::npos)
      << recovery[0];
  EXPECT_NE(recovery[1].find("phase=completed result=ignored reason=engine_configuration_change "
                             "decision=configuration_healthy"),
            std::string::npos)
      << recovery[1];
  EXPECT_TRUE(log.linesStartingWith("AUDIO REBIND begin").empty());

  // A change held by a start-up that the stop ends is forgotten with it: the next start-up has
  // nothing to judge.
  audio.stop();
  settle();
  audio.start();
  path().scheduleAudioRecovery("engine_configuration_change", "");
  testbed.mainQueue().runDue();
  ASSERT_TRUE(path().isAudioStartupPending());
  audio.stop();
  audio.start();
  settle();
  log.clear();
  advance(std::chrono::seconds(5));
  EXPECT_TRUE(log.linesStartingWith("AUDIO RECOVERY").empty());
}

// ---- Configuration ----

TEST_F(AudioUpkeepTest, OfTwoQuickConfigurationsOnlyTheSecondPublishes) {
  startConfigured();
  std::vector<std::pair<std::string, bool>> answers;
  path().configureVirtualAudioOutput("settings_change",
                                     [&](bool ready) { answers.emplace_back("first", ready); });
  path().configureVirtualAudioOutput("onboarding_recovery",
                                     [&](bool ready) { answers.emplace_back("second", ready); });
  settle();
  EXPECT_EQ(answers,
            (std::vector<std::pair<std::string, bool>>{{"first", false}, {"second", true}}));
  const UpkeepLines finished = log.linesStartingWith("AUDIO REBIND finished");
  ASSERT_EQ(finished.size(), 1U);
  EXPECT_TRUE(
      finished[0].starts_with("AUDIO REBIND finished reason=onboarding_recovery "
                              "success=true status=audio.output.current_format ready=true "
                              "selected_available=true state={"))
      << finished[0];
  EXPECT_EQ(configurationEvents().size(), 1U);
  EXPECT_TRUE(path().isIdleVirtualAudioReleaseArmed());
}

TEST_F(AudioUpkeepTest, AConfigurationEndingAfterTheStopAnswersFalseAndPublishesNothing) {
  startConfigured();
  std::optional<bool> answer;
  path().configureVirtualAudioOutput("settings_change", [&](bool ready) { answer = ready; });
  audio.stop();
  const LocalizedMessage status = published().audioStatus.get();
  settle();
  EXPECT_EQ(answer, false);
  EXPECT_EQ(published().audioStatus.get(), status);
  EXPECT_FALSE(published().isAudioOutputReady.get());
  EXPECT_TRUE(log.linesStartingWith("AUDIO REBIND finished").empty());
  EXPECT_TRUE(configurationEvents().empty());
}

TEST_F(AudioUpkeepTest, EachConfigurationRecordsItsResultAndReasonClass) {
  startConfigured();
  struct Case {
    const char* reason;
    bool deviceRefused;
    const char* transition;
  };
  const Case cases[] = {
      {"mobile_voice_start", false, "result=ready reason=voice_start"},
      {"test_tone_start", false, "result=ready reason=test_tone"},
      {"startup_retry", false, "result=ready reason=startup"},
      {"settings_change", false, "result=ready reason=recovery"},
      // "voice" wins over "test_tone" and "startup".
      {"voice_test_tone_startup", false, "result=ready reason=voice_start"},
      {"settings_change", true, "result=failed reason=recovery"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    testbed.audioOutputEngines().refuseDeviceSelection(
        c.deviceRefused ? std::optional<std::int32_t>(-10851) : std::nullopt);
    const std::size_t before = configurationEvents().size();
    EXPECT_EQ(configure(c.reason), !c.deviceRefused);
    const UpkeepLines events = configurationEvents();
    ASSERT_EQ(events.size(), before + 1);
    const std::string& recorded = events.back();
    for (const std::string& field :
         {std::string("action=configure phase=completed"), std::string(c.transition),
          std::string("source=app"), std::string("audio_device_kind=lumaro_virtual")}) {
      EXPECT_NE(recorded.find(field), std::string::npos) << field << " in " << recorded;
    }
    EXPECT_EQ(published().testToneStatus.get().key,
              c.deviceRefused ? "audio.output.none_or_unavailable" : "audio.test_tone.ready");
  }
}

TEST_F(AudioUpkeepTest, ASuccessTheOutputNoLongerCallsReadyStillRestoresTheInput) {
  const upkeep_audio::AudioObjectId builtIn = hardware().addDevice(
      upkeepMicrophone("Built-in Microphone", upkeep_audio::AudioTransportType::builtIn));
  startConfigured();
  const upkeep_audio::AudioObjectId virtualDevice = deviceWithUID(kUpkeepDunsaloUID);
  // A release moved the default input from the virtual device to the built-in microphone, and
  // let the output go with its idle release.
  ASSERT_TRUE(hardware().setDefaultDevice(upkeep_audio::AudioDefaultDevice::input, virtualDevice));
  path().releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  settle();
  ASSERT_EQ(path().managedDefaultInputTransition(),
            (ManagedDefaultInputTransition{kUpkeepDunsaloUID, "Built-in Microphone_UID"}));
  ASSERT_EQ(defaultInput(), builtIn);
  ASSERT_FALSE(path().isIdleVirtualAudioReleaseArmed());

  std::optional<bool> answer;
  path().configureVirtualAudioOutput("settings_change", [&](bool ready) { answer = ready; });
  testbed.workQueues().runDue();
  // The engine reported success; the output stops before the result reaches the main queue.
  output().stop();
  settle();
  EXPECT_EQ(answer, false);
  EXPECT_EQ(defaultInput(), virtualDevice);
  EXPECT_FALSE(path().managedDefaultInputTransition());
  EXPECT_TRUE(path().isIdleVirtualAudioReleaseArmed());
  ASSERT_FALSE(configurationEvents().empty());
  EXPECT_NE(configurationEvents().back().find("result=failed"), std::string::npos);
}

TEST_F(AudioUpkeepTest, OnlyARecoverysOwnConfigurationLeavesTheRecoverySeriesAlone) {
  startConfigured();
  // Voice plays, so a failing output is retried.
  port().activity.bluetoothVoiceActive = true;
  for (const bool recovery : {true, false}) {
    SCOPED_TRACE(recovery);
    const std::string reason = recovery ? "recovery_hardware_change" : "settings_change";
    // Not ready afterwards, so the series' retry state is not reset by a ready result either.
    testbed.audioOutputEngines().refuseDeviceSelection(-10851);
    // An attempt waiting for events to settle.
    path().scheduleAudioRecovery("hardware_change", "properties=devices");
    settle();
    ASSERT_TRUE(path().isAudioRecoveryPending());
    configure(reason);
    EXPECT_EQ(path().isAudioRecoveryPending(), recovery);
    // A failed attempt's first retry.
    path().scheduleAudioRecovery("hardware_change", "properties=devices");
    advance(std::chrono::seconds(1));
    ASSERT_EQ(path().audioRecoveryRetryCount(), 1);
    ASSERT_TRUE(path().isAudioRecoveryRetryPending());
    configure(reason);
    EXPECT_EQ(path().isAudioRecoveryRetryPending(), recovery);
    EXPECT_EQ(path().audioRecoveryRetryCount(), recovery ? 1 : 0);
    testbed.audioOutputEngines().refuseDeviceSelection(std::nullopt);
    path().invalidatePendingAudioRecovery();
  }
}

TEST_F(AudioUpkeepTest, AudioSettingsDuringAMacMicrophoneSessionOnlyInterruptIt) {
  startConfigured();
  published().macMicrophoneState = MacMicrophoneSessionState::preparing();
  log.clear();

  std::optional<bool> answer;
  path().applyAudioSettings("settings_change", [&](bool ready) { answer = ready; });
  settle();
  EXPECT_EQ(port().calls, std::vector<std::string>{"stopMacMicrophone interrupted"});
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_TRUE(log.linesStartingWith("AUDIO REBIND").empty());
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE").empty());
}

TEST_F(AudioUpkeepTest, AudioSettingsConfigureWhatIsNeededAndReleaseWhatIsNot) {
  startConfigured();
  std::optional<bool> answer;
  path().applyAudioSettings("settings_change", [&](bool ready) { answer = ready; });
  settle();
  EXPECT_EQ(answer, std::nullopt) << "nothing needs the output, so it is let go";
  EXPECT_EQ(log.linesStartingWith("AUDIO RELEASE requested").size(), 1U);

  port().activity.bluetoothVoiceActive = true;
  path().applyAudioSettings("settings_change", [&](bool ready) { answer = ready; });
  settle();
  EXPECT_EQ(answer, true);
}

TEST_F(AudioUpkeepTest, TheVolumeIsBoundedStoredWhenChangedAndAlwaysApplied) {
  start();
  struct Case {
    double requested;
    double applied;
  };
  const Case cases[] = {{-5, 0},
                        {2500, 1000},
                        {std::numeric_limits<double>::infinity(), 100},
                        {-std::numeric_limits<double>::infinity(), 100},
                        {std::nan(""), 100},
                        {250, 250}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    path().updateOutputVolumePercent(c.requested);
    EXPECT_EQ(settings().voiceAudio().outputVolumePercent.get(), c.applied);
    EXPECT_EQ(output().outputLevelPercent(), c.applied);
  }
  // An unchanged level is not written again, but still reaches the output.
  output().setOutputLevelPercent(40);
  testbed.defaultsRecorder().clear();
  path().updateOutputVolumePercent(250);
  EXPECT_EQ(output().outputLevelPercent(), 250);
  for (const std::string& operation : testbed.defaultsRecorder().operations()) {
    EXPECT_FALSE(operation.starts_with("write")) << operation;
  }
}

// ---- Release ----

TEST_F(AudioUpkeepTest, TheIdleReleaseLetsAnUnusedOutputGoAfterTenMinutes) {
  startConfigured();
  ASSERT_EQ(configure("settings_change"), true);
  advance(std::chrono::seconds(599));
  EXPECT_TRUE(log.linesStartingWith("AUDIO IDLE").empty());
  advance(std::chrono::seconds(1));
  const UpkeepLines idle = log.linesStartingWith("AUDIO IDLE");
  ASSERT_EQ(idle.size(), 1U);
  EXPECT_TRUE(idle[0].starts_with("AUDIO IDLE release_due delay_s=600 ready_bridges=0 state={"));
  const UpkeepLines completed = log.linesStartingWith("AUDIO RELEASE completed");
  ASSERT_EQ(completed.size(), 1U);
  EXPECT_TRUE(completed[0].starts_with(
      "AUDIO RELEASE completed reason=idle_timeout completion=normal generation="))
      << completed[0];
  EXPECT_NE(
      completed[0].find(" system_suspended=false ready_bridges=0 state={engine_running=false"),
      std::string::npos)
      << completed[0];
  EXPECT_FALSE(output().isReady());
  EXPECT_FALSE(published().isAudioOutputReady.get());
  EXPECT_EQ(published().testToneStatus.get().key, "audio.output.none_or_unavailable");
}

TEST_F(AudioUpkeepTest, ChromecastVoiceHoldsTheIdleRelease) {
  startConfigured();
  ASSERT_EQ(configure("settings_change"), true);
  port().activity.chromecastVoiceActive = true;
  advance(std::chrono::seconds(600));
  EXPECT_TRUE(log.linesStartingWith("AUDIO IDLE").empty());
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE").empty());
  EXPECT_TRUE(output().isReady());
}

TEST_F(AudioUpkeepTest, AConfigurationDuringTheReleaseDrainCallsTheReleaseOff) {
  startConfigured();
  ASSERT_TRUE(output().enqueue(std::vector<std::int16_t>(8000, 100), 1));
  path().releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  ASSERT_TRUE(path().pendingVirtualAudioRelease().has_value());
  const std::uint64_t generation = path().virtualAudioReleaseGeneration();
  EXPECT_EQ(log.linesStartingWith("AUDIO RELEASE requested").size(), 1U);

  EXPECT_EQ(configure("mobile_voice_start"), true);
  EXPECT_EQ(log.linesStartingWith("AUDIO RELEASE cancelled"),
            UpkeepLines{"AUDIO RELEASE cancelled reason=mobile_voice_stopped generation=" +
                        std::to_string(generation) +
                        " current_generation=" + std::to_string(generation + 1) +
                        " cause=required_again trigger=rebind_mobile_voice_start "
                        "system_suspended=false ready_bridges=0 bluetooth_voice=false "
                        "mobile_voice=false test_tone=false"});
  // The drain's own end comes too late to stop the output.
  advance(std::chrono::seconds(1));
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE completed").empty());
  EXPECT_TRUE(output().isReady());
}

TEST_F(AudioUpkeepTest, AReleaseWhoseOutputIsNeededAgainWhenItsDrainEndsIsCancelled) {
  startConfigured();
  ASSERT_TRUE(output().enqueue(std::vector<std::int16_t>(8000, 100), 1));
  path().releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  port().activity.pendingChromecastVoiceStart = true;
  advance(std::chrono::seconds(1));
  const UpkeepLines cancelled = log.linesStartingWith("AUDIO RELEASE cancelled");
  ASSERT_EQ(cancelled.size(), 1U);
  EXPECT_TRUE(
      cancelled[0].starts_with("AUDIO RELEASE cancelled reason=mobile_voice_stopped generation="));
  EXPECT_NE(cancelled[0].find("cause=required_again system_suspended=false bluetooth_voice=false "
                              "mobile_voice=false test_tone=false"),
            std::string::npos);
  EXPECT_FALSE(path().pendingVirtualAudioRelease().has_value());
  EXPECT_TRUE(path().isIdleVirtualAudioReleaseArmed());
  EXPECT_TRUE(output().isReady());
}

// ---- System sleep, wake and the console session ----

TEST_F(AudioUpkeepTest, AScreenSleepingOrWakingOnlyWritesItsLine) {
  startConfigured();
  port().calls.clear();
  for (const auto lifecycleEvent :
       {SystemAudioLifecycleEvent::screenDidSleep, SystemAudioLifecycleEvent::screenDidWake}) {
    log.clear();
    event(lifecycleEvent);
    const UpkeepLines lines = log.linesStartingWith("SYSTEM AUDIO");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].starts_with("SYSTEM AUDIO event=screen_did_") &&
                lines[0].find(" changed=false suspended=false reasons=none started=true "
                              "ready_bridges=0 configured_bridges=0 discovery_bridge=") !=
                    std::string::npos)
        << lines[0];
    EXPECT_TRUE(log.linesStartingWith("AUDIO").empty());
  }
  // The nearby remotes' gate hears of each; nothing else follows.
  EXPECT_EQ(port().calls, (UpkeepLines{"systemEventWillApply screen_did_sleep",
                                       "systemEventWillApply screen_did_wake"}));
  EXPECT_TRUE(output().isReady());
}

TEST_F(AudioUpkeepTest, WakingWhileTheSessionIsInactiveDefersTheResume) {
  startConfigured();
  port().calls.clear();
  event(SystemAudioLifecycleEvent::sessionDidResignActive);
  EXPECT_EQ(log.linesStartingWith("AUDIO RELEASE completed").size(), 1U);
  event(SystemAudioLifecycleEvent::systemWillSleep);
  event(SystemAudioLifecycleEvent::systemDidWake);
  EXPECT_EQ(log.linesStartingWith("SYSTEM AUDIO resume_deferred"),
            UpkeepLines{"SYSTEM AUDIO resume_deferred event=system_did_wake "
                        "remaining_reasons=session_inactive"});
  // The other roads hear of a suspension that goes on, and nothing resumes them.
  EXPECT_EQ(port().callsStartingWith("systemSuspensionDidChange"),
            (UpkeepLines{"systemSuspensionDidChange true session_did_resign_active",
                         "systemSuspensionDidChange true system_will_sleep",
                         "systemSuspensionDidChange true system_did_wake"}));
  EXPECT_TRUE(port().callsStartingWith("resumeBluetoothConnectionCycles").empty());

  port().activity.bluetoothVoiceActive = true;
  event(SystemAudioLifecycleEvent::sessionDidBecomeActive);
  EXPECT_EQ(port().callsStartingWith("systemSuspensionDidChange").back(),
            "systemSuspensionDidChange false session_did_become_active");
  EXPECT_EQ(port().callsStartingWith("resumeBluetoothConnectionCycles"),
            UpkeepLines{"resumeBluetoothConnectionCycles session_did_become_active"});
  const UpkeepLines resumed = log.linesStartingWith("SYSTEM AUDIO resume_completed");
  ASSERT_EQ(resumed.size(), 1U);
  EXPECT_TRUE(
      resumed[0].starts_with("SYSTEM AUDIO resume_completed "
                             "reason=system_session_did_become_active configured=true "
                             "selected_available=true state={"))
      << resumed[0];
  EXPECT_TRUE(output().isReady());
}

TEST_F(AudioUpkeepTest, SleepingWhileChromecastVoiceStopsKeepsTheOutputRunning) {
  startConfigured();
  port().activity.chromecastVoiceStopping = true;
  event(SystemAudioLifecycleEvent::systemWillSleep);
  EXPECT_EQ(
      log.linesStartingWith("SYSTEM AUDIO suspend_deferred"),
      UpkeepLines{"SYSTEM AUDIO suspend_deferred event=system_will_sleep bluetooth_voice=false "
                  "mobile_voice=false test_tone=false"});
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE").empty());
  EXPECT_TRUE(output().isReady());
}

TEST_F(AudioUpkeepTest, AWakeSaysWhyNothingResumes) {
  struct Case {
    const char* name;
    bool needed;
    const char* line;
  };
  const Case cases[] = {
      {"needed without a selection", true,
       "SYSTEM AUDIO resume_skipped reason=system_system_did_wake selected=false"},
      {"not needed", false,
       "SYSTEM AUDIO resume_skipped reason=system_system_did_wake required=false "
       "ready_bridges=0 selected=false"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port().activity.bluetoothVoiceActive = false;
    event(SystemAudioLifecycleEvent::systemWillSleep);
    port().activity.bluetoothVoiceActive = c.needed;
    log.clear();
    event(SystemAudioLifecycleEvent::systemDidWake);
    EXPECT_EQ(log.linesStartingWith("SYSTEM AUDIO resume_"), UpkeepLines{c.line});
    EXPECT_TRUE(log.linesStartingWith("AUDIO REBIND").empty());
  }
}

// ---- The default input around a release ----

class DefaultInputFallbackTest : public AudioUpkeepTest {
 protected:
  void SetUp() override {
    builtIn = hardware().addDevice(
        upkeepMicrophone("Built-in Microphone", upkeep_audio::AudioTransportType::builtIn));
    usb = hardware().addDevice(
        upkeepMicrophone("USB Microphone", upkeep_audio::AudioTransportType::usb));
    startConfigured();
    virtualDevice = deviceWithUID(kUpkeepDunsaloUID);
  }
  void release() {
    path().releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
    settle();
  }
  UpkeepLines defaultInputLines() { return log.linesStartingWith("AUDIO DEFAULT_INPUT"); }

  upkeep_audio::AudioObjectId builtIn = 0;
  upkeep_audio::AudioObjectId usb = 0;
  upkeep_audio::AudioObjectId virtualDevice = 0;
};

TEST_F(DefaultInputFallbackTest, AReleaseLeavesARealMicrophoneAlone) {
  ASSERT_TRUE(hardware().setDefaultDevice(upkeep_audio::AudioDefaultDevice::input, usb));
  release();
  EXPECT_EQ(defaultInput(), usb);
  // The user's own choice is remembered as the hardware reports it; nothing is moved.
  EXPECT_EQ(defaultInputLines(),
            UpkeepLines{"AUDIO DEFAULT_INPUT remembered reason=hardware_change target={name="
                        "USB_Microphone id=" +
                        std::to_string(usb) + "}"});
  EXPECT_FALSE(path().managedDefaultInputTransition());
}

TEST_F(DefaultInputFallbackTest, TheFallbackIsPutBackByTheNextConfiguration) {
  ASSERT_TRUE(hardware().setDefaultDevice(upkeep_audio::AudioDefaultDevice::input, virtualDevice));
  release();
  EXPECT_EQ(defaultInput(), builtIn);
  EXPECT_EQ(defaultInputLines(),
            UpkeepLines{"AUDIO DEFAULT_INPUT fallback_applied reason=mobile_voice_stopped "
                        "target={name=Built-in_Microphone id=" +
                        std::to_string(builtIn) + "}"});

  release();
  EXPECT_EQ(defaultInputLines().size(), 1U) << "one switch until it is put back";

  EXPECT_EQ(configure("mobile_voice_start"), true);
  EXPECT_EQ(defaultInput(), virtualDevice);
  EXPECT_EQ(defaultInputLines().back(),
            "AUDIO DEFAULT_INPUT restore_applied reason=mobile_voice_start "
            "target={name=Dunsalo_2ch id=" +
                std::to_string(virtualDevice) + "}");
  EXPECT_FALSE(path().managedDefaultInputTransition());
}

TEST_F(DefaultInputFallbackTest, TheRememberedInputIsPreferredAndAChangedSelectionSkipsTheRestore) {
  ASSERT_TRUE(hardware().setDefaultDevice(upkeep_audio::AudioDefaultDevice::input, usb));
  path().rememberCurrentUserInputDeviceIfNeeded("hardware_change");
  EXPECT_EQ(defaultInputLines(),
            UpkeepLines{"AUDIO DEFAULT_INPUT remembered reason=hardware_change target={name="
                        "USB_Microphone id=" +
                        std::to_string(usb) + "}"});
  EXPECT_EQ(testbed.defaults().string("lastUserSelectedInputDeviceUID"), "USB Microphone_UID");

  ASSERT_TRUE(hardware().setDefaultDevice(upkeep_audio::AudioDefaultDevice::input, virtualDevice));
  release();
  EXPECT_EQ(defaultInput(), usb);
  // The input the application put there is not the user's own.
  path().rememberCurrentUserInputDeviceIfNeeded("hardware_change");
  EXPECT_EQ(defaultInputLines().size(), 2U);

  lumaro::platform::SimAudioDevice blackHole =
      upkeepMicrophone("BlackHole 2ch", upkeep_audio::AudioTransportType::virtualDevice);
  blackHole.uid = "BlackHole2ch_UID";
  blackHole.output.streams = {2};
  hardware().addDevice(blackHole);
  settings().voiceAudio().selectedAudioDeviceUID = std::string("BlackHole2ch_UID");
  EXPECT_EQ(configure("settings_change"), true);
  EXPECT_EQ(defaultInput(), usb);
  EXPECT_EQ(defaultInputLines().back(),
            "AUDIO DEFAULT_INPUT restore_skipped reason=settings_change current={name="
            "USB_Microphone id=" +
                std::to_string(usb) + "}");
  EXPECT_FALSE(path().managedDefaultInputTransition());
}

TEST_F(DefaultInputFallbackTest, ARestoreWhileTheMacMicrophoneRecordsDoesNothing) {
  ASSERT_TRUE(hardware().setDefaultDevice(upkeep_audio::AudioDefaultDevice::input, virtualDevice));
  release();
  ASSERT_TRUE(path().managedDefaultInputTransition());
  published().macMicrophoneState = MacMicrophoneSessionState::recording();
  log.clear();
  path().restoreManagedDefaultInputIfAppropriate("configuration");
  EXPECT_TRUE(path().managedDefaultInputTransition());
  EXPECT_EQ(defaultInput(), builtIn);
  EXPECT_TRUE(log.linesStartingWith("AUDIO DEFAULT_INPUT").empty());
}

TEST_F(DefaultInputFallbackTest, AFallbackThatCannotBeMadeIsLogged) {
  ASSERT_TRUE(hardware().setDefaultDevice(upkeep_audio::AudioDefaultDevice::input, virtualDevice));
  hardware().refuseDefaultDeviceWrites(lumaro::platform::AudioHardwareError::illegalOperation);
  release();
  EXPECT_EQ(defaultInputLines(),
            UpkeepLines{"AUDIO DEFAULT_INPUT fallback_failed reason=mobile_voice_stopped "
                        "target={name=Built-in_Microphone id=" +
                        std::to_string(builtIn) + "} error_domain=os_status error_code=" +
                        std::to_string(lumaro::platform::statusCode(
                            lumaro::platform::AudioHardwareError::illegalOperation))});
  EXPECT_FALSE(path().managedDefaultInputTransition());

  hardware().refuseDefaultDeviceWrites(std::nullopt);
  hardware().removeDevice(builtIn);
  hardware().removeDevice(usb);
  configure("mobile_voice_start");
  log.clear();
  release();
  EXPECT_EQ(
      defaultInputLines(),
      UpkeepLines{"AUDIO DEFAULT_INPUT fallback_failed reason=mobile_voice_stopped no_candidate"});
  EXPECT_EQ(defaultInput(), virtualDevice);
}

// ---- On the run's private PulseAudio server ----

// The audio path over the PulseAudio hardware and engines of the private server, with a sine
// source as the machine's own microphone beside the Dunsalo null sink and its monitor.
TEST(AudioUpkeepPulseAudio, StartUpReleaseAndConfigurationMoveTheDefaultSource) {
  const lumaro::test::PulseAudioTestServer server;
  if (!server.available()) {
    GTEST_SKIP() << server.skipReason();
  }
  const auto sine =
      server.loadModule("module-sine-source source_name=lumaro_upkeep_sine rate=48000");
  ASSERT_TRUE(sine.has_value());
  const lumaro::platform::PulseServerOptions options{.server = server.address(),
                                                     .timeout = std::chrono::seconds(5)};
  kestrune::test::BridgeAppModelTestbed testbed({}, {}, [&options](Host& host) {
    host.audioOutputEngines.set(
        std::make_unique<lumaro::platform::PulseAudioOutputEngineFactory>(options), "pulseaudio");
    host.audioInputEngines.set(
        std::make_unique<lumaro::platform::PulseAudioInputEngineFactory>(options), "pulseaudio");
    host.audioHardware.set(std::make_unique<lumaro::platform::PulseAudioHardware>(
                               lumaro::platform::PulseAudioHardware::Options{
                                   .server = options.server, .timeout = options.timeout}),
                           "pulseaudio");
  });
  const auto settle = [&testbed] {
    while (testbed.workQueues().runDue() + testbed.mainQueue().runDue() > 0) {
    }
  };
  const auto defaultSource = [&server] {
    return server.pactlOutput("get-default-source").value_or("");
  };
  ASSERT_TRUE(server.pactl("set-default-source lumaro_dunsalo_2ch.monitor"));

  testbed.settings().onboarding().onboardingCompletedVersion = 1;
  kestrune::test::AudioPathTestbed audio(testbed);
  audio.make();
  audio.start();
  settle();
  EXPECT_EQ(testbed.settings().voiceAudio().selectedAudioDeviceUID.get(), kUpkeepDunsaloUID);
  ASSERT_TRUE(audio.published().isAudioOutputReady.get());

  audio.path().releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  settle();
  EXPECT_EQ(defaultSource(), "lumaro_upkeep_sine\n");

  std::optional<bool> answer;
  audio.path().configureVirtualAudioOutput("mobile_voice_start",
                                           [&answer](bool ready) { answer = ready; });
  settle();
  EXPECT_EQ(answer, true);
  EXPECT_EQ(defaultSource(), "lumaro_dunsalo_2ch.monitor\n");

  audio.destroy();
  server.unloadModule(sine);
}

}  // namespace
}  // namespace kestrune
