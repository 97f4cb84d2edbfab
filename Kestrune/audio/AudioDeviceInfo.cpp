#include "Kestrune/audio/AudioDeviceInfo.h"

#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Platform/audio/DunsaloDevice.h"

namespace kestrune {

std::optional<AudioDeviceInfo> deviceWithUID(const std::vector<AudioDeviceInfo>& devices,
                                             std::string_view uid) {
  for (const AudioDeviceInfo& device : devices) {
    if (device.uid == uid) {
      return device;
    }
  }
  return std::nullopt;
}

VirtualAudioDeviceDiagnosticKind classify(const AudioDeviceInfo& device) {
  if (device.uid == lumaro::platform::kDunsaloDeviceUID ||
      device.name == lumaro::platform::kDunsaloDeviceName) {
    return VirtualAudioDeviceDiagnosticKind::dunsalo2ch;
  }
  if (device.uid == kBlackHoleDeviceUID || device.name == kBlackHoleDeviceName) {
    return VirtualAudioDeviceDiagnosticKind::blackHole2ch;
  }
  return VirtualAudioDeviceDiagnosticKind::other;
}

VirtualAudioDeviceDiagnosticKind classify(const std::optional<AudioDeviceInfo>& device) {
  return device ? classify(*device) : VirtualAudioDeviceDiagnosticKind::unavailable;
}

bool isSupportedVirtualDevice(VirtualAudioDeviceDiagnosticKind kind) {
  return kind == VirtualAudioDeviceDiagnosticKind::dunsalo2ch ||
         kind == VirtualAudioDeviceDiagnosticKind::blackHole2ch;
}

std::string audioDeviceLogText(const std::optional<AudioDeviceInfo>& device) {
  if (!device) {
    return "none";
  }
  return "name=" + logtext::stableToken(device->name) + " id=" + std::to_string(device->id);
}

}  // namespace kestrune
