// The inputs the Mac microphone may record from, on the simulated host and virtual time: the
// list kept free of the virtual devices, the chosen input defaulted, followed and replaced as
// devices come and go, the user's choice made the default input, the voice gesture, the
// preparation's output checks, and the listeners of the audio hardware.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/SystemError.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/state/AudioPathState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/MicrophoneAuthorization.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioInputEngine.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

namespace devices_audio = lumaro::platform;
using DeviceLines = std::vector<std::string>;

devices_audio::SimAudioDevice inputDevice(std::string uid, std::string name,
                                          std::optional<std::uint32_t> transport) {
  devices_audio::SimAudioDevice device;
  device.uid = std::move(uid);
  device.name = std::move(name);
  device.transportType = transport;
  device.input.streams = {1};
  return device;
}

// A started coordinator playing into the Dunsalo device, with a built-in and a USB microphone;
// the USB one is the system default input.
class AudioDevicesTest : public ::testing::Test {
 public:
  void SetUp() override { start(); }
  void start(const std::function<void()>& beforeStart = {}) {
    testbed.holdBluetoothAnswers();
    testbed.makeModel();
    builtIn = hardware().addDevice(inputDevice("built-in-mic", "Built-in Microphone",
                                               devices_audio::AudioTransportType::builtIn));
    usb = hardware().addDevice(
        inputDevice("usb-mic", "USB Microphone", devices_audio::AudioTransportType::usb));
    ASSERT_TRUE(hardware().setDefaultDevice(devices_audio::AudioDefaultDevice::input, usb));
    settings().selectedAudioDeviceUID = std::string(devices_audio::kDunsaloDeviceUID);
    if (beforeStart) {
      beforeStart();
    }
    testbed.model().startIfNeeded();
    settle();
  }
  void settle() {
    while (testbed.workQueues().runDue() + testbed.mainQueue().runDue() > 0) {
    }
  }
  // The device list changed: the coordinator publishes the outputs again.
  void republish() {
    peer().publishAudioDevices(published().audioDevices.get());
    settle();
  }
  std::vector<std::string> listedInputs() {
    std::vector<std::string> names;
    for (const AudioDeviceInfo& input : published().macMicrophoneDevices.get()) {
      names.push_back(input.name);
    }
    return names;
  }
  DeviceLines inputLines() { return log.linesStartingWith("MAC MICROPHONE INPUT"); }
  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  BridgeAppModelPublished& published() { return peer().published(); }
  AppSettings& settings() { return testbed.settings(); }
  devices_audio::SimAudioHardware& hardware() { return testbed.audioHardware(); }

  kestrune::test::BridgeAppModelTestbed testbed;
  lumaro::ScopedLogCapture log;
  devices_audio::AudioObjectId builtIn = 0;
  devices_audio::AudioObjectId usb = 0;
};

// ---- The list and the chosen input ----

TEST_F(AudioDevicesTest, VirtualAndAggregateInputsAreNeverListed) {
  hardware().addDevice(
      inputDevice("aggregate", "Aggregate Device", devices_audio::AudioTransportType::aggregate));
  hardware().addDevice(
      inputDevice("loopback", "Loopback", devices_audio::AudioTransportType::virtualDevice));
  // Known by name or UID even when the transport says nothing.
  hardware().addDevice(
      inputDevice(std::string(kBlackHoleDeviceUID), "BlackHole 2ch", std::nullopt));
  const devices_audio::AudioObjectId unreadable = hardware().addDevice(
      inputDevice("headset", "Headset", devices_audio::AudioTransportType::usb));
  hardware().failReads(unreadable, devices_audio::SimAudioHardware::Read::transportType);
  republish();
  // The Dunsalo device is an input too, and is left out as well.
  EXPECT_EQ(listedInputs(),
            (std::vector<std::string>{"Built-in Microphone", "Headset", "USB Microphone"}));
}

TEST_F(AudioDevicesTest, AnEmptyChoiceIsDefaultedToTheSystemInputElseTheBuiltInOne) {
  EXPECT_EQ(settings().macMicrophoneInputUID.get(), "usb-mic");
  EXPECT_EQ(
      inputLines(),
      DeviceLines{"MAC MICROPHONE INPUT phase=defaulted result=selected source=system_default"});

  // With the virtual device as the default input, the built-in microphone is taken.
  log.clear();
  start([this] {
    settings().macMicrophoneInputUID = std::string();
    const std::vector<devices_audio::AudioObjectId> all = hardware().devices().value();
    ASSERT_TRUE(hardware().setDefaultDevice(devices_audio::AudioDefaultDevice::input, all.front()));
  });
  EXPECT_EQ(settings().macMicrophoneInputUID.get(), "built-in-mic");
  EXPECT_EQ(inputLines(),
            DeviceLines{"MAC MICROPHONE INPUT phase=defaulted result=selected source=built_in"});
}

TEST_F(AudioDevicesTest, TheChosenInputFollowsItsDeviceOrFallsBack) {
  MacMicrophoneSessionController& session = peer().macMicrophoneSession();
  session.toggle(MacMicrophoneEntry::connectionPage);
  settle();
  ASSERT_TRUE(published().macMicrophoneEnabled.get());
  log.clear();

  // Unplugged and plugged in again under another UID: the same device by its name.
  hardware().removeDevice(usb);
  usb = hardware().addDevice(
      inputDevice("usb-mic-2", "USB Microphone", devices_audio::AudioTransportType::usb));
  republish();
  EXPECT_EQ(settings().macMicrophoneInputUID.get(), "usb-mic-2");
  EXPECT_EQ(inputLines(), DeviceLines{"MAC MICROPHONE INPUT phase=migrated result=selected "
                                      "reason=core_audio_roster_changed"});

  // Gone for good: the default choice takes its place and the session goes on.
  log.clear();
  hardware().removeDevice(usb);
  republish();
  EXPECT_EQ(settings().macMicrophoneInputUID.get(), "built-in-mic");
  EXPECT_EQ(inputLines(), DeviceLines{"MAC MICROPHONE INPUT phase=fallback result=selected "
                                      "reason=selected_unavailable"});
  EXPECT_TRUE(published().macMicrophoneEnabled.get());

  // No input left: the choice stays and the session stops.
  log.clear();
  hardware().removeDevice(builtIn);
  republish();
  EXPECT_EQ(settings().macMicrophoneInputUID.get(), "built-in-mic");
  EXPECT_TRUE(inputLines().empty());
  EXPECT_EQ(published().macMicrophoneState.get(),
            MacMicrophoneSessionState::failed(MacMicrophoneFailure::inputUnavailable));
  EXPECT_FALSE(published().macMicrophoneEnabled.get());
}

TEST_F(AudioDevicesTest, AChosenInputBecomesTheDefaultInput) {
  log.clear();
  testbed.model().selectMacMicrophoneInput("built-in-mic");
  EXPECT_EQ(settings().macMicrophoneInputUID.get(), "built-in-mic");
  EXPECT_EQ(*hardware().defaultDevice(devices_audio::AudioDefaultDevice::input), builtIn);
  EXPECT_EQ(inputLines(),
            DeviceLines{"MAC MICROPHONE INPUT phase=switch_requested result=applied"});

  // The same choice again, and one of no listed input, write nothing.
  testbed.model().selectMacMicrophoneInput("built-in-mic");
  testbed.model().selectMacMicrophoneInput("unplugged-mic");
  EXPECT_EQ(settings().macMicrophoneInputUID.get(), "unplugged-mic");
  EXPECT_EQ(inputLines().size(), 1U);

  hardware().refuseDefaultDeviceWrites(devices_audio::AudioHardwareError::illegalOperation);
  testbed.model().selectMacMicrophoneInput("usb-mic");
  EXPECT_EQ(*hardware().defaultDevice(devices_audio::AudioDefaultDevice::input), builtIn);
  EXPECT_EQ(inputLines().back(), "MAC MICROPHONE INPUT phase=switch_requested result=failed");
}

TEST_F(AudioDevicesTest, TheButtonTitleNamesTheChosenInput) {
  const LocalizationStore& texts = testbed.application().localization();
  EXPECT_EQ(testbed.model().macMicrophoneButtonTitle(texts),
            texts.formatted("audio.mac_microphone.start", {std::string("USB Microphone")}));
  settings().macMicrophoneInputUID = std::string("unplugged-mic");
  published().macMicrophoneEnabled = true;
  EXPECT_EQ(
      testbed.model().macMicrophoneButtonTitle(texts),
      texts.formatted("audio.mac_microphone.stop", {texts.text("audio.mac_microphone.input")}));
}

// ---- The voice gesture ----

TEST_F(AudioDevicesTest, TheVoiceGestureTakesTheFirstRuleThatApplies) {
  VoiceToolUserBinding toggleBinding;
  toggleBinding.tool = OnboardingVoiceTool::doubao;
  toggleBinding.shortcut = VoiceKeyMode::function;
  toggleBinding.gestureMode = VoiceGestureMode::toggle;
  struct Case {
    const char* name;
    std::optional<VoiceToolUserBinding> binding;
    OnboardingVoiceTool tool;
    std::optional<VoiceGestureMode> preferred;
    bool fnTap;
    VoiceGestureMode expected;
  };
  const Case cases[] = {
      {"binding of the tool and key", toggleBinding, OnboardingVoiceTool::doubao,
       VoiceGestureMode::hold, true, VoiceGestureMode::toggle},
      {"binding of another tool", toggleBinding, OnboardingVoiceTool::weixin,
       VoiceGestureMode::hold, true, VoiceGestureMode::hold},
      {"Fn tap mode", std::nullopt, OnboardingVoiceTool::doubao, std::nullopt, true,
       VoiceGestureMode::toggle},
      {"the tool's own gesture", std::nullopt, OnboardingVoiceTool::typeless, std::nullopt, false,
       VoiceGestureMode::toggle},
      {"no tool", std::nullopt, OnboardingVoiceTool::unselected, std::nullopt, false,
       VoiceGestureMode::hold},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings().voiceKeyMode = VoiceKeyMode::function;
    settings().verifiedVoiceToolBinding = c.binding;
    settings().onboardingVoiceTool = c.tool;
    settings().onboardingPreferredGesture = c.preferred;
    settings().voiceFnTapModeEnabled = c.fnTap;
    EXPECT_EQ(testbed.model().macMicrophoneVoiceGesture(), c.expected);
  }
  // A binding made for another key does not apply either.
  settings().verifiedVoiceToolBinding = toggleBinding;
  settings().onboardingVoiceTool = OnboardingVoiceTool::doubao;
  settings().voiceKeyMode = VoiceKeyMode::rightCommand;
  settings().onboardingPreferredGesture = std::nullopt;
  settings().voiceFnTapModeEnabled = false;
  EXPECT_EQ(testbed.model().macMicrophoneVoiceGesture(), VoiceGestureMode::hold);
}

// ---- The preparation's output ----

class AudioDevicesPreparationTest : public AudioDevicesTest {
 protected:
  void SetUp() override {
    AudioDevicesTest::SetUp();
    testbed.microphoneAuthorization().setStatus(
        devices_audio::MicrophoneAuthorizationStatus::authorized);
  }
  MacMicrophoneSessionController& pressVoiceKey() {
    MacMicrophoneSessionController& session = peer().macMicrophoneSession();
    session.toggle(MacMicrophoneEntry::connectionPage);
    session.handleVoiceKey(true, VoiceGestureMode::hold, testbed.mainQueue().clock().uptime());
    return session;
  }
};

TEST_F(AudioDevicesPreparationTest, AnOutputNeitherOursNorBlackHoleIsRefused) {
  devices_audio::SimAudioDevice speakers;
  speakers.uid = "speakers";
  speakers.name = "Speakers";
  speakers.output.streams = {2};
  hardware().addDevice(speakers);
  published().audioDevices =
      std::vector<AudioDeviceInfo>{AudioDeviceInfo{.id = 9, .uid = "speakers", .name = "Speakers"}};
  settings().selectedAudioDeviceUID = std::string("speakers");
  settle();
  MacMicrophoneSessionController& session = pressVoiceKey();
  settle();
  EXPECT_EQ(session.state(),
            MacMicrophoneSessionState::failed(MacMicrophoneFailure::outputUnavailable));
}

TEST_F(AudioDevicesPreparationTest, AnOutputNotReadyIsConfiguredFirst) {
  peer().audioOutput().stop();
  settle();
  ASSERT_FALSE(peer().audioOutput().isReady());
  log.clear();
  MacMicrophoneSessionController& session = pressVoiceKey();
  settle();
  EXPECT_EQ(log.linesStartingWith("AUDIO HEALTH stale").size(), 1U);
  EXPECT_EQ(
      log.linesStartingWith("AUDIO HEALTH stale reason=mac_microphone_audio_start state={").size(),
      1U);
  EXPECT_EQ(
      log.linesStartingWith("AUDIO REBIND finished reason=mac_microphone_audio_start success=true")
          .size(),
      1U);
  // The preparation passed on to the capture once the output was ready.
  EXPECT_NE(session.state(),
            MacMicrophoneSessionState::failed(MacMicrophoneFailure::outputUnavailable));
}

TEST_F(AudioDevicesPreparationTest, ALateAnswerIsIgnoredOnceAnotherOperationPrepares) {
  peer().audioOutput().stop();
  settle();
  MacMicrophoneSessionController& session = pressVoiceKey();
  const std::uint64_t current = session.operationID();
  std::vector<std::optional<MacMicrophoneFailure>> answers;
  const auto record = [&answers](std::optional<MacMicrophoneFailure> failure) {
    answers.push_back(failure);
  };
  // The permission of an earlier operation, and a configuration that ends after it was replaced.
  peer().continueMacMicrophonePreparation(false, current - 1, record);
  peer().continueMacMicrophonePreparation(true, current, record);
  ASSERT_EQ(session.state(), MacMicrophoneSessionState::preparing());
  session.stop(std::nullopt);
  session.toggle(MacMicrophoneEntry::connectionPage);
  session.handleVoiceKey(true, VoiceGestureMode::hold, testbed.mainQueue().clock().uptime());
  settle();
  EXPECT_TRUE(answers.empty());
}

TEST_F(AudioDevicesTest, ARestoreWhileTheMacMicrophoneRecordsDoesNothing) {
  peer().audioPath().managedDefaultInputTransition =
      ManagedDefaultInputTransition{std::string(devices_audio::kDunsaloDeviceUID), "usb-mic"};
  published().macMicrophoneState = MacMicrophoneSessionState::recording();
  log.clear();
  peer().restoreManagedDefaultInputIfAppropriate("configuration");
  EXPECT_TRUE(peer().audioPath().managedDefaultInputTransition);
  EXPECT_EQ(*hardware().defaultDevice(devices_audio::AudioDefaultDevice::input), usb);
  EXPECT_TRUE(log.linesStartingWith("AUDIO DEFAULT_INPUT").empty());
}

// ---- Hardware observation ----

TEST_F(AudioDevicesTest, TheHardwareIsObservedOnceAndAFailingListenerIsSkipped) {
  EXPECT_EQ(log.linesStartingWith("AUDIO ROUTE_MONITOR"),
            DeviceLines{"AUDIO ROUTE_MONITOR started "
                        "properties=devices,default_input,default_output,default_system_output"});
  EXPECT_EQ(peer().audioPath().audioHardwareListeners.size(), 4U);

  log.clear();
  start([this] {
    hardware().refuseListeners(devices_audio::AudioHardwareProperty::defaultOutput,
                               devices_audio::AudioHardwareError::illegalOperation);
  });
  const auto code = devices_audio::statusCode(devices_audio::AudioHardwareError::illegalOperation);
  EXPECT_EQ(log.linesStartingWith("AUDIO RECOVERY listener_failed"),
            DeviceLines{"AUDIO RECOVERY listener_failed selector=" +
                        std::to_string(static_cast<std::uint32_t>(
                            devices_audio::AudioHardwareProperty::defaultOutput)) +
                        " error_domain=os_status error_code=" + std::to_string(code)});
  EXPECT_EQ(log.linesStartingWith("AUDIO ROUTE_MONITOR"),
            DeviceLines{"AUDIO ROUTE_MONITOR started "
                        "properties=devices,default_input,default_system_output"});
  // The user's own default input is remembered as observation starts.
  EXPECT_EQ(testbed.defaults().string("lastUserSelectedInputDeviceUID"), "usb-mic");

  testbed.model().stop();
  settle();
  EXPECT_TRUE(peer().audioPath().audioHardwareListeners.empty());
}

// ---- Recovery ----

// The output needed (the Mac microphone mode on) and ready; events come from the simulated
// hardware through the installed listeners, or as the output's engine reports them.
class AudioRecoveryTest : public AudioDevicesTest {
 public:
  void SetUp() override {
    AudioDevicesTest::SetUp();
    testbed.microphoneAuthorization().setStatus(
        devices_audio::MicrophoneAuthorizationStatus::authorized);
    peer().macMicrophoneSession().toggle(MacMicrophoneEntry::connectionPage);
    settle();
    ASSERT_EQ(published().macMicrophoneState.get(), MacMicrophoneSessionState::armed());
    ASSERT_TRUE(peer().shouldKeepVirtualAudioActive(false));
    ASSERT_TRUE(peer().audioOutput().isReady());
    log.clear();
  }
  void advance(lumaro::Duration by) {
    testbed.mainQueue().advance(by);
    settle();
  }
  void plugIn(const std::string& name) {
    hardware().addDevice(inputDevice(name, name, devices_audio::AudioTransportType::usb));
    settle();
  }
  void engineChange() {
    peer().scheduleAudioRecovery("engine_configuration_change", "");
    settle();
  }
  // Voice plays, so a failing output is retried.
  void playVoice() {
    peer().companion().mobileVoiceLifecycle.activeSource = MobileVoiceSource::web;
  }
  void failOutput() {
    testbed.audioOutputEngines().failEngineStart(
        lumaro::SystemError("test", EIO, "engine refused"));
  }
  DeviceLines recoveryLines() { return log.linesStartingWith("AUDIO RECOVERY"); }
  std::size_t attemptsStarted() {
    std::size_t count = 0;
    for (const std::string& line : recoveryLines()) {
      count += line.find(" phase=started ") != std::string::npos ? 1 : 0;
    }
    return count;
  }
  std::size_t linesContaining(const std::string& text) {
    std::size_t count = 0;
    for (const std::string& line : log.lines()) {
      count += line.find(text) != std::string::npos ? 1 : 0;
    }
    return count;
  }
};

TEST_F(AudioRecoveryTest, ABurstOfHardwareChangesMakesOneAttemptASecondAfterTheLast) {
  plugIn("one");
  advance(std::chrono::milliseconds(300));
  plugIn("two");
  advance(std::chrono::milliseconds(300));
  plugIn("three");
  advance(std::chrono::milliseconds(900));
  EXPECT_EQ(attemptsStarted(), 0U);
  advance(std::chrono::milliseconds(100));
  const DeviceLines started = log.linesStartingWith("AUDIO RECOVERY operation_id=");
  ASSERT_FALSE(started.empty());
  EXPECT_NE(started.front().find("phase=started result=pending requested_reason=hardware_change "
                                 "effective_reason=hardware_change detail=properties=devices "
                                 "coalesced_events=3 includes_hardware_change=true"),
            std::string::npos)
      << started.front();
  EXPECT_EQ(linesContaining("AUDIO REBIND begin reason=recovery_hardware_change"), 1U);
  EXPECT_EQ(linesContaining("phase=completed result=ready reason=hardware_change"), 1U);
}

TEST_F(AudioRecoveryTest, AHardwareChangeAfterAnEngineChangeMakesItAHardwareRecovery) {
  engineChange();
  advance(std::chrono::milliseconds(500));
  plugIn("one");
  advance(std::chrono::seconds(1));
  EXPECT_EQ(linesContaining("effective_reason=hardware_change detail=properties=devices "
                            "coalesced_events=2 includes_hardware_change=true"),
            1U);
  EXPECT_EQ(linesContaining("AUDIO REBIND begin reason=recovery_hardware_change"), 1U);
}

TEST_F(AudioRecoveryTest, AnEngineChangeLeavingTheOutputHealthyConfiguresNothing) {
  engineChange();
  advance(std::chrono::seconds(1));
  EXPECT_EQ(linesContaining("phase=completed result=ignored reason=engine_configuration_change "
                            "decision=configuration_healthy"),
            1U);
  EXPECT_EQ(linesContaining("AUDIO REBIND begin"), 0U);
}

TEST_F(AudioRecoveryTest, EventsThatNeedNoAttemptAreIgnoredWithTheirReason) {
  struct Case {
    const char* name;
    std::function<void(AudioRecoveryTest&)> arrange;
    std::string details;
    std::string expected;
  };
  const Case cases[] = {
      {"no selected device",
       [](AudioRecoveryTest& t) { t.settings().selectedAudioDeviceUID = std::string(); },
       "properties=devices",
       "AUDIO RECOVERY ignored reason=hardware_change detail=properties=devices "
       "no_selected_device"},
      {"the default input alone", [](AudioRecoveryTest&) {}, "properties=default_input",
       "AUDIO RECOVERY ignored reason=hardware_change detail=properties=default_input "
       "explicit_output_unchanged"},
      {"the alert output while healthy", [](AudioRecoveryTest&) {},
       "properties=default_system_output",
       "AUDIO RECOVERY ignored reason=hardware_change detail=properties=default_system_output "
       "explicit_output_healthy=true state={"},
      {"the output not needed",
       [](AudioRecoveryTest& t) {
         t.peer().macMicrophoneSession().toggle(MacMicrophoneEntry::connectionPage);
       },
       "properties=devices",
       "AUDIO RECOVERY ignored reason=hardware_change detail=properties=devices "
       "virtual_audio_inactive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.arrange(*this);
    settle();
    log.clear();
    peer().scheduleAudioRecovery("hardware_change", c.details);
    advance(std::chrono::seconds(2));
    const DeviceLines lines = recoveryLines();
    ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(lines);
    EXPECT_TRUE(lines.front().starts_with(c.expected)) << lines.front();
  }
}

TEST_F(AudioRecoveryTest, AFailingOutputIsRetriedThreeTimesThenLeftAlone) {
  playVoice();
  failOutput();
  plugIn("one");
  advance(std::chrono::seconds(1));
  EXPECT_EQ(linesContaining("phase=completed result=degraded reason=hardware_change"), 1U);
  for (const auto& [attempt, delay] : {std::pair{1, 2}, std::pair{2, 4}, std::pair{3, 8}}) {
    SCOPED_TRACE(attempt);
    advance(std::chrono::seconds(delay) - std::chrono::milliseconds(1));
    EXPECT_EQ(linesContaining("retry started attempt=" + std::to_string(attempt)), 0U);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(
        linesContaining("AUDIO RECOVERY retry started attempt=" + std::to_string(attempt) +
                        " delay_ms=" + std::to_string(delay * 1000) + " reason=hardware_change"),
        1U);
    EXPECT_EQ(linesContaining("AUDIO RECOVERY retry completed result=degraded attempt=" +
                              std::to_string(attempt) + " reason=hardware_change"),
              1U);
  }
  EXPECT_EQ(linesContaining("AUDIO RECOVERY retry_exhausted reason=hardware_change attempts=3 "
                            "state={"),
            1U);
  log.clear();
  engineChange();
  advance(std::chrono::seconds(20));
  const DeviceLines lines = recoveryLines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(lines.front().starts_with(
      "AUDIO RECOVERY ignored reason=engine_configuration_change detail= retry_exhausted "
      "retry_attempt=3 active_audio=true state={"))
      << lines.front();
}

TEST_F(AudioRecoveryTest, AWaitingRetryIsSkippedWhenItMustNotRun) {
  struct Case {
    const char* name;
    std::function<void(AudioRecoveryTest&)> arrange;
    std::string reason;
  };
  const Case cases[] = {
      {"asleep",
       [](AudioRecoveryTest& t) {
         t.peer().audioPath().systemAudioSuspensionState.apply(
             SystemAudioLifecycleEvent::sessionDidResignActive);
       },
       "system_suspended"},
      {"output not needed",
       [](AudioRecoveryTest& t) {
         t.peer().companion().mobileVoiceLifecycle.activeSource.reset();
         t.published().macMicrophoneEnabled = false;
       },
       "virtual_audio_inactive"},
      {"Mac microphone recording",
       [](AudioRecoveryTest& t) {
         t.published().macMicrophoneState = MacMicrophoneSessionState::recording();
       },
       "mac_microphone_active"},
      {"nothing playing",
       [](AudioRecoveryTest& t) { t.peer().companion().mobileVoiceLifecycle.activeSource.reset(); },
       "no_active_audio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    playVoice();
    failOutput();
    plugIn("one");
    advance(std::chrono::seconds(1));
    c.arrange(*this);
    log.clear();
    advance(std::chrono::seconds(2));
    const DeviceLines lines = recoveryLines();
    ASSERT_EQ(lines.size(), 1U) << ::testing::PrintToString(lines);
    EXPECT_TRUE(
        lines.front().starts_with("AUDIO RECOVERY retry_skipped reason=" + c.reason + " attempt=1"))
        << lines.front();
    EXPECT_EQ(peer().audioPath().audioRecoveryBackoffState.retryCount, 0);
    testbed.audioOutputEngines().failEngineStart(std::nullopt);
  }
}

TEST_F(AudioRecoveryTest, AnEngineChangeWaitsForAPendingRetryAndAHardwareChangeReplacesIt) {
  playVoice();
  failOutput();
  plugIn("one");
  advance(std::chrono::seconds(1));
  log.clear();
  engineChange();
  EXPECT_EQ(linesContaining("AUDIO RECOVERY ignored reason=engine_configuration_change detail= "
                            "retry_pending retry_attempt=1 state={"),
            1U);
  testbed.audioOutputEngines().failEngineStart(std::nullopt);
  plugIn("two");
  advance(std::chrono::seconds(1));
  EXPECT_EQ(linesContaining("phase=completed result=ready reason=hardware_change"), 1U);
  advance(std::chrono::seconds(10));
  EXPECT_EQ(linesContaining("retry started"), 0U);
  EXPECT_EQ(peer().audioPath().audioRecoveryBackoffState.retryCount, 0);
}

TEST_F(AudioRecoveryTest, AnOutputWhoseBindingCannotBeToldIsRetried) {
  playVoice();
  testbed.audioOutputEngines().failCurrentDeviceRead(-1);
  plugIn("one");
  advance(std::chrono::seconds(1));
  // The configuration answers, but whether the output is bound cannot be told: no health.
  EXPECT_EQ(linesContaining("phase=completed result=degraded reason=hardware_change "
                            "engine_running=true player_playing=true bound_to_selected=unknown"),
            1U);
  testbed.audioOutputEngines().failCurrentDeviceRead(std::nullopt);
  advance(std::chrono::seconds(2));
  EXPECT_EQ(linesContaining("AUDIO RECOVERY retry started attempt=1 delay_ms=2000"), 1U);
  EXPECT_EQ(linesContaining("AUDIO RECOVERY retry completed result=ready attempt=1 "
                            "reason=hardware_change engine_running=true player_playing=true "
                            "bound_to_selected=true"),
            1U);
  EXPECT_FALSE(peer().audioPath().audioRecoveryRetryWorkItem.isPending());
  EXPECT_EQ(peer().audioPath().audioRecoveryBackoffState.retryCount, 0);
}

TEST_F(AudioRecoveryTest, OnlyAConfigurationOfAnotherRoadCancelsAWaitingAttempt) {
  plugIn("one");
  peer().configureVirtualAudioOutput("recovery_probe", {});
  settle();
  advance(std::chrono::seconds(1));
  EXPECT_EQ(attemptsStarted(), 1U);

  log.clear();
  plugIn("two");
  peer().configureVirtualAudioOutput("settings_change", {});
  settle();
  advance(std::chrono::seconds(2));
  EXPECT_EQ(attemptsStarted(), 0U);
}

TEST_F(AudioRecoveryTest, ARunningMacMicrophoneIsStoppedInsteadOfReconfigured) {
  // The permission asked for again keeps the session preparing.
  testbed.microphoneAuthorization().setStatus(
      devices_audio::MicrophoneAuthorizationStatus::notDetermined);
  MacMicrophoneSessionController& session = peer().macMicrophoneSession();
  session.handleVoiceKey(true, VoiceGestureMode::hold, testbed.mainQueue().clock().uptime());
  settle();
  ASSERT_EQ(session.state(), MacMicrophoneSessionState::preparing());
  plugIn("one");
  advance(std::chrono::seconds(1));
  EXPECT_EQ(session.state(), MacMicrophoneSessionState::failed(MacMicrophoneFailure::interrupted));
  EXPECT_EQ(linesContaining("AUDIO REBIND begin reason=recovery_"), 0U);
}

TEST_F(AudioRecoveryTest, TheUsersOwnDefaultInputIsRememberedAndTheFallbackIsNot) {
  const devices_audio::AudioObjectId virtualDevice = hardware().devices().value().front();
  ASSERT_TRUE(hardware().setDefaultDevice(devices_audio::AudioDefaultDevice::input, virtualDevice));
  settle();
  peer().macMicrophoneSession().toggle(MacMicrophoneEntry::connectionPage);
  settle();
  peer().releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  settle();
  ASSERT_TRUE(peer().audioPath().managedDefaultInputTransition);
  EXPECT_EQ(linesContaining("AUDIO DEFAULT_INPUT remembered"), 0U);

  log.clear();
  ASSERT_TRUE(hardware().setDefaultDevice(devices_audio::AudioDefaultDevice::input, builtIn));
  settle();
  EXPECT_EQ(linesContaining("detail=properties=default_input explicit_output_unchanged"), 1U);
  EXPECT_EQ(log.linesStartingWith("AUDIO DEFAULT_INPUT"),
            DeviceLines{"AUDIO DEFAULT_INPUT remembered reason=hardware_change "
                        "target={name=Built-in_Microphone id=" +
                        std::to_string(builtIn) + "}"});
  EXPECT_FALSE(peer().audioPath().managedDefaultInputTransition);

  log.clear();
  peer().configureVirtualAudioOutput("mobile_voice_start", {});
  settle();
  EXPECT_TRUE(log.linesStartingWith("AUDIO DEFAULT_INPUT").empty());
  EXPECT_EQ(*hardware().defaultDevice(devices_audio::AudioDefaultDevice::input), builtIn);
}

// ---- On the run's private PulseAudio server ----

// The coordinator over the private server's hardware and engines, the output needed by the Mac
// microphone mode; the server's notices arrive on libpulse's thread.
TEST(AudioRecoveryPulseAudio, TheServersChangesReachRecovery) {
  const lumaro::test::PulseAudioTestServer server;
  if (!server.available()) {
    GTEST_SKIP() << server.skipReason();
  }
  const auto sine =
      server.loadModule("module-sine-source source_name=lumaro_recovery_sine rate=48000");
  ASSERT_TRUE(sine.has_value());
  const devices_audio::PulseServerOptions options{.server = server.address(),
                                                  .timeout = std::chrono::seconds(5)};
  kestrune::test::BridgeAppModelTestbed testbed({}, {}, [&options](Host& host) {
    host.audioOutputEngines.set(
        std::make_unique<devices_audio::PulseAudioOutputEngineFactory>(options), "pulseaudio");
    host.audioInputEngines.set(
        std::make_unique<devices_audio::PulseAudioInputEngineFactory>(options), "pulseaudio");
    host.audioHardware.set(std::make_unique<devices_audio::PulseAudioHardware>(
                               devices_audio::PulseAudioHardware::Options{
                                   .server = options.server, .timeout = options.timeout}),
                           "pulseaudio");
  });
  lumaro::ScopedLogCapture log;
  const auto settle = [&testbed] {
    while (testbed.workQueues().runDue() + testbed.mainQueue().runDue() > 0) {
    }
  };
  const auto logged = [&log](const std::string& text) {
    for (const std::string& line : log.lines()) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  };
  // Runs the queues, a second at a time, until the text is logged.
  const auto arrives = [&](const std::string& text) {
    return lumaro::test::PulseAudioTestServer::eventually(
        [&] {
          settle();
          testbed.mainQueue().advance(std::chrono::seconds(1));
          settle();
          return logged(text);
        },
        std::chrono::seconds(10));
  };
  ASSERT_TRUE(server.pactl("set-default-source lumaro_dunsalo_2ch.monitor"));
  testbed.settings().onboardingCompletedVersion = 1;
  // The sine source is the Mac microphone's input.
  testbed.settings().macMicrophoneInputUID = std::string("lumaro_recovery_sine");
  testbed.makeModel();
  testbed.model().startIfNeeded();
  settle();
  testbed.microphoneAuthorization().setStatus(
      devices_audio::MicrophoneAuthorizationStatus::authorized);
  testbed.peer().macMicrophoneSession().toggle(MacMicrophoneEntry::connectionPage);
  settle();
  ASSERT_TRUE(testbed.peer().shouldKeepVirtualAudioActive(false))
      << ::testing::PrintToString(log.lines());

  const auto sink = server.loadModule("module-null-sink sink_name=lumaro_recovery_probe");
  ASSERT_TRUE(sink.has_value());
  EXPECT_TRUE(arrives("AUDIO RECOVERY operation_id="));
  EXPECT_TRUE(logged("detail=properties=devices"));

  log.clear();
  ASSERT_TRUE(server.pactl("set-default-source lumaro_recovery_sine"));
  EXPECT_TRUE(arrives("detail=properties=default_input explicit_output_unchanged"));
  EXPECT_EQ(log.linesStartingWith("AUDIO DEFAULT_INPUT remembered reason=hardware_change").size(),
            1U);
  EXPECT_EQ(testbed.defaults().string("lastUserSelectedInputDeviceUID"), "lumaro_recovery_sine");

  testbed.destroyModel();
  server.unloadModule(sink);
  server.unloadModule(sine);
}

}  // namespace
}  // namespace kestrune
