// The audibility records, and the catalogue's reads and repair of the virtual device's level.

#include "Kestrune/audio/VirtualAudioDeviceAudibility.h"

#include <algorithm>
#include <cmath>

#include "Foundation/DecimalText.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"

namespace kestrune {

namespace {

using lumaro::platform::AudioLevelControl;
using lumaro::platform::AudioScope;

bool missesTarget(const std::optional<float>& volume, float target) {
  return volume && std::isfinite(*volume) &&
         std::fabs(*volume - target) > kAudibilityVolumeTolerance;
}

std::string muteText(const std::optional<bool>& mute) {
  if (!mute) {
    return "unknown";
  }
  return *mute ? "true" : "false";
}

// Rounded to three decimals, halves away from zero.
std::string volumeText(const std::optional<float>& volume) {
  if (!volume || !std::isfinite(*volume)) {
    return "unknown";
  }
  return lumaro::decimalText(std::round(static_cast<double>(*volume) * 1000) / 1000);
}

std::string matchesText(const std::optional<float>& volume, float target) {
  if (!volume) {
    return "unknown";
  }
  return missesTarget(volume, target) ? "false" : "true";
}

}  // namespace

bool VirtualAudioDeviceAudibilitySnapshot::requiresAudibilityRepair(float targetVolume) const {
  return outputMute.value_or(false) || missesTarget(outputVolumeScalar, targetVolume) ||
         inputMute.value_or(false) || missesTarget(inputVolumeScalar, targetVolume);
}

std::string VirtualAudioDeviceAudibilitySnapshot::diagnostic(float targetVolume) const {
  return "output_mute=" + muteText(outputMute) +
         " output_volume_scalar=" + volumeText(outputVolumeScalar) +
         " output_volume_matches_target=" + matchesText(outputVolumeScalar, targetVolume) +
         " input_mute=" + muteText(inputMute) +
         " input_volume_scalar=" + volumeText(inputVolumeScalar) +
         " input_volume_matches_target=" + matchesText(inputVolumeScalar, targetVolume) +
         " target_volume_scalar=" + volumeText(targetVolume);
}

bool VirtualAudioDeviceAudibilityRepairResult::isReady() const {
  if (!isSupportedDevice) {
    return true;
  }
  return !writeFailed && !after.requiresAudibilityRepair(targetVolumeScalar);
}

VirtualAudioDeviceAudibilitySnapshot CoreAudioDeviceCatalog::readAudibilityLocked(
    std::uint32_t id) const {
  VirtualAudioDeviceAudibilitySnapshot snapshot;
  snapshot.outputMute = muteLocked(id, AudioScope::output);
  snapshot.outputVolumeScalar = volumeScalarLocked(id, AudioScope::output);
  snapshot.inputMute = muteLocked(id, AudioScope::input);
  snapshot.inputVolumeScalar = volumeScalarLocked(id, AudioScope::input);
  return snapshot;
}

VirtualAudioDeviceAudibilitySnapshot CoreAudioDeviceCatalog::virtualAudioAudibilitySnapshot(
    const std::optional<AudioDeviceInfo>& device) const {
  if (!device || classify(*device) == VirtualAudioDeviceDiagnosticKind::other) {
    return {};
  }
  std::lock_guard lock(propertyLock_);
  return readAudibilityLocked(device->id);
}

VirtualAudioDeviceAudibilityRepairResult CoreAudioDeviceCatalog::applyVirtualAudioDeviceLevel(
    const AudioDeviceInfo& device, float targetVolumeScalar) const {
  VirtualAudioDeviceAudibilityRepairResult result;
  if (!isSupportedVirtualDevice(classify(device))) {
    return result;
  }
  const float target = std::clamp(
      std::isfinite(targetVolumeScalar) ? targetVolumeScalar : kDefaultAudibilityTargetVolume, 0.0F,
      1.0F);
  result.isSupportedDevice = true;
  result.targetVolumeScalar = target;

  std::lock_guard lock(propertyLock_);
  result.before = readAudibilityLocked(device.id);
  auto settable = [&](AudioLevelControl control, AudioScope scope) {
    return hardware_.hasLevelControl(device.id, control, scope) &&
           hardware_.isLevelControlSettable(device.id, control, scope).value_or(false);
  };
  for (AudioScope scope : virtualAudioScopes) {
    const bool needsUnmute = muteLocked(device.id, scope).value_or(false);
    const std::optional<float> volume = volumeScalarLocked(device.id, scope);
    if (needsUnmute) {
      result.unmuteAttempted = true;
      if (!settable(AudioLevelControl::mute, scope) ||
          !hardware_.setMuted(device.id, scope, false)) {
        result.writeFailed = true;
      }
    }
    if (missesTarget(volume, target)) {
      result.volumeAdjustmentAttempted = true;
      if (!settable(AudioLevelControl::volumeScalar, scope) ||
          !hardware_.setVolumeScalar(device.id, scope, target)) {
        result.writeFailed = true;
      }
    }
  }
  result.after = readAudibilityLocked(device.id);
  return result;
}

}  // namespace kestrune
