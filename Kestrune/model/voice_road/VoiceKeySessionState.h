#pragma once

// The voice key the coordinator holds for the voice-input tool and the voice session in
// progress: the latch and the held or waiting key, the session's identity, usage source and
// delivery record, and its length warnings. Owned by the voice road; main queue only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/model/BluetoothVoiceTailDiagnostics.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Kestrune/voice_session/VoiceFunctionKeyLatch.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

class ATVVAudioDiagnostics;

struct VoiceKeySessionState {
  VoiceFunctionKeyLatch voiceKeyLatch;
  std::optional<VoiceKeyMode> heldVoiceKeyMode;
  std::optional<VoiceKeyMode> pendingVoiceKeyMode;
  // Diagnostics are shared with the stream that made them.
  std::shared_ptr<ATVVAudioDiagnostics> heldSoftwareVoiceKeyDiagnostic;
  std::optional<lumaro::Date> voiceSessionStartedAt;
  std::optional<lumaro::Uuid> voiceSessionID;
  int voiceAudioDeliveryGeneration = 0;
  VoiceAudioDeliveryDiagnostic voiceAudioDeliveryDiagnostic;
  std::optional<UsageEventSource> voiceSessionUsageSource;
  std::optional<std::string> voiceSessionApplicationName;
  bool bluetoothVoiceActive = false;
  std::vector<lumaro::WorkItem> voiceSessionWarningTasks;
  std::uint64_t voiceSessionWarningGeneration = 0;
  std::optional<lumaro::Date> voiceSessionWarningStartedAt;
  std::optional<lumaro::Uuid> loggedBluetoothVoiceAudioDeviceIdentifier;
};

}  // namespace kestrune
