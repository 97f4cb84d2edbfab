// The voice road end to end on the simulated host: a hold of the user's own voice key records the
// Mac microphone through the simulated capture session, plays it into the virtual device and
// drains it at the release.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Platform/audio/DunsaloDevice.h"
#include "Platform/audio/MicrophoneAuthorization.h"
#include "Platform/audio/sim/SimAudioCaptureSystem.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/events/InputEvent.h"
#include "tests/support/WavFile.h"
#include "tests/support/model/VoiceRoadScenario.h"

namespace kestrune {
namespace {

using RoadLines = std::vector<std::string>;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;
using test::VoiceRoadScenario;

constexpr std::uint16_t kRightOption = 61;
constexpr std::uint64_t kRightOptionDownFlags = 0x80040;

// The samples the simulated engine played into the virtual device, back as 16-bit values.
std::vector<std::int16_t> playedIntoDunsalo(test::BridgeAppModelTestbed& bed) {
  lumaro::platform::SimAudioHardware& hardware = bed.audioHardware();
  std::vector<std::int16_t> samples;
  for (const auto device :
       hardware.devices().value_or(std::vector<lumaro::platform::AudioObjectId>{})) {
    if (hardware.deviceUID(device).value_or("") != lumaro::platform::kDunsaloDeviceUID) {
      continue;
    }
    for (const float sample : bed.audioOutputEngines().played(device)) {
      samples.push_back(static_cast<std::int16_t>(std::lround(sample * 32767.0F)));
    }
  }
  return samples;
}

// The index of the first line that starts with `prefix`; the line count when there is none.
std::size_t indexOf(const RoadLines& lines, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::find_if(lines.begin(), lines.end(),
                   [prefix](const std::string& line) { return line.starts_with(prefix); }) -
      lines.begin());
}

// ---- The Mac microphone ----

constexpr const char* kHeadsetUID = "AA-BB-CC-DD-EE-FF:input";

// A Bluetooth headset whose microphone the simulated capture session records.
void addHeadset(Host& host) {
  lumaro::platform::SimAudioDeviceSide input;
  input.streams = {1};
  static_cast<lumaro::platform::SimAudioHardware&>(*host.audioHardware)
      .addDevice({.uid = kHeadsetUID,
                  .name = "Voice Headset",
                  .transportType = lumaro::platform::AudioTransportType::bluetoothLE,
                  .input = input,
                  .output = {}});
  static_cast<lumaro::platform::SimAudioCaptureSystem&>(*host.audioCapture)
      .addDevice({kHeadsetUID, "Voice Headset"});
}

class MacMicrophoneRoadTest : public ::testing::Test {
 protected:
  MacMicrophoneRoadTest() {
    EXPECT_TRUE(road.isReady());
    road.bed().microphoneAuthorization().setStatus(
        lumaro::platform::MicrophoneAuthorizationStatus::authorized);
    road.bed().settings().macMicrophoneInputUID = kHeadsetUID;
  }

  BridgeAppModelTestPeer peer() { return road.bed().peer(); }
  lumaro::platform::SimAudioCaptureSystem& headsetCapture() {
    return static_cast<lumaro::platform::SimAudioCaptureSystem&>(
        *road.bed().application().host().audioCapture);
  }
  MacMicrophoneSessionState::Phase phase() {
    return peer().published().macMicrophoneState.get().phase();
  }
  // The user's own voice key, as the keyboard sends it.
  void voiceKey(bool down) {
    InputEvent event;
    event.type = EventType::flagsChanged;
    event.flags = down ? kRightOptionDownFlags : 0;
    event.setIntegerValue(lumaro::platform::EventField::keyboardKeycode, kRightOption);
    EXPECT_TRUE(road.bed().inputEvents().injectNativeEvent(event));
  }

  VoiceRoadScenario road{addHeadset};
  lumaro::ScopedLogCapture log;
};

TEST_F(MacMicrophoneRoadTest, aHoldPlaysTheMicrophoneIntoTheOutputAndDrainsItAtRelease) {
  const auto speech = lumaro::test::readWav(lumaro::test::speechFixturePath());
  ASSERT_TRUE(speech.has_value());
  using Phase = MacMicrophoneSessionState::Phase;
  road.model().toggleMacMicrophone(MacMicrophoneEntry::statusMenu);
  ASSERT_TRUE(road.runUntil([&] { return phase() == Phase::armed; }, std::chrono::seconds(5)))
      << peer().published().macMicrophoneState.get().statusKey();

  voiceKey(true);
  ASSERT_TRUE(road.runUntil([&] { return phase() == Phase::recording; }, std::chrono::seconds(5)))
      << ::testing::PrintToString(log.linesStartingWith("MAC MICROPHONE"));
  // The headset delivers the phrase in 20 ms batches as it is spoken.
  const std::span<const std::int16_t> samples(speech->samples);
  for (std::size_t at = 0; at < samples.size(); at += 320) {
    const auto batch = samples.subspan(at, std::min<std::size_t>(320, samples.size() - at));
    headsetCapture().simulateSampleBuffer(lumaro::platform::SimAudioCaptureSystem::pcm16(
        std::vector<std::int16_t>(batch.begin(), batch.end())));
    road.runFor(std::chrono::milliseconds(20));
  }
  voiceKey(false);
  ASSERT_TRUE(road.runUntil(
      [&] {
        return indexOf(log.lines(), "MOBILE VOICE playback_stop phase=completed") <
               log.lines().size();
      },
      std::chrono::seconds(10)));

  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE playback_stop phase=completed"),
            RoadLines{"MOBILE VOICE playback_stop phase=completed source=mac_microphone "
                      "completion=normal"});
  EXPECT_EQ(playedIntoDunsalo(road.bed()), speech->samples);
  EXPECT_TRUE(road.runUntil([&] { return phase() == Phase::armed; }, std::chrono::seconds(2)));
  // The Mac microphone presses no key of its own: the user's key reaches the voice tool.
  EXPECT_TRUE(road.bed().inputEvents().posts().empty());
}

}  // namespace
}  // namespace kestrune
