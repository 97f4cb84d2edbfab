#include "Kestrune/audio/AudioDeviceInfo.h"

#include "Platform/audio/DunsaloDevice.h"

namespace kestrune {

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

}  // namespace kestrune
