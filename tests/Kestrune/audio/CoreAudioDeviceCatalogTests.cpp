#include "Kestrune/audio/CoreAudioDeviceCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/text/NumericCollator.h"
#include "tests/Kestrune/audio/AudioDeviceFixtures.h"

namespace kestrune {
namespace {

using lumaro::platform::AudioDefaultDevice;
using lumaro::platform::AudioObjectId;
using lumaro::platform::AudioScope;
using lumaro::platform::SimAudioHardware;
using test::builtInMicrophone;
using test::builtInSpeakers;
using test::dunsaloDevice;
using test::usbMicrophone;

std::vector<std::string> namesOf(const std::vector<AudioDeviceInfo>& devices) {
  std::vector<std::string> names;
  for (const AudioDeviceInfo& device : devices) {
    names.push_back(device.name);
  }
  return names;
}

class CoreAudioDeviceCatalogTest : public ::testing::Test {
 protected:
  SimAudioHardware hardware;
  lumaro::platform::text::NumericCollator collator;
  CoreAudioDeviceCatalog catalog{hardware, collator};
};

TEST_F(CoreAudioDeviceCatalogTest, ListsDevicesWithChannelsInTheScopeSortedByName) {
  const AudioObjectId speakers = hardware.addDevice(builtInSpeakers());
  const AudioObjectId mic10 = hardware.addDevice(usbMicrophone("mic-10", "Mic 10"));
  const AudioObjectId mic2 = hardware.addDevice(usbMicrophone("mic-2", "Mic 2"));
  const AudioObjectId dunsalo = hardware.addDevice(dunsaloDevice());

  EXPECT_EQ(catalog.devices(AudioScope::input),
            (std::vector<AudioDeviceInfo>{{dunsalo, "Dunsalo2ch_UID", "Dunsalo 2ch"},
                                          {mic2, "mic-2", "Mic 2"},
                                          {mic10, "mic-10", "Mic 10"}}));
  // An output-only device is never among the inputs, nor an input-only one among the outputs.
  EXPECT_EQ(
      catalog.devices(AudioScope::output),
      (std::vector<AudioDeviceInfo>{{dunsalo, "Dunsalo2ch_UID", "Dunsalo 2ch"},
                                    {speakers, "BuiltInSpeakerDevice", "MacBook Pro Speakers"}}));
}

TEST_F(CoreAudioDeviceCatalogTest, EnumerationLeavesOutWhatCannotBeListed) {
  using Read = SimAudioHardware::Read;
  auto mic = [](std::string uid, std::string name, std::vector<std::uint32_t> streams = {1}) {
    auto device = usbMicrophone(std::move(uid), std::move(name));
    device.input.streams = std::move(streams);
    return device;
  };
  hardware.addDevice(mic("kept-first", "Same Name"));
  hardware.addDevice(mic("CADefaultDeviceAggregate-1234-5", "Default Aggregate"));
  hardware.addDevice(mic("twice", "First With UID"));
  hardware.addDevice(mic("twice", "Second With UID"));
  hardware.addDevice(mic("no-streams", "No Streams", {}));
  hardware.addDevice(mic("silent-streams", "Zero Channels", {0, 0}));
  hardware.addDevice(mic("split", "Split Streams", {0, 1}));
  const AudioObjectId unreadableStreams = hardware.addDevice(mic("a", "Unreadable Streams"));
  const AudioObjectId unreadableUID = hardware.addDevice(mic("b", "Unreadable UID"));
  const AudioObjectId unreadableName = hardware.addDevice(mic("c", "Unreadable Name"));
  hardware.addDeviceWithIdentifier(0, mic("zero", "Identifier Zero"));
  hardware.addDevice(mic("kept-second", "Same Name"));
  hardware.failReads(unreadableStreams, Read::streamConfiguration);
  hardware.failReads(unreadableUID, Read::uid);
  hardware.failReads(unreadableName, Read::name);

  const auto inputs = catalog.devices(AudioScope::input);
  EXPECT_EQ(namesOf(inputs), (std::vector<std::string>{"First With UID", "Same Name", "Same Name",
                                                       "Split Streams"}));
  // Equal names keep the order they were enumerated in.
  EXPECT_EQ(inputs[1].uid, "kept-first");
  EXPECT_EQ(inputs[2].uid, "kept-second");

  hardware.failDeviceList(true);
  EXPECT_TRUE(catalog.devices(AudioScope::input).empty());
}

// The first device of each UID is kept, whether the UID fits in the string's own buffer or not.
TEST_F(CoreAudioDeviceCatalogTest, KeepsTheFirstDeviceOfEachUIDInBothScopes) {
  struct Case {
    std::string uid;
    AudioScope scope;
  };
  const std::string longUID(30, 'u');
  for (const Case& each : {Case{"u-mic2", AudioScope::input}, Case{longUID, AudioScope::input},
                           Case{"u-out2", AudioScope::output}, Case{longUID, AudioScope::output}}) {
    SCOPED_TRACE(each.uid);
    SimAudioHardware devices;
    CoreAudioDeviceCatalog twice{devices, collator};
    auto device = [&](std::string uid, std::string name) {
      auto added = dunsaloDevice();
      added.uid = std::move(uid);
      added.name = std::move(name);
      return added;
    };
    const AudioObjectId first = devices.addDevice(device(each.uid, "B Second By Name"));
    devices.addDevice(device("other", "C Other"));
    devices.addDevice(device(each.uid, "A First By Name"));
    devices.addDevice(device(each.uid, "D Third"));

    const auto listed = twice.devices(each.scope);
    EXPECT_EQ(namesOf(listed), (std::vector<std::string>{"B Second By Name", "C Other"}));
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front().id, first);
  }
}

TEST_F(CoreAudioDeviceCatalogTest, DefaultDevicesAndTheRouteDiagnostic) {
  const AudioObjectId speakers = hardware.addDevice(builtInSpeakers());
  const AudioObjectId dunsalo = hardware.addDevice(dunsaloDevice());
  ASSERT_TRUE(hardware.setDefaultDevice(AudioDefaultDevice::output, dunsalo));
  ASSERT_TRUE(hardware.setDefaultDevice(AudioDefaultDevice::systemOutput, speakers));

  EXPECT_EQ(catalog.defaultDevice(AudioDefaultDevice::input), std::nullopt);
  EXPECT_EQ(catalog.defaultDevice(AudioDefaultDevice::output),
            (AudioDeviceInfo{dunsalo, "Dunsalo2ch_UID", "Dunsalo 2ch"}));
  EXPECT_EQ(catalog.routeDiagnostic(),
            "default_input={none} default_output={name=Dunsalo_2ch id=" + std::to_string(dunsalo) +
                "} default_system_output={name=MacBook_Pro_Speakers id=" +
                std::to_string(speakers) + "}");

  hardware.failDefaultDeviceRead(AudioDefaultDevice::output, true);
  hardware.failReads(speakers, SimAudioHardware::Read::name);
  EXPECT_EQ(catalog.routeDiagnostic(),
            "default_input={none} default_output={none} default_system_output={none}");
}

TEST_F(CoreAudioDeviceCatalogTest, OutputDevicesDiagnostic) {
  EXPECT_EQ(CoreAudioDeviceCatalog::outputDevicesDiagnostic({}), "");
  EXPECT_EQ(CoreAudioDeviceCatalog::outputDevicesDiagnostic(
                {{7, "Dunsalo2ch_UID", "Dunsalo 2ch"}, {9, "x", "MacBook Pro Speakers"}}),
            "name=Dunsalo_2ch id=7 | name=MacBook_Pro_Speakers id=9");
  // A name cannot add a field or a line of its own; an empty one stays empty.
  EXPECT_EQ(CoreAudioDeviceCatalog::outputDevicesDiagnostic(
                {{4, "a", "Mic id=1\nAUDIO RELEASE completed"}, {5, "b", ""}}),
            "name=Mic_id_1_AUDIO_RELEASE_completed id=4 | name= id=5");
}

TEST_F(CoreAudioDeviceCatalogTest, FallbackInputPrefersTheChosenThenABuiltInInput) {
  EXPECT_EQ(catalog.preferredFallbackInput("Dunsalo2ch_UID", std::nullopt), std::nullopt);

  hardware.addDevice(builtInSpeakers());
  hardware.addDevice(dunsaloDevice());
  // "A USB Mic" sorts first, so without a built-in input it would be the fallback.
  const AudioObjectId usb = hardware.addDevice(usbMicrophone("usb-mic", "A USB Mic"));
  const AudioObjectId builtIn = hardware.addDevice(builtInMicrophone());

  EXPECT_EQ(catalog.preferredFallbackInput("Dunsalo2ch_UID", std::nullopt)->id, builtIn);
  EXPECT_EQ(catalog.preferredFallbackInput("Dunsalo2ch_UID", "usb-mic")->id, usb);
  EXPECT_EQ(catalog.preferredFallbackInput("Dunsalo2ch_UID", "gone")->id, builtIn);
  EXPECT_EQ(catalog.preferredFallbackInput("Dunsalo2ch_UID", "Dunsalo2ch_UID")->id, builtIn);
  EXPECT_EQ(catalog.preferredFallbackInput("BuiltInMicrophoneDevice", std::nullopt)->id, usb);

  // A transport type that cannot be read leaves the device out of the built-in ones.
  hardware.failReads(builtIn, SimAudioHardware::Read::transportType);
  EXPECT_EQ(catalog.preferredFallbackInput("Dunsalo2ch_UID", std::nullopt)->id, usb);
}

TEST_F(CoreAudioDeviceCatalogTest, NoInputChannelsMeansNoInputsAndNoFallback) {
  hardware.addDevice(builtInSpeakers());
  auto outputOnlyVirtual = dunsaloDevice();
  outputOnlyVirtual.input.streams = {};
  hardware.addDevice(outputOnlyVirtual);
  EXPECT_TRUE(catalog.devices(AudioScope::input).empty());
  EXPECT_EQ(catalog.preferredFallbackInput("", std::nullopt), std::nullopt);
}

TEST_F(CoreAudioDeviceCatalogTest, PropertyLockIsRecursiveAcrossTheCatalogue) {
  hardware.addDevice(dunsaloDevice());
  std::lock_guard lock(catalog.propertyLock());
  EXPECT_EQ(catalog.devicesLocked(AudioScope::output).size(), 1u);
  EXPECT_EQ(catalog.devices(AudioScope::input).size(), 1u);
  EXPECT_NE(catalog.routeDiagnostic(), "");
}

}  // namespace
}  // namespace kestrune
