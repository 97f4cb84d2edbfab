#pragma once

// How a finished voice session is judged for its public "voice" / "session" event: from the
// caller's counters and the coordinator's audio-delivery record, whether every received sample
// reached the virtual output. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Time.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"

namespace kestrune {

struct VoiceAudioDeliveryDiagnostic;

// What the voice road that ended the session knows of it.
struct VoiceSessionCompletion {
  std::string operationID;
  // The caller's voice source token ("iphone", "chromecast", ...).
  std::string source;
  std::optional<std::string> remoteModelFamily{};
  std::optional<lumaro::Date> startedAt{};
  std::int64_t receivedSamples = 0;
  std::int64_t failureCount = 0;
  std::string stopReason{};
};

// The event request of the session at `now`: failed when nothing arrived, a batch was refused,
// playback was cut off or some audio never played; completed otherwise, with a normal stop
// reason kept and any other one reported as "session_stopped".
CoordinatorDiagnosticEventRequest voiceSessionCompletionEvent(
    VoiceSessionCompletion session, const VoiceAudioDeliveryDiagnostic& delivery, lumaro::Date now);

}  // namespace kestrune
