// The voice test's attempt: its record from the press to the release, the transcript editor's
// focus over it, text typed by hand told apart from text the voice tool inserts, and the reset
// for a retry.

#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/OnboardingVoiceTestTerms.h"
#include "Kestrune/settings/AppSettings.h"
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
std::optional<FirstUseVoiceAttemptResult> verdictAtRelease(const OnboardingControllerState& state) {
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

// What a new attempt and a reset for a retry both start from: `record`, no session, no text,
// no failure recorded, and a new deadline token, so that a deadline still pending for an
// earlier attempt does nothing.
void clearVoiceTestRun(OnboardingControllerState& state, const lumaro::Uuid& token,
                       FirstUseVoiceAttemptDiagnostic record) {
  state.voiceTranscriptDeadlineToken = token;
  state.voiceAttemptStartedAtUptime.reset();
  state.voiceTranscriptWaitStartedAtUptime.reset();
  state.activeFocusLossStartedAtUptime.reset();
  state.voiceSessionStarted = false;
  state.voiceSamplesReceived = false;
  state.voiceSessionEnded = false;
  state.manualTranscriptInputObserved = false;
  state.lastVoiceTranscriptCandidate.clear();
  state.transcript.clear();
  state.voiceAttempt = std::move(record);
  state.lastRecordedFailure.reset();
}

std::string startedLine(const OnboardingControllerState& state) {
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
          std::string(flagText(state.externalToolMicrophoneConfirmed));
  line += " audio_generation=" + std::to_string(attempt.audioDelivery.generation);
  line += " audio_selected=" + std::string(lumaro::toRaw(start.selectedDeviceKind));
  line += " audio_actual=" + std::string(lumaro::toRaw(start.actualDeviceKind));
  line += " audio_bound=" + std::string(flagText(start.boundToSelectedDevice));
  return line;
}

}  // namespace

bool OnboardingController::voiceTestStepActive() const {
  return dependencies_.settings.onboardingStep.get() == OnboardingStep::voiceTest;
}

bool OnboardingController::transcriptEditorReady() const {
  return OnboardingTranscriptFocusSnapshot{
      state_.transcriptEditorMounted, state_.transcriptWindowKey, state_.transcriptFirstResponder}
      .ready();
}

VoiceAudioDeliveryDiagnostic OnboardingController::currentAudioDelivery() const {
  VoiceAudioDeliveryDiagnostic delivery = dependencies_.coordinator.voiceAudioDeliveryDiagnostic();
  delivery.outputAtObservation =
      dependencies_.coordinator.audioOutputDiagnosticSnapshot(delivery.generation);
  return delivery;
}

std::int64_t OnboardingController::elapsedMilliseconds(lumaro::MonotonicTime since) const {
  return voice_test::millisecondsBetween(since, dependencies_.mainQueue.clock().uptime());
}

void OnboardingController::beginVoiceAttempt(std::string_view triggerPath) {
  const lumaro::Uuid token = lumaro::platform::randomUuid(dependencies_.random);
  const lumaro::MonotonicTime now = dependencies_.mainQueue.clock().uptime();
  const bool ready = transcriptEditorReady();
  const bool globalVoiceApplicable =
      dependencies_.settings.onboardingVoiceTool.get() == OnboardingVoiceTool::doubao;

  FirstUseVoiceAttemptDiagnostic attempt;
  attempt.attemptID = state_.voiceAttempt.attemptID + 1;
  attempt.phase = FirstUseVoiceAttemptPhase::recording;
  attempt.triggerPath = std::string(triggerPath);
  attempt.triggerReady = ready;
  attempt.editorMounted = state_.transcriptEditorMounted;
  attempt.windowKeyAtStart = state_.transcriptWindowKey;
  attempt.firstResponderAtStart = state_.transcriptFirstResponder;
  attempt.externalToolVoiceKeyUserConfirmed = state_.externalToolVoiceKeyConfirmed;
  attempt.externalToolExpectedVoiceKey = externalToolExpectedVoiceKeyDiagnosticValue();
  attempt.externalToolGlobalVoiceApplicable = globalVoiceApplicable;
  attempt.externalToolGlobalVoiceUserConfirmed =
      globalVoiceApplicable ? state_.externalToolGlobalVoiceConfirmed : true;
  attempt.externalToolMicrophoneUserConfirmed = state_.externalToolMicrophoneConfirmed;
  attempt.audioDelivery = currentAudioDelivery();

  update([&](OnboardingControllerState& state) {
    clearVoiceTestRun(state, token, std::move(attempt));
    state.voiceAttemptStartedAtUptime = now;
    state.voiceSessionStarted = true;
  });
  if (!ready) {
    requestTranscriptFocus();
  }
  lumaro::writeLog(startedLine(state_));
}

void OnboardingController::voiceSamplesReceivedChanged(bool received) {
  if (!received || !voiceTestStepActive() ||
      !selectedControlAcceptsVoice(dependencies_.coordinator.activeVoiceSource().get())) {
    return;
  }
  VoiceAudioDeliveryDiagnostic delivery = currentAudioDelivery();
  const lumaro::MonotonicTime now = dependencies_.mainQueue.clock().uptime();
  update([&](OnboardingControllerState& state) {
    state.voiceSamplesReceived = true;
    state.voiceAttempt.audioDelivery = std::move(delivery);
    if (!state.voiceAttempt.firstSampleLatencyMilliseconds && state.voiceAttemptStartedAtUptime) {
      state.voiceAttempt.firstSampleLatencyMilliseconds =
          voice_test::millisecondsBetween(*state.voiceAttemptStartedAtUptime, now);
    }
  });
}

void OnboardingController::updateTranscriptFocus(OnboardingTranscriptFocusSnapshot snapshot) {
  const bool changed = snapshot.editorMounted != state_.transcriptEditorMounted ||
                       snapshot.windowKey != state_.transcriptWindowKey ||
                       snapshot.firstResponder != state_.transcriptFirstResponder;
  const lumaro::MonotonicTime now = dependencies_.mainQueue.clock().uptime();
  update([&](OnboardingControllerState& state) {
    state.transcriptEditorMounted = snapshot.editorMounted;
    state.transcriptWindowKey = snapshot.windowKey;
    state.transcriptFirstResponder = snapshot.firstResponder;
    FirstUseVoiceAttemptDiagnostic& attempt = state.voiceAttempt;
    if (!isAttemptRunning(attempt.phase)) {
      return;
    }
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
  });
  if (!changed) {
    return;
  }
  using voice_test::flagText;
  const FirstUseVoiceAttemptDiagnostic& attempt = state_.voiceAttempt;
  lumaro::writeLog("ONBOARDING TRANSCRIPT_TARGET attempt=" + std::to_string(attempt.attemptID) +
                   " phase=" + std::string(lumaro::toRaw(attempt.phase)) +
                   " mounted=" + std::string(flagText(snapshot.editorMounted)) +
                   " window_key=" + std::string(flagText(snapshot.windowKey)) +
                   " first_responder=" + std::string(flagText(snapshot.firstResponder)) +
                   " ready=" + std::string(flagText(snapshot.ready())) +
                   " loss_count=" + std::to_string(attempt.focusLossCount));
}

void OnboardingController::refreshVoiceAttemptObservableState(bool atDeadline) {
  VoiceAudioDeliveryDiagnostic delivery = currentAudioDelivery();
  const bool ready = transcriptEditorReady();
  const lumaro::MonotonicTime now = dependencies_.mainQueue.clock().uptime();
  update([&](OnboardingControllerState& state) {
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

void OnboardingController::endVoiceAttempt() {
  if (state_.voiceAttempt.phase != FirstUseVoiceAttemptPhase::recording) {
    return;
  }
  const std::int64_t attemptID = state_.voiceAttempt.attemptID;
  std::string candidate = state_.lastVoiceTranscriptCandidate;
  const bool ready = transcriptEditorReady();
  VoiceAudioDeliveryDiagnostic delivery = currentAudioDelivery();
  const lumaro::MonotonicTime now = dependencies_.mainQueue.clock().uptime();
  update([&](OnboardingControllerState& state) {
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
  if (const std::optional<FirstUseVoiceAttemptResult> verdict = verdictAtRelease(state_)) {
    finishVoiceAttempt(*verdict);
  } else {
    scheduleVoiceTranscriptDeadline(attemptID);
  }
}

void OnboardingController::setTranscript(std::string text) {
  changeTranscript(std::move(text), true);
}

void OnboardingController::changeTranscript(std::string text, bool fromEditor) {
  if (text == state_.transcript) {
    return;
  }
  const bool appearedBefore = transcriptionAppeared();
  update([&](OnboardingControllerState& state) { state.transcript = std::move(text); });
  captureVoiceTranscriptCandidate(state_.transcript);
  // Only a key-down of the keyboard itself is typing by hand; text the voice tool inserts comes
  // by posted events or by the input method, and the controller's own restore is neither.
  if (fromEditor && voiceTestStepActive() && !voice_test::isBlank(state_.transcript) &&
      dependencies_.deliveringHardwareKeyDown()) {
    update([](OnboardingControllerState& state) { state.manualTranscriptInputObserved = true; });
    lumaro::writeLog("ONBOARDING TRANSCRIPT manual_keyboard_input=true");
    finishVoiceAttempt(FirstUseVoiceAttemptResult::manualInput);
  }
  const bool appeared = transcriptionAppeared();
  if (appeared != appearedBefore) {
    transcriptionAppearedChanged(appeared);
  }
}

void OnboardingController::captureVoiceTranscriptCandidate(std::string_view text) {
  if (!voiceTestStepActive() || !isAttemptRunning(state_.voiceAttempt.phase) ||
      state_.manualTranscriptInputObserved || voice_test::isBlank(text)) {
    return;
  }
  update([&](OnboardingControllerState& state) {
    state.lastVoiceTranscriptCandidate = std::string(text);
  });
}

void OnboardingController::resetVoiceTestForRetry() {
  const lumaro::Uuid token = lumaro::platform::randomUuid(dependencies_.random);
  FirstUseVoiceAttemptDiagnostic idle;
  idle.attemptID = state_.voiceAttempt.attemptID;
  idle.editorMounted = state_.transcriptEditorMounted;
  update(
      [&](OnboardingControllerState& state) { clearVoiceTestRun(state, token, std::move(idle)); });
  requestTranscriptFocus();
}

void OnboardingController::requestTranscriptFocus() {
  if (!voiceTestStepActive()) {
    return;
  }
  update([](OnboardingControllerState& state) { state.transcriptFocusRequest += 1; });
}

std::string OnboardingController::externalToolExpectedVoiceKeyDiagnosticValue() const {
  const std::optional<OnboardingVoicePairingPlan> plan = proposedPairingPlan();
  if (!plan) {
    return "unresolved";
  }
  return std::string(lumaro::toRaw(plan->binding.shortcut)) + "_" +
         std::string(lumaro::toRaw(plan->binding.gestureMode));
}

}  // namespace kestrune
