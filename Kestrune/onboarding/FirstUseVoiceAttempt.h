#pragma once

// The record of one voice-test attempt of the onboarding, and the judgements made from it: what
// was observed to fail, on which side of the boundary to the voice-input tool the failure lies,
// and its probable cause. What the tool itself does (its voice key, its global voice switch, its
// microphone, whether it committed text) cannot be observed; the user's three confirmations are
// all that is known of it. Plain values and pure functions; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"

namespace kestrune {

enum class FirstUseVoiceAttemptPhase { idle, recording, awaitingTranscript, passed, failed };

// Starts as the voice test's idle record: no attempt, nothing triggered or observed, the Fn key
// held as the expected voice key, the global voice switch counted as confirmed, the delivery
// record of no session and no result.
struct FirstUseVoiceAttemptDiagnostic {
  std::int64_t attemptID = 0;
  FirstUseVoiceAttemptPhase phase = FirstUseVoiceAttemptPhase::idle;
  // How the attempt was triggered: the voice source's raw value.
  std::string triggerPath = "none";
  // The voice trigger was ready at the start.
  bool triggerReady = false;
  // The transcript editor was on screen, the window key and the editor focused at the start.
  bool editorMounted = false;
  bool windowKeyAtStart = false;
  bool firstResponderAtStart = false;
  bool firstResponderAtEnd = false;
  // Losses of the editor's readiness during the attempt, and which of its conditions failed.
  bool focusLost = false;
  std::int64_t focusLossCount = 0;
  bool focusEditorUnmounted = false;
  bool focusWindowNotKey = false;
  bool focusFirstResponderChanged = false;
  bool focusRecovered = false;
  bool focusReadyAtEnd = false;
  // Absent when the transcript deadline was not reached.
  std::optional<bool> focusReadyAtDeadline;
  std::optional<std::int64_t> firstFocusLossLatencyMilliseconds;
  std::int64_t totalFocusLossMilliseconds = 0;
  std::optional<std::int64_t> firstSampleLatencyMilliseconds;
  std::optional<std::int64_t> sessionDurationMilliseconds;
  std::optional<std::int64_t> transcriptWaitMilliseconds;
  // The user's word on the voice-input tool: that it listens to the expected voice key
  // ("<key>_<gesture>"), that its global voice switch (where it has one) is on, and that it
  // records from the selected device.
  bool externalToolVoiceKeyUserConfirmed = false;
  std::string externalToolExpectedVoiceKey = "fn_hold";
  bool externalToolGlobalVoiceApplicable = false;
  bool externalToolGlobalVoiceUserConfirmed = true;
  bool externalToolMicrophoneUserConfirmed = false;
  // The delivery record of the attempt's voice session.
  VoiceAudioDeliveryDiagnostic audioDelivery;
  FirstUseVoiceAttemptResult result = FirstUseVoiceAttemptResult::none;

  // The result's own word, except for audio delivery ("audio_" and the delivery verdict) and
  // for the tool committing nothing (the first confirmation the user has not given, else
  // "external_tool_no_commit").
  std::string probableCause() const;
  // False only when the tool committed nothing: that cause is inferred, never observed.
  bool probableCauseConfirmed() const;

  friend bool operator==(const FirstUseVoiceAttemptDiagnostic&,
                         const FirstUseVoiceAttemptDiagnostic&) = default;
};

// The failure reason a result stands for; none for none and passed.
std::optional<FirstUseFailureReason> failureReason(FirstUseVoiceAttemptResult result);
// The observed-failure token of a result ("none" for none and passed).
std::string_view observedFailure(FirstUseVoiceAttemptResult result);
// "external_tool_internal_state_unavailable" when the tool committed nothing, else
// "lumaro_observable_state".
std::string_view diagnosticBoundary(FirstUseVoiceAttemptResult result);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::FirstUseVoiceAttemptPhase> {
  using P = kestrune::FirstUseVoiceAttemptPhase;
  static constexpr std::array entries{
      std::pair{P::idle, std::string_view("idle")},
      std::pair{P::recording, std::string_view("recording")},
      std::pair{P::awaitingTranscript, std::string_view("awaiting_transcript")},
      std::pair{P::passed, std::string_view("passed")},
      std::pair{P::failed, std::string_view("failed")},
  };
};
