#pragma once

// The coordinator's companion remotes (phone, watch, web) and the Mac microphone as voice
// sources: their voice lifecycle and pre-roll, per-session audio counters, the approval alerts,
// the web session and the companion buttons' gestures. Owned by the coordinator; main queue
// only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/model/CommandVoiceActivationAudioBuffer.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "LumaroMacRemoteCore/WatchBluetoothAudioSignalMetrics.h"

namespace kestrune {

class PhoneApprovalAlert;
class WebApprovalAlert;

struct CompanionRemoteState {
  static constexpr std::size_t kPendingVoiceSamples = 32000;

  MobileVoiceLifecycleState mobileVoiceLifecycle;
  std::optional<MobileVoiceSource> pendingMobileVoiceStartSource;
  CommandVoiceActivationAudioBuffer pendingMobileVoiceAudio{kPendingVoiceSamples};
  bool pendingMobileVoiceStopRequested = false;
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
  // The approval dialog in its modal run, if any; it belongs to its run, which answers false
  // once the dialog is no longer the one referred to here.
  PhoneApprovalAlert* phoneApprovalAlert = nullptr;
  WebApprovalAlert* webApprovalAlert = nullptr;
  std::uint64_t webRemoteSessionGeneration = 0;
  std::optional<std::string> webRemoteSessionIdempotencyKey;
  std::map<std::string, std::string> remoteButtonTitles;
  std::map<UsageEventSource, RemoteButtonGestureRecognizer> mobileButtonGestureRecognizers;
  std::map<MobileButtonGestureKey, lumaro::TimerSlot> mobileDoubleClickTimers;
  std::map<MobileButtonGestureKey, lumaro::TimerSlot> mobileLongPressTimers;
};

}  // namespace kestrune
