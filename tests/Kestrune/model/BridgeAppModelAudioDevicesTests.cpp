// The inputs the Mac microphone may record from, on the simulated host and virtual time: the
// list kept free of the virtual devices, the chosen input defaulted, followed and replaced as
// devices come and go, the user's choice made the default input, the voice gesture, the
// preparation's output checks, and the listeners of the audio hardware.

#include <gtest/gtest.h>

#include <algorithm>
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
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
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
    settings().voiceAudio().selectedAudioDeviceUID = std::string(devices_audio::kDunsaloDeviceUID);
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
    testbed.roles().audioPath.publishAudioDevices(published().audioDevices.get());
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
  const BridgeAppModelPublished& published() { return testbed.model().published(); }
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
  EXPECT_EQ(settings().voiceAudio().macMicrophoneInputUID.get(), "usb-mic");
  EXPECT_EQ(
      inputLines(),
      DeviceLines{"MAC MICROPHONE INPUT phase=defaulted result=selected source=system_default"});

  // With the virtual device as the default input, the built-in microphone is taken.
  log.clear();
  start([this] {
    settings().voiceAudio().macMicrophoneInputUID = std::string();
    const std::vector<devices_audio::AudioObjectId> all = hardware().devices().value();
    ASSERT_TRUE(hardware().setDefaultDevice(devices_audio::AudioDefaultDevice::input, all.front()));
  });
  EXPECT_EQ(settings().voiceAudio().macMicrophoneInputUID.get(), "built-in-mic");
  EXPECT_EQ(inputLines(),
            DeviceLines{"MAC MICROPHONE INPUT phase=defaulted result=selected source=built_in"});
}

TEST_F(AudioDevicesTest, TheChosenInputFollowsItsDeviceOrFallsBack) {
  MacMicrophoneSessionController& session = testbed.roles().macMicrophoneFront.session();
  session.toggle(MacMicrophoneEntry::connectionPage);
  settle();
  ASSERT_TRUE(published().macMicrophoneEnabled.get());
  log.clear();

  // Unplugged and plugged in again under another UID: the same device by its name.
  hardware().removeDevice(usb);
  usb = hardware().addDevice(
      inputDevice("usb-mic-2", "USB Microphone", devices_audio::AudioTransportType::usb));
  republish();
  EXPECT_EQ(settings().voiceAudio().macMicrophoneInputUID.get(), "usb-mic-2");
  EXPECT_EQ(inputLines(), DeviceLines{"MAC MICROPHONE INPUT phase=migrated result=selected "
                                      "reason=core_audio_roster_changed"});

  // Gone for good: the default choice takes its place and the session goes on.
  log.clear();
  hardware().removeDevice(usb);
  republish();
  EXPECT_EQ(settings().voiceAudio().macMicrophoneInputUID.get(), "built-in-mic");
  EXPECT_EQ(inputLines(), DeviceLines{"MAC MICROPHONE INPUT phase=fallback result=selected "
                                      "reason=selected_unavailable"});
  EXPECT_TRUE(published().macMicrophoneEnabled.get());

  // No input left: the choice stays and the session stops.
  log.clear();
  hardware().removeDevice(builtIn);
  republish();
  EXPECT_EQ(settings().voiceAudio().macMicrophoneInputUID.get(), "built-in-mic");
  EXPECT_TRUE(inputLines().empty());
  EXPECT_EQ(published().macMicrophoneState.get(),
            MacMicrophoneSessionState::failed(MacMicrophoneFailure::inputUnavailable));
  EXPECT_FALSE(published().macMicrophoneEnabled.get());
}

TEST_F(AudioDevicesTest, AChosenInputBecomesTheDefaultInput) {
  log.clear();
  testbed.model().selectMacMicrophoneInput("built-in-mic");
  EXPECT_EQ(settings().voiceAudio().macMicrophoneInputUID.get(), "built-in-mic");
  EXPECT_EQ(*hardware().defaultDevice(devices_audio::AudioDefaultDevice::input), builtIn);
  EXPECT_EQ(inputLines(),
            DeviceLines{"MAC MICROPHONE INPUT phase=switch_requested result=applied"});

  // The same choice again, and one of no listed input, write nothing.
  testbed.model().selectMacMicrophoneInput("built-in-mic");
  testbed.model().selectMacMicrophoneInput("unplugged-mic");
  EXPECT_EQ(settings().voiceAudio().macMicrophoneInputUID.get(), "unplugged-mic");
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
  testbed.model().toggleMacMicrophone(MacMicrophoneEntry::statusMenu);
  settle();
  ASSERT_TRUE(published().macMicrophoneEnabled.get());
  settings().voiceAudio().macMicrophoneInputUID = std::string("unplugged-mic");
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
    settings().voiceAudio().voiceKeyMode = VoiceKeyMode::function;
    settings().onboarding().verifiedVoiceToolBinding = c.binding;
    settings().onboarding().onboardingVoiceTool = c.tool;
    settings().onboarding().onboardingPreferredGesture = c.preferred;
    settings().voiceAudio().voiceFnTapModeEnabled = c.fnTap;
    EXPECT_EQ(testbed.model().macMicrophoneVoiceGesture(), c.expected);
  }
  // A binding made for another key does not apply either.
  settings().onboarding().verifiedVoiceToolBinding = toggleBinding;
  settings().onboarding().onboardingVoiceTool = OnboardingVoiceTool::doubao;
  settings().voiceAudio().voiceKeyMode = VoiceKeyMode::rightCommand;
  settings().onboarding().onboardingPreferredGesture = std::nullopt;
  settings().voiceAudio().voiceFnTapModeEnabled = false;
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
    MacMicrophoneSessionController& session = testbed.roles().macMicrophoneFront.session();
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
  testbed.model().refreshAudioDevices();
  settle();
  ASSERT_TRUE(
      std::ranges::any_of(published().audioDevices.get(),
                          [](const AudioDeviceInfo& device) { return device.uid == "speakers"; }));
  settings().voiceAudio().selectedAudioDeviceUID = std::string("speakers");
  settle();
  MacMicrophoneSessionController& session = pressVoiceKey();
  settle();
  EXPECT_EQ(session.state(),
            MacMicrophoneSessionState::failed(MacMicrophoneFailure::outputUnavailable));
}

TEST_F(AudioDevicesPreparationTest, AnOutputNotReadyIsConfiguredFirst) {
  testbed.roles().audioPath.output().stop();
  settle();
  ASSERT_FALSE(testbed.roles().audioPath.output().isReady());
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
  testbed.roles().audioPath.output().stop();
  settle();
  MacMicrophoneSessionController& session = pressVoiceKey();
  const std::uint64_t current = session.operationID();
  std::vector<std::optional<MacMicrophoneFailure>> answers;
  const auto record = [&answers](std::optional<MacMicrophoneFailure> failure) {
    answers.push_back(failure);
  };
  // The permission of an earlier operation, and a configuration that ends after it was replaced.
  testbed.roles().macMicrophoneFront.continuePreparation(false, current - 1, record);
  testbed.roles().macMicrophoneFront.continuePreparation(true, current, record);
  ASSERT_EQ(session.state(), MacMicrophoneSessionState::preparing());
  session.stop(std::nullopt);
  session.toggle(MacMicrophoneEntry::connectionPage);
  session.handleVoiceKey(true, VoiceGestureMode::hold, testbed.mainQueue().clock().uptime());
  settle();
  EXPECT_TRUE(answers.empty());
}

}  // namespace
}  // namespace kestrune
