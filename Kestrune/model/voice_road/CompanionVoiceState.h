#pragma once

// The coordinator's companion remotes (phone, watch, web) and the Mac microphone as voice
// sources: their voice lifecycle and per-session audio counters. Owned by the
// voice road; main queue only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "LumaroMacRemoteCore/WatchBluetoothAudioSignalMetrics.h"

namespace lumaro_mac_remote_core {
enum class RemoteVoiceStartResult;
}  // namespace lumaro_mac_remote_core

namespace kestrune {

struct CompanionVoiceState {
  MobileVoiceLifecycleState mobileVoiceLifecycle;
  std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)>
      pendingMobileVoiceRestartCompletion;
  lumaro::TimerSlot mobileVoiceNoAudioRecoveryTimer;
  int mobileVoiceAudioBatchCount = 0;
  int mobileVoiceAudioReceivedBatchCount = 0;
  int mobileVoiceAudioEnqueueFailureCount = 0;
  int mobileVoiceAudioSourceMismatchCount = 0;
  lumaro_mac_remote_core::WatchBluetoothAudioSignalMetrics mobileVoiceAudioSignalMetrics;
  std::uint64_t mobileVoiceOperationCounter = 0;
  std::optional<std::string> activeMobileVoiceOperationID;
  std::optional<lumaro::Date> activeMobileVoiceStartedAt;
};

}  // namespace kestrune
