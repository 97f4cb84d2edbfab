// The audio path's recovery of the virtual output after the audio hardware or the output's
// engine changed, and its observation of the hardware, alone on the simulated host and virtual
// time over a recording fake of its port: bursts folded into one attempt, an engine change that
// left the output healthy let be, a failing output retried three times, retries skipped when they
// must not run, and the default input the user chose remembered as the hardware reports it.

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
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioInputEngine.h"
#include "Platform/audio/linux/PulseAudioOutputEngine.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/model/AudioPathTestbed.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

namespace devices_audio = lumaro::platform;
using DeviceLines = std::vector<std::string>;

devices_audio::SimAudioDevice hardwareMicrophone(std::string uid, std::string name,
                                                 std::optional<std::uint32_t> transport) {
  devices_audio::SimAudioDevice device;
  device.uid = std::move(uid);
  device.name = std::move(name);
  device.transportType = transport;
  device.input.streams = {1};
  return device;
}

// A started audio path playing into the Dunsalo device, with a built-in and a USB microphone;
// the USB one is the system default input.
class AudioHardwareTest : public ::testing::Test {
 public:
  void SetUp() override { start(); }
  void start(const std::function<void()>& beforeStart = {}) {
    audio.make();
    builtIn = hardware().addDevice(hardwareMicrophone("built-in-mic", "Built-in Microphone",
                                                      devices_audio::AudioTransportType::builtIn));
    usb = hardware().addDevice(
        hardwareMicrophone("usb-mic", "USB Microphone", devices_audio::AudioTransportType::usb));
    ASSERT_TRUE(hardware().setDefaultDevice(devices_audio::AudioDefaultDevice::input, usb));
    settings().voiceAudio().selectedAudioDeviceUID = std::string(devices_audio::kDunsaloDeviceUID);
    if (beforeStart) {
      beforeStart();
    }
    audio.start();
    settle();
  }
  void settle() {
    while (testbed.workQueues().runDue() + testbed.mainQueue().runDue() > 0) {
    }
  }
  AudioPath& path() { return audio.path(); }
  kestrune::test::RecordingAudioPathPort& port() { return audio.port(); }
  BridgeAppModelPublished& published() { return audio.published(); }
  AppSettings& settings() { return testbed.settings(); }
  devices_audio::SimAudioHardware& hardware() { return testbed.audioHardware(); }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::AudioPathTestbed audio{testbed};
  lumaro::ScopedLogCapture log;
  devices_audio::AudioObjectId builtIn = 0;
  devices_audio::AudioObjectId usb = 0;
};

// ---- Hardware observation ----

TEST_F(AudioHardwareTest, TheHardwareIsObservedOnceAndAFailingListenerIsSkipped) {
  EXPECT_EQ(log.linesStartingWith("AUDIO ROUTE_MONITOR"),
            DeviceLines{"AUDIO ROUTE_MONITOR started "
                        "properties=devices,default_input,default_output,default_system_output"});
  EXPECT_EQ(path().observedAudioHardwarePropertyCount(), 4U);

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

  audio.stop();
  settle();
  EXPECT_EQ(path().observedAudioHardwarePropertyCount(), 0U);
}

// ---- Recovery ----

// The output needed (the Mac microphone mode on) and ready; events come from the simulated
// hardware through the installed listeners, or as the output's engine reports them.
class AudioRecoveryTest : public AudioHardwareTest {
 public:
  void SetUp() override {
    AudioHardwareTest::SetUp();
    published().macMicrophoneState = MacMicrophoneSessionState::armed();
    published().macMicrophoneEnabled = true;
    ASSERT_TRUE(path().shouldKeepVirtualAudioActive(false));
    ASSERT_TRUE(audio.output().isReady());
    log.clear();
    port().calls.clear();
  }
  void advance(lumaro::Duration by) {
    testbed.mainQueue().advance(by);
    settle();
  }
  void plugIn(const std::string& name) {
    hardware().addDevice(hardwareMicrophone(name, name, devices_audio::AudioTransportType::usb));
    settle();
  }
  void engineChange() {
    path().scheduleAudioRecovery("engine_configuration_change", "");
    settle();
  }
  // Voice plays, so a failing output is retried.
  void playVoice() { port().activity.mobileVoiceActive = true; }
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
       [](AudioRecoveryTest& t) {
         t.settings().voiceAudio().selectedAudioDeviceUID = std::string();
       },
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
       [](AudioRecoveryTest& t) { t.published().macMicrophoneEnabled = false; },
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
    path().scheduleAudioRecovery("hardware_change", c.details);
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
         t.path().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::sessionDidResignActive);
       },
       "system_suspended"},
      {"output not needed",
       [](AudioRecoveryTest& t) {
         t.port().activity.mobileVoiceActive = false;
         t.published().macMicrophoneEnabled = false;
       },
       "virtual_audio_inactive"},
      {"Mac microphone recording",
       [](AudioRecoveryTest& t) {
         t.published().macMicrophoneState = MacMicrophoneSessionState::recording();
       },
       "mac_microphone_active"},
      {"nothing playing", [](AudioRecoveryTest& t) { t.port().activity.mobileVoiceActive = false; },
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
    EXPECT_EQ(path().audioRecoveryRetryCount(), 0);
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
  EXPECT_EQ(path().audioRecoveryRetryCount(), 0);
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
  EXPECT_FALSE(path().isAudioRecoveryRetryPending());
  EXPECT_EQ(path().audioRecoveryRetryCount(), 0);
}

TEST_F(AudioRecoveryTest, OnlyAConfigurationOfAnotherRoadCancelsAWaitingAttempt) {
  plugIn("one");
  path().configureVirtualAudioOutput("recovery_probe", {});
  settle();
  advance(std::chrono::seconds(1));
  EXPECT_EQ(attemptsStarted(), 1U);

  log.clear();
  plugIn("two");
  path().configureVirtualAudioOutput("settings_change", {});
  settle();
  advance(std::chrono::seconds(2));
  EXPECT_EQ(attemptsStarted(), 0U);
}

TEST_F(AudioRecoveryTest, ARunningMacMicrophoneIsStoppedInsteadOfReconfigured) {
  published().macMicrophoneState = MacMicrophoneSessionState::preparing();
  plugIn("one");
  advance(std::chrono::seconds(1));
  EXPECT_EQ(port().calls, std::vector<std::string>{"stopMacMicrophone interrupted"});
  EXPECT_EQ(linesContaining("AUDIO REBIND begin reason=recovery_"), 0U);
}

TEST_F(AudioRecoveryTest, TheUsersOwnDefaultInputIsRememberedAndTheFallbackIsNot) {
  const devices_audio::AudioObjectId virtualDevice = hardware().devices().value().front();
  ASSERT_TRUE(hardware().setDefaultDevice(devices_audio::AudioDefaultDevice::input, virtualDevice));
  settle();
  published().macMicrophoneEnabled = false;
  path().releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  settle();
  ASSERT_TRUE(path().managedDefaultInputTransition());
  EXPECT_EQ(linesContaining("AUDIO DEFAULT_INPUT remembered"), 0U);

  log.clear();
  ASSERT_TRUE(hardware().setDefaultDevice(devices_audio::AudioDefaultDevice::input, builtIn));
  settle();
  EXPECT_EQ(linesContaining("detail=properties=default_input explicit_output_unchanged"), 1U);
  EXPECT_EQ(log.linesStartingWith("AUDIO DEFAULT_INPUT"),
            DeviceLines{"AUDIO DEFAULT_INPUT remembered reason=hardware_change "
                        "target={name=Built-in_Microphone id=" +
                        std::to_string(builtIn) + "}"});
  EXPECT_FALSE(path().managedDefaultInputTransition());

  log.clear();
  path().configureVirtualAudioOutput("mobile_voice_start", {});
  settle();
  EXPECT_TRUE(log.linesStartingWith("AUDIO DEFAULT_INPUT").empty());
  EXPECT_EQ(*hardware().defaultDevice(devices_audio::AudioDefaultDevice::input), builtIn);
}

// ---- On the run's private PulseAudio server ----

// The audio path over the private server's hardware and engines, the output needed by the Mac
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
  testbed.settings().onboarding().onboardingCompletedVersion = 1;
  // The sine source is the Mac microphone's input.
  testbed.settings().voiceAudio().macMicrophoneInputUID = std::string("lumaro_recovery_sine");
  kestrune::test::AudioPathTestbed audio(testbed);
  audio.make();
  audio.start();
  settle();
  audio.published().macMicrophoneEnabled = true;
  ASSERT_TRUE(audio.path().shouldKeepVirtualAudioActive(false))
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

  audio.destroy();
  server.unloadModule(sink);
  server.unloadModule(sine);
}

}  // namespace
}  // namespace kestrune
