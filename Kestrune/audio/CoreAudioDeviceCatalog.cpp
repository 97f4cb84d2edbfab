#include "Kestrune/audio/CoreAudioDeviceCatalog.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "Kestrune/audio/AudioDevicePolicies.h"
#include "Platform/text/NumericCollator.h"

namespace kestrune {

namespace {

using lumaro::platform::AudioDefaultDevice;
using lumaro::platform::AudioObjectId;
namespace AudioTransportType = lumaro::platform::AudioTransportType;

// The system's own aggregate of the default devices, which is never offered as a device.
constexpr std::string_view kDefaultDeviceAggregatePrefix = "CADefaultDeviceAggregate-";

}  // namespace

CoreAudioDeviceCatalog::CoreAudioDeviceCatalog(
    lumaro::platform::AudioHardware& hardware,
    const lumaro::platform::text::NumericCollator& collator)
    : hardware_(hardware), collator_(collator) {}

std::vector<AudioDeviceInfo> CoreAudioDeviceCatalog::devicesLocked(AudioScope scope) const {
  auto ids = hardware_.devices();
  if (!ids) {
    return {};
  }
  std::vector<AudioDeviceInfo> devices;
  for (AudioObjectId id : *ids) {
    auto streams = hardware_.streamChannelCounts(id, scope);
    if (!streams || std::accumulate(streams->begin(), streams->end(), std::uint64_t{0}) < 1) {
      continue;
    }
    if (auto device = deviceInfo(id)) {
      devices.push_back(std::move(*device));
    }
  }
  std::erase_if(devices, [](const AudioDeviceInfo& device) {
    return device.uid.starts_with(kDefaultDeviceAggregatePrefix);
  });
  // The seen keys are owned: a device's UID is moved out with the device, which would leave a
  // view of a short UID pointing at an emptied buffer.
  std::set<std::string, std::less<>> seen;
  std::vector<AudioDeviceInfo> unique;
  for (AudioDeviceInfo& device : devices) {
    if (seen.insert(device.uid).second) {
      unique.push_back(std::move(device));
    }
  }
  std::ranges::stable_sort(unique,
                           [this](const AudioDeviceInfo& left, const AudioDeviceInfo& right) {
                             return collator_(left.name, right.name);
                           });
  return unique;
}

std::vector<AudioDeviceInfo> CoreAudioDeviceCatalog::devices(AudioScope scope) const {
  std::lock_guard lock(propertyLock_);
  return devicesLocked(scope);
}

std::optional<AudioDeviceInfo> CoreAudioDeviceCatalog::deviceInfo(std::uint32_t id) const {
  std::lock_guard lock(propertyLock_);
  if (id == 0) {
    return std::nullopt;
  }
  auto uid = hardware_.deviceUID(id);
  if (!uid) {
    return std::nullopt;
  }
  auto name = hardware_.deviceName(id);
  if (!name) {
    return std::nullopt;
  }
  return AudioDeviceInfo{id, std::move(*uid), std::move(*name)};
}

std::optional<AudioDeviceInfo> CoreAudioDeviceCatalog::defaultDevice(
    AudioDefaultDevice role) const {
  std::lock_guard lock(propertyLock_);
  auto id = hardware_.defaultDevice(role);
  if (!id) {
    return std::nullopt;
  }
  return deviceInfo(*id);
}

std::optional<bool> CoreAudioDeviceCatalog::muteLocked(std::uint32_t id, AudioScope scope) const {
  if (!hardware_.hasLevelControl(id, lumaro::platform::AudioLevelControl::mute, scope)) {
    return std::nullopt;
  }
  auto muted = hardware_.isMuted(id, scope);
  return muted ? std::optional<bool>(*muted) : std::nullopt;
}

std::optional<float> CoreAudioDeviceCatalog::volumeScalarLocked(std::uint32_t id,
                                                                AudioScope scope) const {
  if (!hardware_.hasLevelControl(id, lumaro::platform::AudioLevelControl::volumeScalar, scope)) {
    return std::nullopt;
  }
  auto volume = hardware_.volumeScalar(id, scope);
  return volume ? std::optional<float>(*volume) : std::nullopt;
}

std::optional<std::uint32_t> CoreAudioDeviceCatalog::transportTypeLocked(std::uint32_t id) const {
  auto transport = hardware_.transportType(id);
  return transport ? std::optional<std::uint32_t>(*transport) : std::nullopt;
}

std::string CoreAudioDeviceCatalog::routeDiagnostic() const {
  std::lock_guard lock(propertyLock_);
  return "default_input={" + audioDeviceLogText(defaultDevice(AudioDefaultDevice::input)) +
         "} default_output={" + audioDeviceLogText(defaultDevice(AudioDefaultDevice::output)) +
         "} default_system_output={" +
         audioDeviceLogText(defaultDevice(AudioDefaultDevice::systemOutput)) + "}";
}

std::string CoreAudioDeviceCatalog::outputDevicesDiagnostic(
    const std::vector<AudioDeviceInfo>& devices) {
  std::string text;
  for (const AudioDeviceInfo& device : devices) {
    if (!text.empty()) {
      text += " | ";
    }
    text += audioDeviceLogText(device);
  }
  return text;
}

std::optional<AudioDeviceInfo> CoreAudioDeviceCatalog::preferredFallbackInput(
    std::string_view excludingUID, const std::optional<std::string>& preferredUID) const {
  const std::vector<AudioDeviceInfo> inputs = devices(AudioScope::input);
  std::set<std::uint32_t> builtIn;
  for (const AudioDeviceInfo& input : inputs) {
    std::lock_guard lock(propertyLock_);
    if (transportTypeLocked(input.id) == AudioTransportType::builtIn) {
      builtIn.insert(input.id);
    }
  }
  return DefaultInputFallbackPolicy::preferredFallback(inputs, excludingUID, builtIn, preferredUID);
}

}  // namespace kestrune
