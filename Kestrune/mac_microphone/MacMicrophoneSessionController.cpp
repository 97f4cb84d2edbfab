#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {
namespace {

using SessionPhase = MacMicrophoneSessionState::Phase;

constexpr std::string_view kVoiceKeyEntry = "voice_key";
constexpr std::string_view kVoiceKeyAfterDrainEntry = "voice_key_after_drain";
constexpr lumaro::Duration kPreparationTimeoutDelay =
    lumaro::fromSeconds(MacMicrophoneSessionController::kPreparationTimeout);

std::string macMicrophoneBoolText(bool value) {
  return value ? "true" : "false";
}

// Whole milliseconds of a span, truncated; never negative.
long long macMicrophoneWholeMilliseconds(lumaro::Duration span) {
  return std::max<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(span).count(),
                             0);
}

}  // namespace

MacMicrophoneSessionController::MacMicrophoneSessionController(
    MacMicrophoneSessionOperations& operations, lumaro::MainQueue& mainQueue,
    const lumaro::Clock& clock)
    : operations_(operations), mainQueue_(mainQueue), clock_(clock) {}

MacMicrophoneSessionController::~MacMicrophoneSessionController() {
  cancelDeadline();
}

template <class... Args>
std::function<void(Args...)> MacMicrophoneSessionController::completionOf(
    void (MacMicrophoneSessionController::*step)(std::uint64_t, Args...), std::uint64_t operation) {
  return [this, alive = lifetime_.watch(), step, operation](Args... args) {
    if (alive) {
      (this->*step)(operation, std::move(args)...);
    }
  };
}

bool MacMicrophoneSessionController::isCurrent(std::uint64_t operation, SessionPhase phase) const {
  return operation == operationID_ && state_.phase() == phase;
}

void MacMicrophoneSessionController::enter(MacMicrophoneSessionState state) {
  state_ = state;
  operations_.stateChanged(state_);
}

void MacMicrophoneSessionController::cancelDeadline() {
  deadline_.cancel();
}

void MacMicrophoneSessionController::toggle(MacMicrophoneEntry entry) {
  const std::string_view token = lumaro::toRaw(entry);
  if (state_.phase() == SessionPhase::stopping) {
    lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operationID_) +
                     " phase=rejected reason=stopping entry=" + std::string(token));
    return;
  }
  if (!isEnabled_) {
    isEnabled_ = true;
    voiceKeyPressed_ = false;
    captureRequested_ = false;
    beginPreparation(token, true);
    return;
  }
  isEnabled_ = false;
  voiceKeyPressed_ = false;
  captureRequested_ = false;
  if (state_.phase() == SessionPhase::armed) {
    enter(MacMicrophoneSessionState::idle());
    lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operationID_) +
                     " phase=disabled result=idle entry=" + std::string(token));
    operations_.finish();
    return;
  }
  stop(std::nullopt);
}

void MacMicrophoneSessionController::beginPreparation(std::string_view entry, bool selectionOnly) {
  if (operations_.isBusy()) {
    captureRequested_ = false;
    isEnabled_ = false;
    enter(MacMicrophoneSessionState::failed(MacMicrophoneFailure::busy));
    lumaro::writeLog("MAC MICROPHONE phase=rejected reason=busy entry=" + std::string(entry));
    return;
  }
  const std::uint64_t operation = ++operationID_;
  startedAt_ = clock_.uptime();
  terminalFailure_.reset();
  preparingSelection_ = selectionOnly;
  firstNonzeroPCMLogged_ = false;
  activeTriggerDownAt_ = selectionOnly ? std::nullopt : requestedTriggerDownAt_;
  enter(MacMicrophoneSessionState::preparing());
  lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operation) +
                   " phase=requested entry=" + std::string(entry) +
                   " selection_only=" + macMicrophoneBoolText(selectionOnly));

  // The deadline's slot is the controller's: cancelled with it.
  deadline_.replace(mainQueue_.postAfter(kPreparationTimeoutDelay,
                                         [this, operation] { preparationTimedOut(operation); }));
  operations_.prepare(
      completionOf(&MacMicrophoneSessionController::preparationCompleted, operation));
}

void MacMicrophoneSessionController::preparationTimedOut(std::uint64_t operation) {
  if (isCurrent(operation, SessionPhase::preparing)) {
    stop(MacMicrophoneFailure::timedOut);
  }
}

void MacMicrophoneSessionController::preparationCompleted(
    std::uint64_t operation, std::optional<MacMicrophoneFailure> failure) {
  if (!isCurrent(operation, SessionPhase::preparing)) {
    return;
  }
  if (failure) {
    stop(failure);
    return;
  }
  const bool selectionOnly = preparingSelection_;
  preparingSelection_ = false;
  if (selectionOnly && !captureRequested_) {
    cancelDeadline();
    enter(MacMicrophoneSessionState::armed());
    lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operation) +
                     " phase=armed result=waiting_for_voice_key capture_running=false");
    return;
  }
  if (selectionOnly) {
    activeTriggerDownAt_ = requestedTriggerDownAt_;
  }
  operations_.startCapture(
      completionOf(&MacMicrophoneSessionController::captureCompleted, operation));
}

void MacMicrophoneSessionController::captureCompleted(std::uint64_t operation,
                                                      std::optional<MacMicrophoneFailure> failure) {
  if (!isCurrent(operation, SessionPhase::preparing)) {
    return;
  }
  if (failure) {
    stop(failure);
    return;
  }
  cancelDeadline();
  enter(MacMicrophoneSessionState::recording());
  lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operation) +
                   " phase=started result=capturing mode=physical_voice_key "
                   "voice_key_injection=none key_event_passthrough=true target_activation=none "
                   "target_response=unknown");
}

void MacMicrophoneSessionController::handleVoiceKey(bool pressed, VoiceGestureMode gesture,
                                                    lumaro::MonotonicTime observedAt) {
  if (!isEnabled_ || pressed == voiceKeyPressed_) {
    return;
  }
  voiceKeyPressed_ = pressed;
  lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operationID_) +
                   " phase=voice_key edge=" + (pressed ? "down" : "up") +
                   " gesture=" + std::string(lumaro::toRaw(gesture)) + " target_response=unknown");
  if (gesture == VoiceGestureMode::hold) {
    captureRequested_ = pressed;
  } else if (!pressed) {
    return;
  } else {
    captureRequested_ = !captureRequested_;
  }
  if (captureRequested_ && pressed) {
    requestedTriggerDownAt_ = observedAt;
  }
  if (preparingSelection_) {
    return;
  }
  const SessionPhase phase = state_.phase();
  if (captureRequested_ && phase == SessionPhase::armed) {
    beginPreparation(kVoiceKeyEntry, false);
  } else if (!captureRequested_ &&
             (phase == SessionPhase::preparing || phase == SessionPhase::recording)) {
    stop(std::nullopt);
  }
}

void MacMicrophoneSessionController::stop(std::optional<MacMicrophoneFailure> failure) {
  if (failure) {
    isEnabled_ = false;
    captureRequested_ = false;
  }
  const SessionPhase phase = state_.phase();
  if (phase == SessionPhase::preparing || phase == SessionPhase::recording) {
    captureRequested_ = false;
    preparingSelection_ = false;
    terminalFailure_ = failure;
    cancelDeadline();
    enter(MacMicrophoneSessionState::stopping());
    lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operationID_) +
                     " phase=stopping reason=" +
                     (failure ? std::string(lumaro::toRaw(*failure)) : std::string("user_stop")));
    operations_.stopCapture(
        completionOf(&MacMicrophoneSessionController::stopCaptureCompleted, operationID_));
    return;
  }
  if (phase == SessionPhase::stopping) {
    if (!terminalFailure_) {
      terminalFailure_ = failure;
    }
    return;
  }
  if (phase == SessionPhase::armed && failure) {
    enter(MacMicrophoneSessionState::failed(*failure));
    operations_.finish();
    lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operationID_) +
                     " phase=completed result=failed reason=" +
                     std::string(lumaro::toRaw(*failure)) + " capture_running=false");
  }
}

void MacMicrophoneSessionController::stopCaptureCompleted(std::uint64_t operation) {
  if (!isCurrent(operation, SessionPhase::stopping)) {
    return;
  }
  operations_.drain(completionOf(&MacMicrophoneSessionController::drainCompleted, operation));
}

void MacMicrophoneSessionController::drainCompleted(std::uint64_t operation, bool drained) {
  if (!isCurrent(operation, SessionPhase::stopping)) {
    return;
  }
  operations_.finish();
  MacMicrophoneSessionState next;
  std::string result;
  std::string completion;
  std::string reason;
  if (!terminalFailure_ && drained) {
    next = isEnabled_ ? MacMicrophoneSessionState::armed() : MacMicrophoneSessionState::idle();
    result = "stopped";
    completion = "normal";
    reason = "user_stop";
  } else {
    isEnabled_ = false;
    captureRequested_ = false;
    const MacMicrophoneFailure failure =
        terminalFailure_.value_or(MacMicrophoneFailure::interrupted);
    next = MacMicrophoneSessionState::failed(failure);
    result = "failed";
    completion = "forced";
    reason = lumaro::toRaw(failure);
  }
  enter(next);
  lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operation) +
                   " phase=completed result=" + result + " completion=" + completion +
                   " reason=" + reason + " elapsed_ms=" +
                   std::to_string(macMicrophoneWholeMilliseconds(clock_.uptime() - startedAt_)) +
                   " target_response=unknown");
  if (isEnabled_ && captureRequested_) {
    beginPreparation(kVoiceKeyAfterDrainEntry, false);
  }
}

void MacMicrophoneSessionController::observePCM(std::span<const std::int16_t> samples,
                                                lumaro::MonotonicTime at) {
  const SessionPhase phase = state_.phase();
  if (firstNonzeroPCMLogged_ || !activeTriggerDownAt_ ||
      (phase != SessionPhase::preparing && phase != SessionPhase::recording &&
       phase != SessionPhase::stopping)) {
    return;
  }
  if (std::none_of(samples.begin(), samples.end(), [](std::int16_t s) { return s != 0; })) {
    return;
  }
  firstNonzeroPCMLogged_ = true;
  lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(operationID_) +
                   " phase=first_effective_pcm trigger_down_to_first_pcm_ms=" +
                   std::to_string(macMicrophoneWholeMilliseconds(at - *activeTriggerDownAt_)) +
                   " target_response=unknown");
}

void MacMicrophoneSessionController::shutdown() {
  const SessionPhase phase = state_.phase();
  if (phase != SessionPhase::armed && phase != SessionPhase::preparing &&
      phase != SessionPhase::recording && phase != SessionPhase::stopping) {
    return;
  }
  isEnabled_ = false;
  voiceKeyPressed_ = false;
  captureRequested_ = false;
  const std::uint64_t previous = operationID_++;
  cancelDeadline();
  enter(MacMicrophoneSessionState::failed(MacMicrophoneFailure::interrupted));
  operations_.stopCapture([] {});
  lumaro::writeLog("MAC MICROPHONE operation_id=" + std::to_string(previous) +
                   " phase=completed result=failed completion=forced reason=app_stop "
                   "target_response=unknown");
}

}  // namespace kestrune
