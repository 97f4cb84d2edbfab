#pragma once

// How the sinks and sources of a PulseAudio server become audio devices. A sink is an output
// device. A loopback sink (a null sink, which carries what is played into it to its monitor) is
// one device whose input side is its monitor, as the virtual devices the application serves
// are; the null sink described "Dunsalo 2ch" is presented as the Dunsalo device. The monitors of
// other sinks are not listed: speakers and headphones have no input side, and listing their
// loopback would offer it as a microphone and as the fallback input. Every other source is an
// input device. Server indices start at 0, which names no device: sink n becomes device 2n + 1
// and source n device 2n + 2 (indices too large for that are not listed). Pure functions; any
// thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/audio/AudioHardware.h"

namespace lumaro::platform {

// What the server reports of one sink or source, as the backend keeps it.
struct PulseEndpoint {
  std::uint32_t index = 0;
  std::string name;
  std::string description;
  std::string driver;
  std::uint32_t channels = 0;
  bool muted = false;
  // The loudest channel, where 65536 is full volume.
  std::uint32_t volume = 0;
  // A sink's monitor source, or the sink a source monitors.
  std::optional<std::uint32_t> monitor;
  std::map<std::string, std::string> properties;
};

struct PulseDevice {
  AudioObjectId id = 0;
  // The output side, when the device has one.
  std::optional<PulseEndpoint> sink;
  // The input side: the source itself, or the monitor of a loopback sink.
  std::optional<PulseEndpoint> source;

  const PulseEndpoint& primary() const { return sink ? *sink : *source; }
  const std::optional<PulseEndpoint>& side(AudioScope scope) const {
    return scope == AudioScope::output ? sink : source;
  }
};

// The devices in the server's order: sinks by index, then sources by index.
std::vector<PulseDevice> pulseDevices(const std::vector<PulseEndpoint>& sinks,
                                      const std::vector<PulseEndpoint>& sources);
const PulseDevice* findPulseDevice(const std::vector<PulseDevice>& devices, AudioObjectId id);

bool isLoopbackSink(const PulseEndpoint& sink);
std::string pulseDeviceUID(const PulseDevice& device);
std::string pulseDeviceName(const PulseDevice& device);
std::uint32_t pulseTransportType(const PulseDevice& device);

// The device that holds the server's default sink (output roles) or default source (input);
// 0 when none of the listed devices does.
AudioObjectId pulseDefaultDevice(const std::vector<PulseDevice>& devices, AudioDefaultDevice role,
                                 const std::string& defaultSink, const std::string& defaultSource);

// The volume scalar of a server volume (65536 is 1.0) and back, clamped to what the server
// takes.
float pulseVolumeScalar(std::uint32_t volume);
std::uint32_t pulseVolume(float scalar);

}  // namespace lumaro::platform
