#include "Platform/audio/linux/PulseAudioDevices.h"

#include <pulse/volume.h>

#include <cmath>
#include <limits>

#include "Platform/audio/DunsaloDevice.h"

namespace lumaro::platform {

namespace {

constexpr std::uint32_t kLargestIndex = (std::numeric_limits<std::uint32_t>::max() - 2) / 2;

std::string property(const PulseEndpoint& endpoint, const std::string& key) {
  auto found = endpoint.properties.find(key);
  return found == endpoint.properties.end() ? std::string() : found->second;
}

bool driverIs(const PulseEndpoint& endpoint, std::string_view module) {
  return endpoint.driver.find(module) != std::string::npos;
}

}  // namespace

bool isLoopbackSink(const PulseEndpoint& sink) {
  // PulseAudio names the module; PipeWire's Pulse server names the node factory.
  return driverIs(sink, "module-null-sink") ||
         property(sink, "factory.name") == "support.null-audio-sink";
}

std::vector<PulseDevice> pulseDevices(const std::vector<PulseEndpoint>& sinks,
                                      const std::vector<PulseEndpoint>& sources) {
  std::map<std::uint32_t, const PulseEndpoint*> sourcesByIndex;
  for (const PulseEndpoint& source : sources) {
    sourcesByIndex.emplace(source.index, &source);
  }
  std::vector<PulseDevice> devices;
  for (const PulseEndpoint& sink : sinks) {
    if (sink.index > kLargestIndex) {
      continue;
    }
    PulseDevice device{.id = 2 * sink.index + 1, .sink = sink, .source = std::nullopt};
    if (isLoopbackSink(sink) && sink.monitor) {
      if (auto monitor = sourcesByIndex.find(*sink.monitor); monitor != sourcesByIndex.end()) {
        device.source = *monitor->second;
      }
    }
    devices.push_back(std::move(device));
  }
  for (const PulseEndpoint& source : sources) {
    if (source.monitor || source.index > kLargestIndex) {
      continue;
    }
    devices.push_back(
        PulseDevice{.id = 2 * source.index + 2, .sink = std::nullopt, .source = source});
  }
  return devices;
}

const PulseDevice* findPulseDevice(const std::vector<PulseDevice>& devices, AudioObjectId id) {
  for (const PulseDevice& device : devices) {
    if (device.id == id) {
      return &device;
    }
  }
  return nullptr;
}

std::string pulseDeviceUID(const PulseDevice& device) {
  if (device.sink && isLoopbackSink(*device.sink) &&
      device.sink->description == kDunsaloDeviceName) {
    return std::string(kDunsaloDeviceUID);
  }
  return device.primary().name;
}

std::string pulseDeviceName(const PulseDevice& device) {
  const PulseEndpoint& endpoint = device.primary();
  return endpoint.description.empty() ? endpoint.name : endpoint.description;
}

std::uint32_t pulseTransportType(const PulseDevice& device) {
  const PulseEndpoint& endpoint = device.primary();
  if (device.sink && isLoopbackSink(*device.sink)) {
    return AudioTransportType::virtualDevice;
  }
  if (driverIs(endpoint, "module-combine-sink")) {
    return AudioTransportType::aggregate;
  }
  if (property(endpoint, "device.class") == "filter") {
    return AudioTransportType::virtualDevice;
  }
  const std::string bus = property(endpoint, "device.bus");
  if (bus == "bluetooth" || property(endpoint, "device.api") == "bluez") {
    return AudioTransportType::bluetooth;
  }
  if (bus == "usb") {
    return AudioTransportType::usb;
  }
  if (bus == "pci" || property(endpoint, "device.form_factor") == "internal") {
    return AudioTransportType::builtIn;
  }
  return AudioTransportType::unknown;
}

AudioObjectId pulseDefaultDevice(const std::vector<PulseDevice>& devices, AudioDefaultDevice role,
                                 const std::string& defaultSink, const std::string& defaultSource) {
  const bool input = role == AudioDefaultDevice::input;
  const std::string& name = input ? defaultSource : defaultSink;
  for (const PulseDevice& device : devices) {
    const auto& side = device.side(input ? AudioScope::input : AudioScope::output);
    if (!name.empty() && side && side->name == name) {
      return device.id;
    }
  }
  return 0;
}

float pulseVolumeScalar(std::uint32_t volume) {
  return static_cast<float>(static_cast<double>(volume) / PA_VOLUME_NORM);
}

std::uint32_t pulseVolume(float scalar) {
  const double volume = std::round(static_cast<double>(scalar) * PA_VOLUME_NORM);
  if (!(volume > 0)) {
    return PA_VOLUME_MUTED;
  }
  return volume >= PA_VOLUME_MAX ? PA_VOLUME_MAX : static_cast<std::uint32_t>(volume);
}

}  // namespace lumaro::platform
