// The audio path's default input while the lid is closed, alone on the simulated audio hardware
// over a recording fake of its port: the virtual device made the default input once while the
// Chromecast remote can stream voice, the earlier input (or the catalogue's fallback) given back
// when the lid opens, and a user's own switch left alone.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/chromecast/ChromecastDeclaredCapabilities.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/DunsaloDevice.h"
#include "tests/support/model/AudioPathTestbed.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using lumaro::platform::AudioDefaultDevice;
using lumaro::platform::AudioObjectId;
namespace AudioTransportType = lumaro::platform::AudioTransportType;

lumaro::platform::SimAudioDevice inputDevice(std::string uid, std::uint32_t transport) {
  lumaro::platform::SimAudioDevice device;
  device.uid = uid;
  device.name = std::move(uid);
  device.transportType = transport;
  device.input.streams = {1};
  return device;
}

// The lid closed and the Chromecast remote connected with voice declared, the virtual device
// chosen as output, and a USB microphone as the default input beside the built-in one.
class ClosedDisplayInputTest : public ::testing::Test {
 public:
  ClosedDisplayInputTest() {
    builtInMicrophone =
        hardware().addDevice(inputDevice("BuiltInMic", AudioTransportType::builtIn));
    usbMicrophone = hardware().addDevice(inputDevice("USBMic", AudioTransportType::usb));
    virtualDevice = findVirtualDevice();
    EXPECT_TRUE(hardware().setDefaultDevice(AudioDefaultDevice::input, usbMicrophone).has_value());
    testbed.settings().voiceAudio().selectedAudioDeviceUID =
        std::string(lumaro::platform::kDunsaloDeviceUID);
    testbed.settings().preferences().chromecastEnabled = true;
    audio.make();
    audio.port().isStarted = true;
    published().chromecastStatus = ChromecastLinkStatus::Connected{"Living Room"};
    published().chromecastDeclaredCapabilities = ChromecastDeclaredCapabilities::voiceStream;
    hardware().setLidClosed(true);
  }

  lumaro::platform::SimAudioHardware& hardware() { return testbed.audioHardware(); }
  AudioPath& path() { return audio.path(); }
  BridgeAppModelPublished& published() { return audio.published(); }
  void reconcile() { path().reconcileClosedDisplayRemoteInput(); }
  AudioObjectId defaultInput() { return *hardware().defaultDevice(AudioDefaultDevice::input); }
  AudioObjectId findVirtualDevice() {
    const auto devices = hardware().devices();
    for (AudioObjectId id : devices.value()) {
      if (hardware().device(id).uid == lumaro::platform::kDunsaloDeviceUID) {
        return id;
      }
    }
    ADD_FAILURE() << "no virtual device";
    return 0;
  }
  std::vector<std::string> switchLines() const {
    return log.linesStartingWith("AUDIO CLOSED_DISPLAY_INPUT");
  }

  kestrune::test::BridgeAppModelTestbed testbed;
  kestrune::test::AudioPathTestbed audio{testbed};
  lumaro::ScopedLogCapture log;
  AudioObjectId builtInMicrophone = 0;
  AudioObjectId usbMicrophone = 0;
  AudioObjectId virtualDevice = 0;
};

TEST_F(ClosedDisplayInputTest, SwitchesOnceAndGivesTheEarlierInputBackWhenTheLidOpens) {
  reconcile();
  reconcile();
  EXPECT_EQ(defaultInput(), virtualDevice);
  EXPECT_EQ(switchLines(),
            std::vector<std::string>{"AUDIO CLOSED_DISPLAY_INPUT action=select result=applied"});
  ASSERT_TRUE(path().closedDisplayRemoteInput().lease.has_value());

  hardware().setLidClosed(false);
  reconcile();
  EXPECT_EQ(defaultInput(), usbMicrophone);
  EXPECT_EQ(switchLines().back(), "AUDIO CLOSED_DISPLAY_INPUT action=restore result=applied");
  EXPECT_EQ(path().closedDisplayRemoteInput(), ClosedDisplayRemoteInput{});
}

TEST_F(ClosedDisplayInputTest, GivesTheFallbackInputBackWhenTheEarlierOneIsGone) {
  reconcile();
  hardware().removeDevice(usbMicrophone);
  hardware().setLidClosed(false);
  reconcile();
  EXPECT_EQ(defaultInput(), builtInMicrophone);
  EXPECT_FALSE(path().closedDisplayRemoteInput().lease.has_value());
}

TEST_F(ClosedDisplayInputTest, LeavesAUsersSwitchBackAloneUntilTheLidOpens) {
  reconcile();
  ASSERT_TRUE(
      hardware().setDefaultDevice(AudioDefaultDevice::input, builtInMicrophone).has_value());
  reconcile();
  reconcile();
  EXPECT_EQ(defaultInput(), builtInMicrophone);
  EXPECT_TRUE(path().closedDisplayRemoteInput().manuallyOverridden);
  EXPECT_EQ(switchLines().size(), 1U);

  hardware().setLidClosed(false);
  reconcile();
  EXPECT_FALSE(path().closedDisplayRemoteInput().manuallyOverridden);
  EXPECT_EQ(defaultInput(), builtInMicrophone);
}

TEST_F(ClosedDisplayInputTest, ARefusedSwitchIsLoggedAndTriedAgain) {
  hardware().refuseDefaultDeviceWrites(lumaro::platform::AudioHardwareError::illegalOperation);
  reconcile();
  EXPECT_EQ(defaultInput(), usbMicrophone);
  EXPECT_EQ(switchLines(),
            std::vector<std::string>{"AUDIO CLOSED_DISPLAY_INPUT action=select result=failed"});
  EXPECT_FALSE(path().closedDisplayRemoteInput().lease.has_value());

  hardware().refuseDefaultDeviceWrites(std::nullopt);
  reconcile();
  EXPECT_EQ(defaultInput(), virtualDevice);
}

TEST_F(ClosedDisplayInputTest, NothingIsSwitchedUnlessEveryConditionHolds) {
  struct Case {
    const char* name;
    std::function<void(ClosedDisplayInputTest&)> breakCondition;
  };
  const Case cases[] = {
      {"not started", [](auto& t) { t.audio.port().isStarted = false; }},
      {"Chromecast off",
       [](auto& t) { t.testbed.settings().preferences().chromecastEnabled = false; }},
      {"not connected",
       [](auto& t) { t.published().chromecastStatus = ChromecastLinkStatus::Searching{}; }},
      {"no voice stream",
       [](auto& t) {
         t.published().chromecastDeclaredCapabilities =
             ChromecastDeclaredCapabilities::controlEdges;
       }},
      {"audio suspended",
       [](auto& t) {
         t.path().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemWillSleep);
       }},
      {"lid open", [](auto& t) { t.hardware().setLidClosed(false); }},
      {"another output chosen",
       [](auto& t) {
         t.testbed.settings().voiceAudio().selectedAudioDeviceUID = std::string("USBMic");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClosedDisplayInputTest& self = *this;
    // Awake again with the lid open, so that the wake itself takes nothing.
    hardware().setLidClosed(false);
    if (path().isSystemSuspended()) {
      path().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::systemDidWake);
    }
    audio.port().isStarted = true;
    testbed.settings().preferences().chromecastEnabled = true;
    testbed.settings().voiceAudio().selectedAudioDeviceUID =
        std::string(lumaro::platform::kDunsaloDeviceUID);
    published().chromecastStatus = ChromecastLinkStatus::Connected{"Living Room"};
    published().chromecastDeclaredCapabilities = ChromecastDeclaredCapabilities::voiceStream;
    hardware().setLidClosed(true);
    c.breakCondition(self);
    reconcile();
    EXPECT_EQ(defaultInput(), usbMicrophone);
    EXPECT_TRUE(switchLines().empty());
  }
}

// ---- The lid monitor ----

TEST_F(ClosedDisplayInputTest, TheLidIsWatchedEverySecondWhileTheRemoteIsConnected) {
  hardware().setLidClosed(false);
  const auto timerPending = [this] { return path().isClosedDisplayRemoteInputMonitored(); };
  const auto advance = [this](lumaro::Duration by) {
    testbed.mainQueue().advance(by);
    testbed.mainQueue().runDue();
  };
  path().updateClosedDisplayRemoteInputMonitoring();
  ASSERT_TRUE(timerPending());
  advance(std::chrono::milliseconds(500));
  // A second update keeps the running timer: its tick comes a second after the first update.
  path().updateClosedDisplayRemoteInputMonitoring();
  hardware().setLidClosed(true);
  advance(std::chrono::milliseconds(499));
  EXPECT_EQ(defaultInput(), usbMicrophone);
  advance(std::chrono::milliseconds(1));
  EXPECT_EQ(defaultInput(), virtualDevice);

  // The link drops while the lease holds: the timer ticks on until the input is given back.
  hardware().refuseDefaultDeviceWrites(lumaro::platform::AudioHardwareError::illegalOperation);
  published().chromecastStatus = ChromecastLinkStatus::Disconnected{};
  advance(std::chrono::seconds(3));
  EXPECT_TRUE(timerPending());
  EXPECT_TRUE(path().closedDisplayRemoteInput().lease.has_value());
  hardware().refuseDefaultDeviceWrites(std::nullopt);
  advance(std::chrono::seconds(1));
  EXPECT_EQ(defaultInput(), usbMicrophone);
  EXPECT_FALSE(timerPending());

  // Without a lease, the timer stops at the first tick after the link drops.
  published().chromecastStatus = ChromecastLinkStatus::Connected{"Living Room"};
  hardware().setLidClosed(false);
  path().updateClosedDisplayRemoteInputMonitoring();
  ASSERT_TRUE(timerPending());
  published().chromecastStatus = ChromecastLinkStatus::Disconnected{};
  advance(std::chrono::seconds(1));
  EXPECT_FALSE(timerPending());
}

}  // namespace
}  // namespace kestrune
