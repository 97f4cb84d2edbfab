// The default input while the lid is closed, on the simulated audio hardware: the virtual device
// made the default input once while the Chromecast remote can stream voice, the earlier input
// (or the catalogue's fallback) given back when the lid opens, and a user's own switch left
// alone.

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
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/AudioPathState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/DunsaloDevice.h"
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
    testbed.settings().selectedAudioDeviceUID = std::string(lumaro::platform::kDunsaloDeviceUID);
    testbed.settings().chromecastEnabled = true;
    testbed.makeModel();
    peer().lifecycle().started = true;
    peer().published().chromecastStatus = ChromecastLinkStatus::Connected{"Living Room"};
    peer().published().chromecastDeclaredCapabilities = ChromecastDeclaredCapabilities::voiceStream;
    hardware().setLidClosed(true);
  }

  lumaro::platform::SimAudioHardware& hardware() { return testbed.audioHardware(); }
  BridgeAppModelTestPeer peer() { return testbed.peer(); }
  void reconcile() { peer().reconcileClosedDisplayRemoteInput(); }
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
  ASSERT_TRUE(peer().audioPath().closedDisplayRemoteInput.lease.has_value());

  hardware().setLidClosed(false);
  reconcile();
  EXPECT_EQ(defaultInput(), usbMicrophone);
  EXPECT_EQ(switchLines().back(), "AUDIO CLOSED_DISPLAY_INPUT action=restore result=applied");
  EXPECT_EQ(peer().audioPath().closedDisplayRemoteInput, ClosedDisplayRemoteInput{});
}

TEST_F(ClosedDisplayInputTest, GivesTheFallbackInputBackWhenTheEarlierOneIsGone) {
  reconcile();
  hardware().removeDevice(usbMicrophone);
  hardware().setLidClosed(false);
  reconcile();
  EXPECT_EQ(defaultInput(), builtInMicrophone);
  EXPECT_FALSE(peer().audioPath().closedDisplayRemoteInput.lease.has_value());
}

TEST_F(ClosedDisplayInputTest, LeavesAUsersSwitchBackAloneUntilTheLidOpens) {
  reconcile();
  ASSERT_TRUE(
      hardware().setDefaultDevice(AudioDefaultDevice::input, builtInMicrophone).has_value());
  reconcile();
  reconcile();
  EXPECT_EQ(defaultInput(), builtInMicrophone);
  EXPECT_TRUE(peer().audioPath().closedDisplayRemoteInput.manuallyOverridden);
  EXPECT_EQ(switchLines().size(), 1U);

  hardware().setLidClosed(false);
  reconcile();
  EXPECT_FALSE(peer().audioPath().closedDisplayRemoteInput.manuallyOverridden);
  EXPECT_EQ(defaultInput(), builtInMicrophone);
}

TEST_F(ClosedDisplayInputTest, ARefusedSwitchIsLoggedAndTriedAgain) {
  hardware().refuseDefaultDeviceWrites(lumaro::platform::AudioHardwareError::illegalOperation);
  reconcile();
  EXPECT_EQ(defaultInput(), usbMicrophone);
  EXPECT_EQ(switchLines(),
            std::vector<std::string>{"AUDIO CLOSED_DISPLAY_INPUT action=select result=failed"});
  EXPECT_FALSE(peer().audioPath().closedDisplayRemoteInput.lease.has_value());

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
      {"not started", [](auto& t) { t.peer().lifecycle().started = false; }},
      {"Chromecast off", [](auto& t) { t.testbed.settings().chromecastEnabled = false; }},
      {"not connected",
       [](auto& t) { t.peer().published().chromecastStatus = ChromecastLinkStatus::Searching{}; }},
      {"no voice stream",
       [](auto& t) {
         t.peer().published().chromecastDeclaredCapabilities =
             ChromecastDeclaredCapabilities::controlEdges;
       }},
      {"audio suspended",
       [](auto& t) {
         t.peer().audioPath().systemAudioSuspensionState.apply(
             SystemAudioLifecycleEvent::systemWillSleep);
       }},
      {"lid open", [](auto& t) { t.hardware().setLidClosed(false); }},
      {"another output chosen",
       [](auto& t) { t.testbed.settings().selectedAudioDeviceUID = std::string("USBMic"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClosedDisplayInputTest& self = *this;
    peer().lifecycle().started = true;
    testbed.settings().chromecastEnabled = true;
    testbed.settings().selectedAudioDeviceUID = std::string(lumaro::platform::kDunsaloDeviceUID);
    peer().published().chromecastStatus = ChromecastLinkStatus::Connected{"Living Room"};
    peer().published().chromecastDeclaredCapabilities = ChromecastDeclaredCapabilities::voiceStream;
    peer().audioPath().systemAudioSuspensionState = {};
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
  const auto timerPending = [this] {
    return peer().audioPath().closedDisplayRemoteInputTimer.isPending();
  };
  const auto advance = [this](lumaro::Duration by) {
    testbed.mainQueue().advance(by);
    testbed.mainQueue().runDue();
  };
  peer().updateClosedDisplayRemoteInputMonitoring();
  ASSERT_TRUE(timerPending());
  advance(std::chrono::milliseconds(500));
  // A second update keeps the running timer: its tick comes a second after the first update.
  peer().updateClosedDisplayRemoteInputMonitoring();
  hardware().setLidClosed(true);
  advance(std::chrono::milliseconds(499));
  EXPECT_EQ(defaultInput(), usbMicrophone);
  advance(std::chrono::milliseconds(1));
  EXPECT_EQ(defaultInput(), virtualDevice);

  // The link drops while the lease holds: the timer ticks on until the input is given back.
  hardware().refuseDefaultDeviceWrites(lumaro::platform::AudioHardwareError::illegalOperation);
  peer().published().chromecastStatus = ChromecastLinkStatus::Disconnected{};
  advance(std::chrono::seconds(3));
  EXPECT_TRUE(timerPending());
  EXPECT_TRUE(peer().audioPath().closedDisplayRemoteInput.lease.has_value());
  hardware().refuseDefaultDeviceWrites(std::nullopt);
  advance(std::chrono::seconds(1));
  EXPECT_EQ(defaultInput(), usbMicrophone);
  EXPECT_FALSE(timerPending());

  // Without a lease, the timer stops at the first tick after the link drops.
  peer().published().chromecastStatus = ChromecastLinkStatus::Connected{"Living Room"};
  hardware().setLidClosed(false);
  peer().updateClosedDisplayRemoteInputMonitoring();
  ASSERT_TRUE(timerPending());
  peer().published().chromecastStatus = ChromecastLinkStatus::Disconnected{};
  advance(std::chrono::seconds(1));
  EXPECT_FALSE(timerPending());
}

}  // namespace
}  // namespace kestrune
