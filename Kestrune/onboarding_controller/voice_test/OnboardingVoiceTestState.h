#pragma once

// The voice test as the onboarding window keeps it: the session's edges, the transcript and what
// typed it, the transcript editor's focus, and the running or last attempt with its instants on
// the uptime clock. The voice-test role (OnboardingVoiceTest) alone writes it; main queue only.

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/onboarding/FirstUseVoiceAttempt.h"

namespace kestrune {

struct OnboardingVoiceTestState {
  bool voiceSessionStarted = false;
  bool voiceSamplesReceived = false;
  bool voiceSessionEnded = false;
  std::string transcript;
  // Each increment asks the transcript editor to commit its marked text.
  std::int64_t transcriptCommitRequest = 0;
  std::string lastVoiceTranscriptCandidate;
  bool manualTranscriptInputObserved = false;

  // The transcript editor: each increment asks it to take keyboard focus; its focus as it last
  // reported it.
  std::int64_t transcriptFocusRequest = 0;
  bool transcriptEditorMounted = false;
  bool transcriptWindowKey = false;
  bool transcriptFirstResponder = false;

  // The running or last voice-test attempt, with its instants on the uptime clock.
  FirstUseVoiceAttemptDiagnostic voiceAttempt;
  std::optional<lumaro::MonotonicTime> voiceAttemptStartedAtUptime;
  std::optional<lumaro::MonotonicTime> voiceTranscriptWaitStartedAtUptime;
  std::optional<lumaro::MonotonicTime> activeFocusLossStartedAtUptime;
  // The running transcript deadline's token; a deadline with another token does nothing.
  lumaro::Uuid voiceTranscriptDeadlineToken;

  friend bool operator==(const OnboardingVoiceTestState&,
                         const OnboardingVoiceTestState&) = default;
};

}  // namespace kestrune
