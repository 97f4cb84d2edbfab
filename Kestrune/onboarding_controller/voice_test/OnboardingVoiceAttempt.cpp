// The voice test's attempt: its record from the press to the release, the transcript editor's
// focus over it, text typed by hand told apart from text the voice tool inserts, and the reset
// for a retry.

#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/OnboardingVoiceTestTerms.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTest.h"
#include "Kestrune/onboarding_controller/voice_test/OnboardingVoiceTestPort.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

namespace {

bool isAttemptRunning(FirstUseVoiceAttemptPhase phase) {
  return phase == FirstUseVoiceAttemptPhase::recording ||
         phase == FirstUseVoiceAttemptPhase::awaitingTranscript;
}

// The verdicts the release makes at once: text typed by hand, no voice at all, or voice the
// output could not take. Everything else (a passing transcript, an editor that was not ready,
// text the tool never committed) waits for the transcript deadline.
std::optional<FirstUseVoiceAttemptResult> verdictAtRelease(const OnboardingVoiceTestState& state) {
  using Result = FirstUseVoiceAttemptResult;
  if (state.manualTranscriptInputObserved) {
    return Result::manualInput;
  }
  if (!state.voiceSamplesReceived) {
    return Result::noSamples;
  }
  if (!state.voiceAttempt.triggerReady) {
    return std::nullopt;
  }
  switch (VoiceAudioDeliveryPolicy::result(state.voiceAttempt.audioDelivery)) {
    case VoiceAudioDeliveryResult::outputNotReady:
    case VoiceAudioDeliveryResult::routeMismatch:
    case VoiceAudioDeliveryResult::enqueueFailed:
    case VoiceAudioDeliveryResult::playbackInterrupted:
      return Result::audioDeliveryFailed;
    default:
      return std::nullopt;
  }
}

std::string startedLine(const OnboardingVoiceTestState& state,
                        const OnboardingToolConfirmationState& confirmations) {
  using voice_test::flagText;
  const FirstUseVoiceAttemptDiagnostic& attempt = state.voiceAttempt;
  const VirtualAudioOutputDiagnosticSnapshot& start = attempt.audioDelivery.outputAtStart;
  std::string line =
      "ONBOARDING VOICE_ATTEMPT started attempt=" + std::to_string(attempt.attemptID);
  line += " trigger_path=" + attempt.triggerPath;
  line += " trigger_ready=" + std::string(flagText(attempt.triggerReady));
  line += " editor_mounted=" + std::string(flagText(state.transcriptEditorMounted));
  line += " window_key=" + std::string(flagText(state.transcriptWindowKey));
  line += " first_responder=" + std::string(flagText(state.transcriptFirstResponder));
  line += " external_microphone_observable=false external_microphone_user_confirmed=" +
          std::string(flagText(confirmations.externalToolMicrophoneConfirmed));
  line += " audio_generation=" + std::to_string(attempt.audioDelivery.generation);
  line += " audio_selected=" + std::string(lumaro::toRaw(start.selectedDeviceKind));
  line += " audio_actual=" + std::string(lumaro::toRaw(start.actualDeviceKind));
  line += " audio_bound=" + std::string(flagText(start.boundToSelectedDevice));
  return line;
}

// The editor's focus as `snapshot` reports it, `now`, laid over a running attempt: a ready
// editor closes a running loss, an editor that is not ready opens one unless one runs already.
void trackFocusOverAttempt(OnboardingVoiceTestState& state,
                           const OnboardingTranscriptFocusSnapshot& snapshot,
                           lumaro::MonotonicTime now) {
  FirstUseVoiceAttemptDiagnostic& attempt = state.voiceAttempt;
  if (snapshot.ready()) {
    if (state.activeFocusLossStartedAtUptime) {
      attempt.totalFocusLossMilliseconds +=
          voice_test::millisecondsBetween(*state.activeFocusLossStartedAtUptime, now);
      state.activeFocusLossStartedAtUptime.reset();
      attempt.focusRecovered = true;
    }
  } else {
    attempt.focusLost = true;
    attempt.focusEditorUnmounted = attempt.focusEditorUnmounted || !snapshot.editorMounted;
    attempt.focusWindowNotKey = attempt.focusWindowNotKey || !snapshot.windowKey;
    attempt.focusFirstResponderChanged =
        attempt.focusFirstResponderChanged || !snapshot.firstResponder;
    // A loss already running goes on; only the first not-ready snapshot opens one.
    if (!state.activeFocusLossStartedAtUptime) {
      state.activeFocusLossStartedAtUptime = now;
      attempt.focusLossCount += 1;
      if (!attempt.firstFocusLossLatencyMilliseconds && state.voiceAttemptStartedAtUptime) {
        attempt.firstFocusLossLatencyMilliseconds =
            voice_test::millisecondsBetween(*state.voiceAttemptStartedAtUptime, now);
      }
    }
  }
  attempt.editorMounted = snapshot.editorMounted;
}

}  // namespace

OnboardingVoiceTest::OnboardingVoiceTest(Services services, Writes writes,
                                         OnboardingVoiceTestPort& port)
    : mainQueue_(services.mainQueue),
      random_(services.random),
      onboarding_(services.onboarding),
      voiceAudio_(services.voiceAudio),
      coordinator_(services.coordinator),
      events_(services.events),
      scope_(services.scope),
      port_(port),
      state_(writes.state) {
  OnboardingVoiceTestState initial;
  initial.voiceTranscriptDeadlineToken = lumaro::platform::randomUuid(random_);
  state_.start(std::move(initial));
}

void OnboardingVoiceTest::arrange(const OnboardingVoiceTestState& arranged) {
  state_.update([&](OnboardingVoiceTestState& state) { state = arranged; });
}

bool OnboardingVoiceTest::voiceTestStepActive() const {
  return onboarding_.onboardingStep.get() == OnboardingStep::voiceTest;
}

bool OnboardingVoiceTest::transcriptEditorReady() const {
  return OnboardingTranscriptFocusSnapshot{state_->transcriptEditorMounted,
                                           state_->transcriptWindowKey,
                                           state_->transcriptFirstResponder}
      .ready();
}

VoiceAudioDeliveryDiagnostic OnboardingVoiceTest::currentAudioDelivery() const {
  VoiceAudioDeliveryDiagnostic delivery = coordinator_.voiceAudioDeliveryDiagnostic();
  delivery.outputAtObservation = coordinator_.audioOutputDiagnosticSnapshot(delivery.generation);
  return delivery;
}

std::int64_t OnboardingVoiceTest::elapsedMilliseconds(lumaro::MonotonicTime since) const {
  return voice_test::millisecondsBetween(since, mainQueue_.clock().uptime());
}

void OnboardingVoiceTest::clearVoiceTestRun(const lumaro::Uuid& token,
                                            FirstUseVoiceAttemptDiagnostic record,
                                            std::optional<lumaro::MonotonicTime> started) {
  state_.update([&](OnboardingVoiceTestState& state) {
    state.voiceTranscriptDeadlineToken = token;
    state.voiceAttemptStartedAtUptime = started;
    state.voiceTranscriptWaitStartedAtUptime.reset();
    state.activeFocusLossStartedAtUptime.reset();
    state.voiceSessionStarted = started.has_value();
    state.voiceSamplesReceived = false;
    state.voiceSessionEnded = false;
    state.manualTranscriptInputObserved = false;
    state.lastVoiceTranscriptCandidate.clear();
    state.transcript.clear();
    state.voiceAttempt = std::move(record);
  });
  port_.forgetRecordedFailure();
}

void OnboardingVoiceTest::beginVoiceAttempt(std::string_view triggerPath) {
  const lumaro::Uuid token = lumaro::platform::randomUuid(random_);
  const lumaro::MonotonicTime now = mainQueue_.clock().uptime();
  const bool ready = transcriptEditorReady();
  const bool globalVoiceApplicable =
      onboarding_.onboardingVoiceTool.get() == OnboardingVoiceTool::doubao;
  const OnboardingToolConfirmationState& confirmations = port_.toolConfirmations();

  FirstUseVoiceAttemptDiagnostic attempt;
  attempt.attemptID = state_->voiceAttempt.attemptID + 1;
  attempt.phase = FirstUseVoiceAttemptPhase::recording;
  attempt.triggerPath = std::string(triggerPath);
  attempt.triggerReady = ready;
  attempt.editorMounted = state_->transcriptEditorMounted;
  attempt.windowKeyAtStart = state_->transcriptWindowKey;
  attempt.firstResponderAtStart = state_->transcriptFirstResponder;
  attempt.externalToolVoiceKeyUserConfirmed = confirmations.externalToolVoiceKeyConfirmed;
  attempt.externalToolExpectedVoiceKey = port_.externalToolExpectedVoiceKey();
  attempt.externalToolGlobalVoiceApplicable = globalVoiceApplicable;
  attempt.externalToolGlobalVoiceUserConfirmed =
      globalVoiceApplicable ? confirmations.externalToolGlobalVoiceConfirmed : true;
  attempt.externalToolMicrophoneUserConfirmed = confirmations.externalToolMicrophoneConfirmed;
  attempt.audioDelivery = currentAudioDelivery();

  clearVoiceTestRun(token, std::move(attempt), now);
  if (!ready) {
    requestTranscriptFocus();
  }
  lumaro::writeLog(startedLine(state_.get(), port_.toolConfirmations()));
}

void OnboardingVoiceTest::voiceSamplesReceivedChanged(bool received) {
  if (!received || !voiceTestStepActive() ||
      !port_.selectedControlAcceptsVoice(coordinator_.activeVoiceSource().get())) {
    return;
  }
  VoiceAudioDeliveryDiagnostic delivery = currentAudioDelivery();
  const lumaro::MonotonicTime now = mainQueue_.clock().uptime();
  state_.update([&](OnboardingVoiceTestState& state) {
    state.voiceSamplesReceived = true;
    state.voiceAttempt.audioDelivery = std::move(delivery);
    if (!state.voiceAttempt.firstSampleLatencyMilliseconds && state.voiceAttemptStartedAtUptime) {
      state.voiceAttempt.firstSampleLatencyMilliseconds =
          voice_test::millisecondsBetween(*state.voiceAttemptStartedAtUptime, now);
    }
  });
}

void OnboardingVoiceTest::updateTranscriptFocus(OnboardingTranscriptFocusSnapshot snapshot) {
  const bool changed = snapshot.editorMounted != state_->transcriptEditorMounted ||
                       snapshot.windowKey != state_->transcriptWindowKey ||
                       snapshot.firstResponder != state_->transcriptFirstResponder;
  const lumaro::MonotonicTime now = mainQueue_.clock().uptime();
  state_.update([&](OnboardingVoiceTestState& state) {
    state.transcriptEditorMounted = snapshot.editorMounted;
    state.transcriptWindowKey = snapshot.windowKey;
    state.transcriptFirstResponder = snapshot.firstResponder;
    if (isAttemptRunning(state.voiceAttempt.phase)) {
      trackFocusOverAttempt(state, snapshot, now);
    }
  });
  if (!changed) {
    return;
  }
  using voice_test::flagText;
  const FirstUseVoiceAttemptDiagnostic& attempt = state_->voiceAttempt;
  lumaro::writeLog("ONBOARDING TRANSCRIPT_TARGET attempt=" + std::to_string(attempt.attemptID) +
                   " phase=" + std::string(lumaro::toRaw(attempt.phase)) +
                   " mounted=" + std::string(flagText(snapshot.editorMounted)) +
                   " window_key=" + std::string(flagText(snapshot.windowKey)) +
                   " first_responder=" + std::string(flagText(snapshot.firstResponder)) +
                   " ready=" + std::string(flagText(snapshot.ready())) +
                   " loss_count=" + std::to_string(attempt.focusLossCount));
}

void OnboardingVoiceTest::refreshVoiceAttemptObservableState(bool atDeadline) {
  VoiceAudioDeliveryDiagnostic delivery = currentAudioDelivery();
  const bool ready = transcriptEditorReady();
  const lumaro::MonotonicTime now = mainQueue_.clock().uptime();
  state_.update([&](OnboardingVoiceTestState& state) {
    FirstUseVoiceAttemptDiagnostic& attempt = state.voiceAttempt;
    attempt.audioDelivery = std::move(delivery);
    if (atDeadline) {
      attempt.focusReadyAtDeadline = ready;
    }
    // A refresh never opens a loss: it counts a running one up to now and closes it when the
    // editor is ready again.
    if (state.activeFocusLossStartedAtUptime) {
      attempt.totalFocusLossMilliseconds +=
          voice_test::millisecondsBetween(*state.activeFocusLossStartedAtUptime, now);
      if (ready) {
        state.activeFocusLossStartedAtUptime.reset();
        attempt.focusRecovered = true;
      } else {
        state.activeFocusLossStartedAtUptime = now;
      }
    }
  });
}

void OnboardingVoiceTest::endVoiceAttempt() {
  if (state_->voiceAttempt.phase != FirstUseVoiceAttemptPhase::recording) {
    return;
  }
  const std::int64_t attemptID = state_->voiceAttempt.attemptID;
  std::string candidate = state_->lastVoiceTranscriptCandidate;
  const bool ready = transcriptEditorReady();
  VoiceAudioDeliveryDiagnostic delivery = currentAudioDelivery();
  const lumaro::MonotonicTime now = mainQueue_.clock().uptime();
  state_.update([&](OnboardingVoiceTestState& state) {
    state.voiceSessionEnded = true;
    state.voiceAttempt.phase = FirstUseVoiceAttemptPhase::awaitingTranscript;
    // The editor commits the input method's marked text, if any.
    state.transcriptCommitRequest += 1;
    state.voiceAttempt.firstResponderAtEnd = ready;
    state.voiceAttempt.focusReadyAtEnd = ready;
    state.voiceAttempt.audioDelivery = std::move(delivery);
    if (state.voiceAttemptStartedAtUptime) {
      state.voiceAttempt.sessionDurationMilliseconds =
          voice_test::millisecondsBetween(*state.voiceAttemptStartedAtUptime, now);
    }
    state.voiceTranscriptWaitStartedAtUptime = now;
  });
  scheduleTranscriptRecovery(attemptID, std::move(candidate));
  if (const std::optional<FirstUseVoiceAttemptResult> verdict = verdictAtRelease(state_.get())) {
    finishVoiceAttempt(*verdict);
  } else {
    scheduleVoiceTranscriptDeadline(attemptID);
  }
}

void OnboardingVoiceTest::setTranscript(std::string text) {
  changeTranscript(std::move(text), true);
}

void OnboardingVoiceTest::changeTranscript(std::string text, bool fromEditor) {
  if (text == state_->transcript) {
    return;
  }
  const bool appearedBefore = transcriptionAppeared();
  state_.update([&](OnboardingVoiceTestState& state) { state.transcript = std::move(text); });
  captureVoiceTranscriptCandidate(state_->transcript);
  // Only a key-down of the keyboard itself is typing by hand; text the voice tool inserts comes
  // by posted events or by the input method, and the controller's own restore is neither.
  if (fromEditor && voiceTestStepActive() && !voice_test::isBlank(state_->transcript) &&
      port_.deliveringHardwareKeyDown()) {
    state_.update(
        [](OnboardingVoiceTestState& state) { state.manualTranscriptInputObserved = true; });
    lumaro::writeLog("ONBOARDING TRANSCRIPT manual_keyboard_input=true");
    finishVoiceAttempt(FirstUseVoiceAttemptResult::manualInput);
  }
  const bool appeared = transcriptionAppeared();
  if (appeared != appearedBefore) {
    transcriptionAppearedChanged(appeared);
  }
}

void OnboardingVoiceTest::captureVoiceTranscriptCandidate(std::string_view text) {
  if (!voiceTestStepActive() || !isAttemptRunning(state_->voiceAttempt.phase) ||
      state_->manualTranscriptInputObserved || voice_test::isBlank(text)) {
    return;
  }
  state_.update([&](OnboardingVoiceTestState& state) {
    state.lastVoiceTranscriptCandidate = std::string(text);
  });
}

void OnboardingVoiceTest::resetVoiceTestForRetry() {
  const lumaro::Uuid token = lumaro::platform::randomUuid(random_);
  FirstUseVoiceAttemptDiagnostic idle;
  idle.attemptID = state_->voiceAttempt.attemptID;
  idle.editorMounted = state_->transcriptEditorMounted;
  clearVoiceTestRun(token, std::move(idle), std::nullopt);
  requestTranscriptFocus();
}

void OnboardingVoiceTest::requestTranscriptFocus() {
  if (!voiceTestStepActive()) {
    return;
  }
  state_.update([](OnboardingVoiceTestState& state) { state.transcriptFocusRequest += 1; });
}

}  // namespace kestrune
