#pragma once

// The state machine of the Mac microphone voice mode: switched on from the settings window, the
// status menu or the hot key, it prepares, waits armed for the user's own voice key, records
// while the user's gesture asks for it, then stops capture, drains the voice output and returns
// to armed. It owns no device: every effect is a callback given at construction, and its one
// timer, the preparation deadline, runs on the main queue. Operations are numbered so that a late
// completion of an earlier operation is ignored; every completion and the deadline hold the
// controller weakly. The coordinator owns it. Main queue only: the callbacks are called
// synchronously from it and complete on it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "Foundation/LifetimeToken.h"
#include "Foundation/Log.h"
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

class MacMicrophoneSessionController final {
 public:
  using FailureCompletion = std::function<void(std::optional<MacMicrophoneFailure>)>;

  struct Callbacks {
    // True when another voice activity makes the Mac microphone unusable now; answers at once.
    std::function<bool()> isBusy;
    // Readies everything the mode needs; completes once with nothing or the failure.
    std::function<void(FailureCompletion)> prepare;
    // Starts capture and the voice road; completes once with nothing or the failure.
    std::function<void(FailureCompletion)> startCapture;
    // Stops capture; completes once when it is released.
    std::function<void(std::function<void()>)> stopCapture;
    // Stops the voice road and drains its output; completes once, true when the drain ended
    // normally.
    std::function<void(std::function<void(bool)>)> drain;
    // Releases what the session held; synchronous.
    std::function<void()> finish;
    // Takes one log line.
    lumaro::LineLogger log;
  };

  // How long a preparation may take before it is stopped as timed out.
  static constexpr double kPreparationTimeout = 30.0;

  // The queue (of the deadline) and the clock (uptime of operations and first samples) outlive
  // the controller.
  MacMicrophoneSessionController(Callbacks callbacks, lumaro::MainQueue& mainQueue,
                                 const lumaro::Clock& clock);
  MacMicrophoneSessionController(const MacMicrophoneSessionController&) = delete;
  MacMicrophoneSessionController& operator=(const MacMicrophoneSessionController&) = delete;
  // Cancels the deadline; completions that arrive later do nothing.
  ~MacMicrophoneSessionController();

  // Told of every state entered, synchronously; set by the owner after construction.
  std::function<void(const MacMicrophoneSessionState&)> onStateChange;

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

  Callbacks callbacks_;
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
  lumaro::LifetimeToken lifetime_;
};

}  // namespace kestrune
