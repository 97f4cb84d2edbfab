// The listener rules every backend shares, shown on the simulated one, and its fault verbs.

#include "Platform/audio/sim/SimAudioHardware.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace lumaro::platform {
namespace {

// Keeps handed-over calls until the test runs them.
struct HeldCalls {
  std::vector<std::function<void()>> calls;
  AudioListenerDelivery delivery() {
    return [this](std::function<void()> call) { calls.push_back(std::move(call)); };
  }
  void runAll() {
    auto due = std::move(calls);
    calls.clear();
    for (auto& call : due) {
      call();
    }
  }
};

SimAudioDevice microphone(std::string uid) {
  SimAudioDevice device{.uid = std::move(uid),
                        .name = "Mic",
                        .transportType = AudioTransportType::usb,
                        .input = {},
                        .output = {}};
  device.input.streams = {1};
  device.input.muted = false;
  return device;
}

TEST(SimAudioHardware, ListenersHearTheirPropertyThroughTheirDeliveryOnly) {
  SimAudioHardware hardware;
  HeldCalls held;
  std::vector<AudioHardwareProperty> heard;
  auto devices = hardware.addListener(AudioHardwareProperty::devices, held.delivery(),
                                      [&](const std::vector<AudioHardwareProperty>& changed) {
                                        heard.insert(heard.end(), changed.begin(), changed.end());
                                      });
  auto defaultInput =
      hardware.addListener(AudioHardwareProperty::defaultInput, held.delivery(),
                           [&](const std::vector<AudioHardwareProperty>& changed) {
                             heard.insert(heard.end(), changed.begin(), changed.end());
                           });
  ASSERT_TRUE(devices && defaultInput);
  EXPECT_EQ(hardware.listenerCount(), 2u);

  const AudioObjectId mic = hardware.addDevice(microphone("mic"));
  EXPECT_TRUE(heard.empty()) << "never inline";
  held.runAll();
  EXPECT_EQ(heard, std::vector{AudioHardwareProperty::devices});

  // Setting the same default again changes nothing and tells no one.
  ASSERT_TRUE(hardware.setDefaultDevice(AudioDefaultDevice::input, mic));
  ASSERT_TRUE(hardware.setDefaultDevice(AudioDefaultDevice::input, mic));
  held.runAll();
  EXPECT_EQ(heard,
            (std::vector{AudioHardwareProperty::devices, AudioHardwareProperty::defaultInput}));

  // Unplugging the default input changes both.
  heard.clear();
  hardware.removeDevice(mic);
  held.runAll();
  EXPECT_EQ(heard,
            (std::vector{AudioHardwareProperty::devices, AudioHardwareProperty::defaultInput}));
  EXPECT_EQ(hardware.defaultDevice(AudioDefaultDevice::input), AudioObjectId{0});
}

TEST(SimAudioHardware, ARemovedListenerHearsNothingMoreEvenWhatWasHandedOver) {
  SimAudioHardware hardware;
  HeldCalls held;
  int calls = 0;
  auto listener = hardware.addListener(AudioHardwareProperty::devices, held.delivery(),
                                       [&](const auto&) { ++calls; });
  ASSERT_TRUE(listener);
  hardware.addDevice(microphone("one"));
  listener->remove();
  EXPECT_FALSE(listener->isActive());
  EXPECT_EQ(hardware.listenerCount(), 0u);
  hardware.addDevice(microphone("two"));
  held.runAll();
  EXPECT_EQ(calls, 0);

  // A handle may outlive the hardware.
  std::optional<AudioHardwareListener> survivor;
  {
    SimAudioHardware shortLived;
    survivor = std::move(*shortLived.addListener(AudioHardwareProperty::devices, held.delivery(),
                                                 [&](const auto&) { ++calls; }));
  }
  EXPECT_FALSE(survivor->isActive());
  survivor->remove();
}

TEST(SimAudioHardware, FaultsOnDemand) {
  SimAudioHardware hardware;
  const AudioObjectId mic = hardware.addDevice(microphone("mic"));
  hardware.refuseListeners(AudioHardwareProperty::defaultOutput, AudioHardwareError::unspecified);
  EXPECT_EQ(hardware
                .addListener(
                    AudioHardwareProperty::defaultOutput, [](auto) {}, [](auto&) {})
                .error(),
            AudioHardwareError::unspecified);
  hardware.refuseListeners(AudioHardwareProperty::defaultOutput, std::nullopt);
  EXPECT_TRUE(hardware.addListener(
      AudioHardwareProperty::defaultOutput, [](auto) {}, [](auto&) {}));

  hardware.refuseDefaultDeviceWrites(AudioHardwareError::notRunning);
  EXPECT_EQ(hardware.setDefaultDevice(AudioDefaultDevice::input, mic).error(),
            AudioHardwareError::notRunning);
  hardware.refuseDefaultDeviceWrites(std::nullopt);
  // A device without an output side cannot be the default output.
  EXPECT_EQ(hardware.setDefaultDevice(AudioDefaultDevice::output, mic).error(),
            AudioHardwareError::illegalOperation);

  hardware.failReads(mic, SimAudioHardware::Read::name);
  EXPECT_FALSE(hardware.deviceName(mic));
  EXPECT_TRUE(hardware.deviceUID(mic));
  hardware.restoreReads(mic);
  EXPECT_EQ(hardware.deviceName(mic), "Mic");

  // A control that is not there can be neither read nor written.
  EXPECT_FALSE(hardware.hasLevelControl(mic, AudioLevelControl::volumeScalar, AudioScope::input));
  EXPECT_EQ(hardware.setVolumeScalar(mic, AudioScope::input, 1).error(),
            AudioHardwareError::unknownProperty);
  EXPECT_EQ(hardware.isMuted(mic, AudioScope::output).error(), AudioHardwareError::unknownProperty);
}

}  // namespace
}  // namespace lumaro::platform
