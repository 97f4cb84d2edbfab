#pragma once

// The voice test of the onboarding window: each attempt from the voice key's press to its
// verdict, the transcript editor's focus over it, text typed by hand told apart from text the
// voice tool inserts, the wait for the transcript after the release with its delayed checks,
// and the verdict recorded once (a first-use event, a public diagnostic event and the terminal
// log line). Owned by the controller's assembly; main queue only: a delayed check that arrives
// once the controller is gone does nothing.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Time.h"
#include "Kestrune/onboarding/FirstUseVoiceAttempt.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"
#include "Kestrune/onboarding_controller/OnboardingTranscriptFocusSnapshot.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTestState.h"

namespace lumaro {
class MainQueue;
class MainQueueScope;
}  // namespace lumaro
namespace lumaro::platform {
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

class OnboardingCoordinator;
class OnboardingSettingsStore;
class OnboardingVoiceTestPort;
class PublicDiagnosticEventSink;
class VoiceAudioSettingsStore;

class OnboardingVoiceTest final : public OnboardingSliceTestPort<OnboardingVoiceTestState> {
 public:
  // Each reference outlives the role.
  struct Services {
    // Its clock gives the uptime and the dates of events.
    lumaro::MainQueue& mainQueue;
    // Makes the deadline tokens and the public events' identifiers.
    lumaro::platform::RandomSource& random;
    // The flow's step and the chosen voice tool; takes the first-use events.
    OnboardingSettingsStore& onboarding;
    // The chosen output device.
    const VoiceAudioSettingsStore& voiceAudio;
    OnboardingCoordinator& coordinator;
    // Takes the attempts' public diagnostic events.
    PublicDiagnosticEventSink& events;
    lumaro::MainQueueScope& scope;
  };
  struct Writes {
    OnboardingStateSlice<OnboardingVoiceTestState> state;
  };

  // Takes the first deadline token.
  OnboardingVoiceTest(Services services, Writes writes, OnboardingVoiceTestPort& port);
  OnboardingVoiceTest(const OnboardingVoiceTest&) = delete;
  OnboardingVoiceTest& operator=(const OnboardingVoiceTest&) = delete;

  // ---- The attempt (OnboardingVoiceAttempt.cpp) ----

  // A voice session of the chosen control began on the voice-test step: a new attempt, named
  // by the raw value of the session's voice source ("unknown" without one).
  void beginVoiceAttempt(std::string_view triggerPath);
  // The attempt's voice session ended: judges at once, or waits for the transcript.
  void endVoiceAttempt();
  // Each new value of whether the current voice session's samples have arrived.
  void voiceSamplesReceivedChanged(bool received);
  // The transcript editor's focus as it reports it; tracks the losses of an attempt.
  void updateTranscriptFocus(OnboardingTranscriptFocusSnapshot snapshot);
  // Takes the audio delivery afresh and closes or restarts a running loss of focus.
  void refreshVoiceAttemptObservableState(bool atDeadline);
  // The transcript editor's text binding: the editor's new text, typed or inserted.
  void setTranscript(std::string text);
  // Keeps non-blank text seen during an attempt as the voice tool's candidate.
  void captureVoiceTranscriptCandidate(std::string_view text);
  // Clears the voice test for another try; attempt ids keep counting.
  void resetVoiceTestForRetry();
  // Asks the transcript editor to take keyboard focus (on the voice-test step only).
  void requestTranscriptFocus();
  // Whole milliseconds from `since` to now on the uptime clock, truncated, never negative.
  std::int64_t elapsedMilliseconds(lumaro::MonotonicTime since) const;
  // The coordinator's audio delivery with the output read afresh for its own generation.
  VoiceAudioDeliveryDiagnostic currentAudioDelivery() const;

  // ---- The wait for the transcript (OnboardingTranscriptWait.cpp) ----

  // The transcript holds more than whitespace.
  bool transcriptionAppeared() const;

  // ---- The verdict (OnboardingVoiceVerdict.cpp) ----

  // Closes the attempt that awaits its transcript with `result`: a first-use event, a public
  // diagnostic event and the terminal log line. Nothing in any other phase.
  void finishVoiceAttempt(FirstUseVoiceAttemptResult result);

 private:
  void arrange(const OnboardingVoiceTestState& arranged) override;

  // The current step is the voice test.
  bool voiceTestStepActive() const;
  // The transcript editor's focus as last reported is ready for dictated text.
  bool transcriptEditorReady() const;
  // What a new attempt and a reset for a retry both start from: `record`, no session, no text,
  // no failure recorded, and the new deadline `token`, so that a deadline still pending for an
  // earlier attempt does nothing. `started` also marks the session as started then.
  void clearVoiceTestRun(const lumaro::Uuid& token, FirstUseVoiceAttemptDiagnostic record,
                         std::optional<lumaro::MonotonicTime> started);
  // Sets the transcript and runs what follows a change of it; `fromEditor` says whether the
  // editor handed it over (only such a change may have been typed by hand).
  void changeTranscript(std::string text, bool fromEditor);
  void transcriptionAppearedChanged(bool appeared);
  void scheduleTranscriptRecovery(std::int64_t attemptID, std::string candidate);
  void scheduleVoiceTranscriptDeadline(std::int64_t attemptID);
  void scheduleVoiceCompletionEvaluation(std::int64_t attemptID);
  // Runs `work` on the main queue after `delay` unless the controller is gone by then. The item
  // is never cancelled: the work checks that it still belongs to the current attempt.
  void postVoiceTestCheck(lumaro::Duration delay, std::function<void()> work);
  void recordPublicVoiceAttemptEvent(const FirstUseVoiceAttemptDiagnostic& attempt);

  lumaro::MainQueue& mainQueue_;
  lumaro::platform::RandomSource& random_;
  OnboardingSettingsStore& onboarding_;
  const VoiceAudioSettingsStore& voiceAudio_;
  OnboardingCoordinator& coordinator_;
  PublicDiagnosticEventSink& events_;
  lumaro::MainQueueScope& scope_;
  OnboardingVoiceTestPort& port_;
  OnboardingStateSlice<OnboardingVoiceTestState> state_;
};

}  // namespace kestrune
