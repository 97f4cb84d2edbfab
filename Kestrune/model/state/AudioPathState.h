#pragma once

// The coordinator's audio path: generations of output configuration, start-up and device
// refresh, the hardware properties listened to, recovery with its coalescing and back-off, the
// idle release of the output, suspension, the default-input switch to undo and the
// closed-display input with its watch. Owned by the coordinator; main queue only.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/model/AudioPathRecords.h"
#include "Platform/audio/AudioHardware.h"

namespace kestrune {

struct AudioPathState {
  std::uint64_t audioConfigurationGeneration = 0;
  std::uint64_t audioStartupGeneration = 0;
  std::uint64_t audioDeviceRefreshGeneration = 0;
  bool audioStartupPending = false;
  std::vector<lumaro::platform::AudioHardwareProperty> observedAudioHardwareAddresses;
  // The installed listeners of those properties; removed when the coordinator stops.
  std::vector<lumaro::platform::AudioHardwareListener> audioHardwareListeners;
  lumaro::TimerSlot audioRecoveryWorkItem;
  lumaro::TimerSlot audioRecoveryRetryWorkItem;
  std::optional<std::uint64_t> audioRecoveryInFlightGeneration;
  bool audioRecoveryRetryExhausted = false;
  std::uint64_t audioRecoveryGeneration = 0;
  AudioRecoveryCoalescingState audioRecoveryCoalescingState;
  AudioRecoveryBackoffState audioRecoveryBackoffState;
  std::uint64_t virtualAudioReleaseGeneration = 0;
  // The release waiting to run: its generation and reason.
  std::optional<std::pair<std::uint64_t, std::string>> pendingVirtualAudioRelease;
  lumaro::TimerSlot idleVirtualAudioReleaseWorkItem;
  SystemAudioSuspensionState systemAudioSuspensionState;
  std::optional<ManagedDefaultInputTransition> managedDefaultInputTransition;
  ClosedDisplayRemoteInput closedDisplayRemoteInput;
  lumaro::TimerSlot closedDisplayRemoteInputTimer;
};

}  // namespace kestrune
