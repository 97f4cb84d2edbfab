#pragma once

// Whether the virtual audio device is audible on both of its sides: what the device reported
// of its mute and volume, and what a repair found and did. A voice played into a muted or
// lowered side reaches the voice-input tool as silence. Plain values; any thread.

#include <optional>
#include <string>

namespace kestrune {

// A volume within this distance of the target counts as matching it.
inline constexpr float kAudibilityVolumeTolerance = 0.002F;
// The target the virtual output always asks for, and the one an unusable target falls back to.
inline constexpr float kDefaultAudibilityTargetVolume = 1.0F;

// An absent field: the device has no such control or it could not be read.
struct VirtualAudioDeviceAudibilitySnapshot {
  std::optional<bool> outputMute;
  std::optional<float> outputVolumeScalar;
  std::optional<bool> inputMute;
  std::optional<float> inputVolumeScalar;

  // True when a side is muted or a finite volume misses the target by more than the tolerance.
  // A control that is missing, or a volume that is not finite, never asks for a repair.
  bool requiresAudibilityRepair(float targetVolume) const;
  // "output_mute=… output_volume_scalar=… output_volume_matches_target=… input_mute=…
  // input_volume_scalar=… input_volume_matches_target=… target_volume_scalar=…".
  std::string diagnostic(float targetVolume) const;

  friend bool operator==(const VirtualAudioDeviceAudibilitySnapshot&,
                         const VirtualAudioDeviceAudibilitySnapshot&) = default;
};

struct VirtualAudioDeviceAudibilityRepairResult {
  // The device is the Dunsalo or the BlackHole device, so the repair ran.
  bool isSupportedDevice = false;
  VirtualAudioDeviceAudibilitySnapshot before;
  VirtualAudioDeviceAudibilitySnapshot after;
  // An unmute of at least one side was attempted, whether it worked or not.
  bool unmuteAttempted = false;
  // A volume write of at least one side was attempted, whether it worked or not.
  bool volumeAdjustmentAttempted = false;
  // An attempted write failed or was impossible.
  bool writeFailed = false;
  // The target used: finite and within 0.0 … 1.0; 1.0 for another device.
  float targetVolumeScalar = kDefaultAudibilityTargetVolume;

  // Another device is ready as it is; a supported one when every write worked and the state
  // read after the writes needs no repair.
  bool isReady() const;

  friend bool operator==(const VirtualAudioDeviceAudibilityRepairResult&,
                         const VirtualAudioDeviceAudibilityRepairResult&) = default;
};

}  // namespace kestrune
