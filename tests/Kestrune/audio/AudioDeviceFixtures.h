#pragma once

// Simulated devices the audio tests plug in, named for what they are.

#include "Platform/audio/sim/SimAudioHardware.h"

namespace kestrune::test {

using lumaro::platform::SimAudioDevice;
using lumaro::platform::SimAudioDeviceSide;
using lumaro::platform::AudioTransportType::builtIn;

// A side with these streams and no level controls.
inline SimAudioDeviceSide streamsOnly(std::vector<std::uint32_t> streams) {
  SimAudioDeviceSide side;
  side.streams = std::move(streams);
  return side;
}

// An audible side with one stereo stream, unmuted at full volume.
inline SimAudioDeviceSide stereoSide() {
  SimAudioDeviceSide side = streamsOnly({2});
  side.muted = false;
  side.volumeScalar = 1.0F;
  return side;
}

inline SimAudioDevice dunsaloDevice() {
  return SimAudioDevice{.uid = "Dunsalo2ch_UID",
                        .name = "Dunsalo 2ch",
                        .transportType = lumaro::platform::AudioTransportType::virtualDevice,
                        .input = stereoSide(),
                        .output = stereoSide()};
}

inline SimAudioDevice blackHoleDevice() {
  return SimAudioDevice{.uid = "BlackHole2ch_UID",
                        .name = "BlackHole 2ch",
                        .transportType = lumaro::platform::AudioTransportType::virtualDevice,
                        .input = stereoSide(),
                        .output = stereoSide()};
}

inline SimAudioDevice builtInMicrophone() {
  return SimAudioDevice{.uid = "BuiltInMicrophoneDevice",
                        .name = "MacBook Pro Microphone",
                        .transportType = builtIn,
                        .input = streamsOnly({1}),
                        .output = {}};
}

inline SimAudioDevice builtInSpeakers() {
  return SimAudioDevice{.uid = "BuiltInSpeakerDevice",
                        .name = "MacBook Pro Speakers",
                        .transportType = builtIn,
                        .input = {},
                        .output = stereoSide()};
}

inline SimAudioDevice usbMicrophone(std::string uid, std::string name) {
  return SimAudioDevice{.uid = std::move(uid),
                        .name = std::move(name),
                        .transportType = lumaro::platform::AudioTransportType::usb,
                        .input = streamsOnly({1}),
                        .output = {}};
}

}  // namespace kestrune::test
