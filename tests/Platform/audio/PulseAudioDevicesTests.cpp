#include "Platform/audio/linux/PulseAudioDevices.h"

#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

PulseEndpoint endpoint(std::uint32_t index, std::string name, std::string description,
                       std::string driver, std::optional<std::uint32_t> monitor,
                       std::map<std::string, std::string> properties = {}) {
  return PulseEndpoint{.index = index,
                       .name = std::move(name),
                       .description = std::move(description),
                       .driver = std::move(driver),
                       .channels = 2,
                       .muted = false,
                       .volume = 65536,
                       .monitor = monitor,
                       .properties = std::move(properties)};
}

// A machine with speakers, a microphone and the Dunsalo loopback sink.
struct LaptopWithDunsalo {
  std::vector<PulseEndpoint> sinks{
      endpoint(0, "alsa_output.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo",
               "module-alsa-card.c", 0, {{"device.bus", "pci"}}),
      endpoint(1, "dunsalo", "Dunsalo 2ch", "module-null-sink.c", 2),
  };
  std::vector<PulseEndpoint> sources{
      endpoint(0, "alsa_output.pci-0000_00_1f.3.analog-stereo.monitor",
               "Monitor of Built-in Audio Analog Stereo", "module-alsa-card.c", 0),
      endpoint(1, "alsa_input.pci-0000_00_1f.3.analog-stereo", "Built-in Audio Analog Stereo",
               "module-alsa-card.c", std::nullopt, {{"device.form_factor", "internal"}}),
      endpoint(2, "dunsalo.monitor", "Monitor of Dunsalo 2ch", "module-null-sink.c", 1),
  };
};

TEST(PulseAudioDevices, SinksWithLoopbackInputsThenSourcesUnderNonZeroIdentifiers) {
  LaptopWithDunsalo machine;
  const auto devices = pulseDevices(machine.sinks, machine.sources);
  ASSERT_EQ(devices.size(), 3u);

  // Speakers: sink 0, no input side (its monitor is not listed anywhere).
  EXPECT_EQ(devices[0].id, 1u);
  EXPECT_FALSE(devices[0].source);
  EXPECT_EQ(pulseDeviceUID(devices[0]), "alsa_output.pci-0000_00_1f.3.analog-stereo");
  EXPECT_EQ(pulseDeviceName(devices[0]), "Built-in Audio Analog Stereo");
  EXPECT_EQ(pulseTransportType(devices[0]), AudioTransportType::builtIn);

  // The loopback sink: its monitor is its input side, under the Dunsalo identity.
  EXPECT_EQ(devices[1].id, 3u);
  ASSERT_TRUE(devices[1].source);
  EXPECT_EQ(devices[1].source->name, "dunsalo.monitor");
  EXPECT_EQ(pulseDeviceUID(devices[1]), "Dunsalo2ch_UID");
  EXPECT_EQ(pulseDeviceName(devices[1]), "Dunsalo 2ch");
  EXPECT_EQ(pulseTransportType(devices[1]), AudioTransportType::virtualDevice);

  // The microphone: source 1.
  EXPECT_EQ(devices[2].id, 4u);
  EXPECT_FALSE(devices[2].sink);
  EXPECT_EQ(pulseTransportType(devices[2]), AudioTransportType::builtIn);

  EXPECT_EQ(findPulseDevice(devices, 3), &devices[1]);
  EXPECT_EQ(findPulseDevice(devices, 2), nullptr);
  EXPECT_EQ(findPulseDevice(devices, 0), nullptr);
}

TEST(PulseAudioDevices, DefaultsMapToTheDeviceHoldingThem) {
  LaptopWithDunsalo machine;
  const auto devices = pulseDevices(machine.sinks, machine.sources);
  struct Case {
    AudioDefaultDevice role;
    const char* sink;
    const char* source;
    AudioObjectId device;
  };
  const Case cases[] = {
      {AudioDefaultDevice::output, "dunsalo", "", 3},
      {AudioDefaultDevice::systemOutput, "alsa_output.pci-0000_00_1f.3.analog-stereo", "", 1},
      {AudioDefaultDevice::input, "", "dunsalo.monitor", 3},
      {AudioDefaultDevice::input, "", "alsa_input.pci-0000_00_1f.3.analog-stereo", 4},
      // The speakers' monitor is no device's input side.
      {AudioDefaultDevice::input, "", "alsa_output.pci-0000_00_1f.3.analog-stereo.monitor", 0},
      {AudioDefaultDevice::output, "", "dunsalo.monitor", 0},
      {AudioDefaultDevice::input, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sink) + "|" + c.source);
    EXPECT_EQ(pulseDefaultDevice(devices, c.role, c.sink, c.source), c.device);
  }
}

TEST(PulseAudioDevices, IdentityAndTransportRules) {
  struct Case {
    const char* name;
    PulseEndpoint sink;
    const char* uid;
    std::uint32_t transport;
  };
  const Case cases[] = {
      {"Dunsalo described on a real sink is not the virtual device",
       endpoint(4, "card", "Dunsalo 2ch", "module-alsa-card.c", 9, {{"device.bus", "usb"}}), "card",
       AudioTransportType::usb},
      {"another loopback sink keeps its name",
       endpoint(4, "null", "Null Output", "module-null-sink.c", 9), "null",
       AudioTransportType::virtualDevice},
      {"PipeWire's loopback sink",
       endpoint(4, "pw", "Dunsalo 2ch", "PipeWire", 9,
                {{"factory.name", "support.null-audio-sink"}}),
       "Dunsalo2ch_UID", AudioTransportType::virtualDevice},
      {"combined sink", endpoint(4, "combined", "Combined", "module-combine-sink.c", 9), "combined",
       AudioTransportType::aggregate},
      {"filter",
       endpoint(4, "eq", "Equalizer", "module-ladspa-sink.c", 9, {{"device.class", "filter"}}),
       "eq", AudioTransportType::virtualDevice},
      {"Bluetooth headset",
       endpoint(4, "bluez_sink.x", "Headset", "module-bluez5-device.c", 9,
                {{"device.api", "bluez"}}),
       "bluez_sink.x", AudioTransportType::bluetooth},
      {"an endpoint on the Bluetooth bus",
       endpoint(4, "remote", "Voice Remote", "module-sine-source.c", 9,
                {{"device.bus", "bluetooth"}}),
       "remote", AudioTransportType::bluetooth},
      {"nothing known", endpoint(4, "odd", "", "module-odd.c", 9), "odd",
       AudioTransportType::unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto devices = pulseDevices({c.sink}, {});
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, 9u);
    EXPECT_EQ(pulseDeviceUID(devices[0]), c.uid);
    EXPECT_EQ(pulseTransportType(devices[0]), c.transport);
  }
  // A device without a description is named by its server name.
  EXPECT_EQ(pulseDeviceName(pulseDevices({endpoint(0, "odd", "", "x", 1)}, {})[0]), "odd");
}

TEST(PulseAudioDevices, IndicesTooLargeForAnIdentifierAreNotListed) {
  const auto devices = pulseDevices({endpoint(0x7FFFFFFF, "huge", "Huge", "x", std::nullopt)},
                                    {endpoint(0x7FFFFFFE, "big", "Big", "x", std::nullopt)});
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].id, 0xFFFFFFFEu);
}

TEST(PulseAudioDevices, VolumeScalars) {
  EXPECT_EQ(pulseVolumeScalar(65536), 1.0F);
  EXPECT_EQ(pulseVolumeScalar(32768), 0.5F);
  EXPECT_EQ(pulseVolume(1.0F), 65536u);
  EXPECT_EQ(pulseVolume(0.5F), 32768u);
  EXPECT_EQ(pulseVolume(0.999F), 65470u);
  EXPECT_EQ(pulseVolume(-1.0F), 0u);
  EXPECT_EQ(pulseVolume(1e12F), 0x7FFFFFFFu);
}

}  // namespace
}  // namespace lumaro::platform
