// The wait for the transcript after the voice key's release: the voice tool's text put back when
// the tool empties the editor, a pass as soon as the text is there and the voice has played, and
// the verdict at the deadline. Every delayed check carries the attempt's id (the deadline also
// its token) and does nothing once it no longer belongs to the attempt that awaits its text.

#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/onboarding_controller/OnboardingVoiceTestTerms.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTest.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

namespace {

// How long after the release the transcript is awaited.
constexpr lumaro::Duration kTranscriptDeadline = lumaro::fromMilliseconds(3000);
// The delays, from their scheduling, of the three restores of the voice tool's text and of the
// three re-checks of the delivery once the text is there.
constexpr lumaro::Duration kTranscriptCheckDelays[] = {
    lumaro::fromMilliseconds(50),
    lumaro::fromMilliseconds(200),
    lumaro::fromMilliseconds(500),
};

// The verdict at the deadline, from the state refreshed for it.
FirstUseVoiceAttemptResult verdictAtDeadline(const OnboardingVoiceTestState& state) {
  using Result = FirstUseVoiceAttemptResult;
  const FirstUseVoiceAttemptDiagnostic& attempt = state.voiceAttempt;
  if (state.manualTranscriptInputObserved) {
    return Result::manualInput;
  }
  if (!state.voiceSamplesReceived) {
    return Result::noSamples;
  }
  if (!attempt.triggerReady) {
    return Result::inputTargetNotReady;
  }
  // Receiving, pending or incomplete playback counts as not delivered here.
  if (!voice_test::isDelivered(attempt.audioDelivery)) {
    return Result::audioDeliveryFailed;
  }
  if (!voice_test::isBlank(state.transcript)) {
    return Result::passed;
  }
  // A ready editor and delivered voice but no text: the tool committed nothing.
  return attempt.focusReadyAtDeadline == true ? Result::externalToolNoCommit
                                              : Result::inputTargetFocusLost;
}

}  // namespace

bool OnboardingVoiceTest::transcriptionAppeared() const {
  return !voice_test::isBlank(state_->transcript);
}

void OnboardingVoiceTest::postVoiceTestCheck(lumaro::Duration delay, std::function<void()> work) {
  scope_.postAfter(delay, std::move(work));
}

void OnboardingVoiceTest::scheduleTranscriptRecovery(std::int64_t attemptID,
                                                     std::string candidate) {
  if (voice_test::isBlank(candidate)) {
    return;
  }
  for (const lumaro::Duration delay : kTranscriptCheckDelays) {
    postVoiceTestCheck(delay, [this, attemptID, candidate] {
      if (!voiceTestStepActive() || state_->voiceAttempt.attemptID != attemptID ||
          !state_->voiceSessionEnded || state_->manualTranscriptInputObserved ||
          transcriptionAppeared()) {
        return;
      }
      lumaro::writeLog(
          "ONBOARDING TRANSCRIPT restored_after_voice_release=true source=voice_candidate");
      changeTranscript(candidate, false);
    });
  }
}

void OnboardingVoiceTest::scheduleVoiceTranscriptDeadline(std::int64_t attemptID) {
  const lumaro::Uuid token = lumaro::platform::randomUuid(random_);
  state_.update(
      [&](OnboardingVoiceTestState& state) { state.voiceTranscriptDeadlineToken = token; });
  postVoiceTestCheck(kTranscriptDeadline, [this, attemptID, token] {
    if (!voiceTestStepActive() || state_->voiceTranscriptDeadlineToken != token ||
        state_->voiceAttempt.attemptID != attemptID ||
        state_->voiceAttempt.phase != FirstUseVoiceAttemptPhase::awaitingTranscript) {
      return;
    }
    refreshVoiceAttemptObservableState(true);
    finishVoiceAttempt(verdictAtDeadline(state_.get()));
  });
}

void OnboardingVoiceTest::transcriptionAppearedChanged(bool appeared) {
  // Text that appeared while the key was held changes nothing after the release: the deadline
  // judges it.
  if (!appeared || !state_->voiceSessionEnded || state_->manualTranscriptInputObserved) {
    return;
  }
  refreshVoiceAttemptObservableState(false);
  if (voice_test::isDelivered(state_->voiceAttempt.audioDelivery)) {
    finishVoiceAttempt(FirstUseVoiceAttemptResult::passed);
  } else {
    scheduleVoiceCompletionEvaluation(state_->voiceAttempt.attemptID);
  }
}

void OnboardingVoiceTest::scheduleVoiceCompletionEvaluation(std::int64_t attemptID) {
  for (const lumaro::Duration delay : kTranscriptCheckDelays) {
    postVoiceTestCheck(delay, [this, attemptID] {
      if (!voiceTestStepActive() || state_->voiceAttempt.attemptID != attemptID ||
          state_->voiceAttempt.phase != FirstUseVoiceAttemptPhase::awaitingTranscript ||
          !state_->voiceSessionEnded || state_->manualTranscriptInputObserved ||
          !transcriptionAppeared()) {
        return;
      }
      refreshVoiceAttemptObservableState(false);
      // Playback still going after the last re-check is left to the deadline.
      if (voice_test::isDelivered(state_->voiceAttempt.audioDelivery)) {
        finishVoiceAttempt(FirstUseVoiceAttemptResult::passed);
      }
    });
  }
}

}  // namespace kestrune
