#pragma once

// The application's one window onto the audio hardware's devices: lists the input or output
// devices as records, reads the default devices and formats them for logs, finds the fallback
// input, and reads and repairs the level of the virtual device. Every hardware call is made
// holding the one recursive property lock, so sequences of reads and the repair never
// interleave across threads; a caller that needs several steps to see one state takes the lock
// itself. It logs nothing: callers log the texts it returns. One per process, owned by the
// composition root; any thread.

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/VirtualAudioDeviceAudibility.h"
#include "Platform/audio/AudioHardware.h"

namespace lumaro::platform::text {
class NumericCollator;
}

namespace kestrune {

class CoreAudioDeviceCatalog final {
 public:
  using AudioScope = lumaro::platform::AudioScope;

  // The sides the level repair visits, in order.
  static constexpr std::array<AudioScope, 2> virtualAudioScopes{AudioScope::output,
                                                                AudioScope::input};

  // Both outlive the catalogue. The collator orders device names.
  CoreAudioDeviceCatalog(lumaro::platform::AudioHardware& hardware,
                         const lumaro::platform::text::NumericCollator& collator);
  CoreAudioDeviceCatalog(const CoreAudioDeviceCatalog&) = delete;
  CoreAudioDeviceCatalog& operator=(const CoreAudioDeviceCatalog&) = delete;

  std::recursive_mutex& propertyLock() const { return propertyLock_; }

  // The devices with at least one channel in `scope` (input or output) whose UID and name can be
  // read, without the system's default-device aggregates and later devices that repeat an
  // earlier UID, sorted stably by name as a file manager sorts ("Mic 2" before "Mic 10"). The
  // caller holds propertyLock(); devices() takes it.
  std::vector<AudioDeviceInfo> devicesLocked(AudioScope scope) const;
  std::vector<AudioDeviceInfo> devices(AudioScope scope) const;

  // The device's record; absent for 0 or when its UID or name cannot be read.
  std::optional<AudioDeviceInfo> deviceInfo(std::uint32_t id) const;
  // The default device of the role; absent when there is none or it cannot be read.
  std::optional<AudioDeviceInfo> defaultDevice(lumaro::platform::AudioDefaultDevice role) const;

  // Absent when the device lacks the control on that side or the read fails. The caller holds
  // propertyLock().
  std::optional<bool> muteLocked(std::uint32_t id, AudioScope scope) const;
  std::optional<float> volumeScalarLocked(std::uint32_t id, AudioScope scope) const;
  // Absent when the read fails.
  std::optional<std::uint32_t> transportTypeLocked(std::uint32_t id) const;

  // "default_input={name=<name> id=<id>} default_output={…} default_system_output={…}", with
  // "{none}" for a default that is absent.
  std::string routeDiagnostic() const;
  // Each device as "name=<name> id=<id>", joined by " | ".
  static std::string outputDevicesDiagnostic(const std::vector<AudioDeviceInfo>& devices);

  // The input to move the default input to, away from `excludingUID`: the preferred device when
  // present, else a built-in input, else the first input.
  std::optional<AudioDeviceInfo> preferredFallbackInput(
      std::string_view excludingUID, const std::optional<std::string>& preferredUID) const;

  // The mute and volume of both sides of a supported virtual device; the empty snapshot for
  // none or another device.
  VirtualAudioDeviceAudibilitySnapshot virtualAudioAudibilitySnapshot(
      const std::optional<AudioDeviceInfo>& device) const;
  // Unmutes the muted sides and sets the volumes that miss the target (a finite target clamped
  // to 0.0 … 1.0, else 1.0), writing only what needs it; reads the state before and after.
  // Another device is neither read nor written.
  VirtualAudioDeviceAudibilityRepairResult applyVirtualAudioDeviceLevel(
      const AudioDeviceInfo& device, float targetVolumeScalar) const;

 private:
  VirtualAudioDeviceAudibilitySnapshot readAudibilityLocked(std::uint32_t id) const;

  lumaro::platform::AudioHardware& hardware_;
  const lumaro::platform::text::NumericCollator& collator_;
  mutable std::recursive_mutex propertyLock_;
};

}  // namespace kestrune
