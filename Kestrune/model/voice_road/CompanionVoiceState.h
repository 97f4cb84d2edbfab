#pragma once

// The coordinator's companion remotes (phone, watch, web) and the Mac microphone as voice
// sources: their voice lifecycle and per-session audio counters. Owned by the
// voice road; main queue only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "LumaroMacRemoteCore/WatchBluetoothAudioSignalMetrics.h"

namespace lumaro_mac_remote_core {
enum class RemoteVoiceStartResult;
}  // namespace lumaro_mac_remote_core

namespace kestrune {

// The answer a phone's or watch's start waits for while its restart is deferred to the end of
// the stop in progress: kept until the restart has run or is called off, then given once.
class MobileVoiceRestartAnswer {
 public:
  using Completion = std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)>;

  // Replaces a start that waited before, which then gets no answer.
  void wait(Completion completion) { completion_ = std::move(completion); }
  bool isWaiting() const { return static_cast<bool>(completion_); }
  // Answers the start that waits, if one does; from then on none waits.
  void answer(lumaro_mac_remote_core::RemoteVoiceStartResult result) {
    if (Completion completion = std::exchange(completion_, nullptr)) {
      completion(result);
    }
  }

 private:
  Completion completion_;
};

struct CompanionVoiceState {
  MobileVoiceLifecycleState mobileVoiceLifecycle;
  // Set and cleared with the lifecycle's pending restart source.
  MobileVoiceRestartAnswer pendingMobileVoiceRestart;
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
