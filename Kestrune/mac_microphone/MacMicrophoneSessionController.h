#pragma once

// The state machine of the Mac microphone voice mode: switched on from the settings window, the
// status menu or the hot key, it prepares, waits armed for the user's own voice key, records
// while the user's gesture asks for it, then stops capture, drains the voice output and returns
// to armed. It owns no device: every effect is an operation of its owner, and its one timer, the
// preparation deadline, runs on the main queue and ends with it. Operations are numbered so that
// a late completion of an earlier operation is ignored; every completion holds the controller
// weakly. Its lines go to the process log. The coordinator owns it. Main queue only: the owner's
// operations are called synchronously from it and complete on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Foundation/LifetimeToken.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace lumaro {
class Clock;
class MainQueue;
}  // namespace lumaro

namespace kestrune {

// What the session asks of its owner: every effect of the mode, and every state it enters. Each
// completion is answered once, on the main queue, at once or later.
class MacMicrophoneSessionOperations {
 public:
  using FailureCompletion = std::function<void(std::optional<MacMicrophoneFailure>)>;

  // True when another voice activity makes the Mac microphone unusable now; answers at once.
  virtual bool isBusy() = 0;
  // Readies everything the mode needs; completes once with nothing or the failure.
  virtual void prepare(FailureCompletion completion) = 0;
  // Starts capture and the voice road; completes once with nothing or the failure.
  virtual void startCapture(FailureCompletion completion) = 0;
  // Stops capture; completes once when it is released.
  virtual void stopCapture(std::function<void()> completion) = 0;
  // Stops the voice road and drains its output; completes once, true when the drain ended
  // normally.
  virtual void drain(std::function<void(bool)> completion) = 0;
  // Releases what the session held; synchronous.
  virtual void finish() = 0;
  // Told of every state entered, synchronously.
  virtual void stateChanged(const MacMicrophoneSessionState& state) = 0;

 protected:
  ~MacMicrophoneSessionOperations() = default;
};

class MacMicrophoneSessionController final {
 public:
  using FailureCompletion = MacMicrophoneSessionOperations::FailureCompletion;

  // How long a preparation may take before it is stopped as timed out.
  static constexpr double kPreparationTimeout = 30.0;

  // The operations, the queue (of the deadline) and the clock (uptime of operations and first
  // samples) outlive the controller.
  MacMicrophoneSessionController(MacMicrophoneSessionOperations& operations,
                                 lumaro::MainQueue& mainQueue, const lumaro::Clock& clock);
  MacMicrophoneSessionController(const MacMicrophoneSessionController&) = delete;
  MacMicrophoneSessionController& operator=(const MacMicrophoneSessionController&) = delete;
  // Cancels the deadline; completions that arrive later do nothing.
  ~MacMicrophoneSessionController();

  const MacMicrophoneSessionState& state() const { return state_; }
  bool isEnabled() const { return isEnabled_; }
  std::uint64_t operationID() const { return operationID_; }

  // Switches the mode on or off; refused while a stop is under way.
  void toggle(MacMicrophoneEntry entry);
  // One edge of the user's voice key, with the gesture of the user's voice tool and the uptime
  // at which the edge was seen.
  void handleVoiceKey(bool pressed, VoiceGestureMode gesture, lumaro::MonotonicTime observedAt);
  // A captured batch arriving at uptime `at`: logs the latency from the press to the first
  // non-zero sample of the operation.
  void observePCM(std::span<const std::int16_t> samples, lumaro::MonotonicTime at);
  // Stops the running operation; with a failure the mode is switched off too.
  void stop(std::optional<MacMicrophoneFailure> failure);
  // The application's exit: abandons any operation without draining.
  void shutdown();

 private:
  void beginPreparation(std::string_view entry, bool selectionOnly);
  void preparationTimedOut(std::uint64_t operation);
  void preparationCompleted(std::uint64_t operation, std::optional<MacMicrophoneFailure> failure);
  void captureCompleted(std::uint64_t operation, std::optional<MacMicrophoneFailure> failure);
  void stopCaptureCompleted(std::uint64_t operation);
  void drainCompleted(std::uint64_t operation, bool drained);
  void enter(MacMicrophoneSessionState state);
  void cancelDeadline();
  bool isCurrent(std::uint64_t operation, MacMicrophoneSessionState::Phase phase) const;
  // The completion of a step of the operation: runs `step` while the controller lives. The owner
  // may answer after the controller is gone; the answer then does nothing.
  template <class... Args>
  std::function<void(Args...)> completionOf(
      void (MacMicrophoneSessionController::*step)(std::uint64_t, Args...),
      std::uint64_t operation);

  MacMicrophoneSessionOperations& operations_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;
  MacMicrophoneSessionState state_;
  bool isEnabled_ = false;
  bool voiceKeyPressed_ = false;
  bool captureRequested_ = false;
  bool preparingSelection_ = false;
  std::optional<lumaro::MonotonicTime> requestedTriggerDownAt_;
  std::optional<lumaro::MonotonicTime> activeTriggerDownAt_;
  bool firstNonzeroPCMLogged_ = false;
  std::uint64_t operationID_ = 0;
  lumaro::MonotonicTime startedAt_{};
  lumaro::TimerSlot deadline_;
  std::optional<MacMicrophoneFailure> terminalFailure_;
  // Tells a completion that the controller is gone.
  lumaro::LifetimeToken lifetime_;
};

}  // namespace kestrune
