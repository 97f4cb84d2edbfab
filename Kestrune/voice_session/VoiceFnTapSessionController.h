#pragma once

// The voice-key tap session, for voice tools that listen from one tap of their key to the next:
// around each remote voice stream it waits for a safe destination, taps the Fn key to make the
// tool listen, lets the remote's voice through to the tool's microphone, and when the remote
// stops lets the output drain (at most 2.0 s) and taps the tool off. Voice that arrives before
// the tool listens is held as pre-roll; a stream that begins while the previous one closes is
// held and started right after. The coordinator owns the application's one controller and
// enables it while the Fn-tap mode applies. Everything it does goes through injected
// operations, its timers through the main queue. Main queue only: calls, timers and completions
// all run there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/voice_session/VoiceFnTapSession.h"
#include "Kestrune/voice_session/VoiceInputDestinationWait.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

// What the tap session does through its owner, which implements it and outlives the controller.
// A completion handed out is called at most once, on the main queue, and never after the
// controller is gone.
class VoiceFnTapOperations {
 public:
  using WaitCompletion = std::function<void(VoiceInputDestinationWaitResult)>;

  virtual ~VoiceFnTapOperations() = default;

  // Whether the focused field may receive text now; a `waiting` answer is completed later.
  virtual VoiceInputDestinationWait destinationReadiness(WaitCompletion completion) = 0;
  // Gives up the wait of a `waiting` answer: it ends at once (superseded) unless it has been
  // answered already.
  virtual void giveUpDestinationWait(std::uint64_t requestID) = 0;
  // Posts the Fn key down (true) or up; true when the event was posted.
  virtual bool setFunctionKeyPressed(bool pressed) = 0;
  // Hands samples to the virtual audio output.
  virtual void enqueueTapSessionAudio(std::vector<std::int16_t> samples) = 0;
  // Plays out what the output holds, then calls the completion once.
  virtual void drainTapSessionAudio(std::uint64_t operationID,
                                    std::function<void()> completion) = 0;
  // A tap failed: the session has ended and the controller is disabled.
  virtual void tapSessionFailed(VoiceFnTapFailure failure) = 0;

 protected:
  VoiceFnTapOperations() = default;
  VoiceFnTapOperations(const VoiceFnTapOperations&) = default;
  VoiceFnTapOperations& operator=(const VoiceFnTapOperations&) = default;
};

class VoiceFnTapSessionController final {
 public:
  // The upper bound of the audio drain before the stop tap.
  static constexpr double kDrainTimeout = 2.0;

  using Timing = VoiceFnTapTiming;

  using WaitCompletion = VoiceFnTapOperations::WaitCompletion;
  using Operations = VoiceFnTapOperations;

  using Phase = VoiceFnTapPhase;
  using PendingVoice = VoiceFnTapPendingVoice;

  // Lines go to lumaro::writeLog. The timers run on `mainQueue`; the clock gives the drain's
  // elapsed time. The operations, the queue and the clock outlive the controller.
  VoiceFnTapSessionController(Operations& operations, lumaro::MainQueue& mainQueue,
                              const lumaro::Clock& clock, Timing timing = {});
  VoiceFnTapSessionController(const VoiceFnTapSessionController&) = delete;
  VoiceFnTapSessionController& operator=(const VoiceFnTapSessionController&) = delete;
  // Cancels every timer and releases a key that is still down; runs no completion.
  ~VoiceFnTapSessionController();

  // The remote started streaming. False when disabled or suspended: the caller then delivers
  // the voice itself.
  bool startVoice();
  // True when the controller took the samples and the caller must not deliver them.
  bool receive(std::vector<std::int16_t> samples);
  // The remote stopped streaming. The completion, if any, runs once the controller is idle.
  // False when already idle (the completion has then run).
  bool stopVoice(std::function<void()> completion = {});
  // Ends the session early (mode switched off, voice key changed, fallback, disconnect).
  void terminateCurrentSession(bool remoteHasEnded, bool suppressUntilRemoteStop,
                               std::function<void()> completion = {});
  // Application stop: taps the tool off where needed, then disables and suspends.
  void shutdown();

  const Phase& phase() const { return phase_; }
  bool isEnabled() const { return isEnabled_; }
  void setEnabled(bool enabled) { isEnabled_ = enabled; }
  bool isSuspended() const { return isSuspended_; }
  void setSuspended(bool suspended) { isSuspended_ = suspended; }
  std::uint64_t generation() const { return generation_; }
  bool remoteEnded() const { return remoteEnded_; }
  bool functionKeyIsPressed() const { return functionKeyIsPressed_; }
  bool suppressAudioUntilRemoteStop() const { return suppressAudioUntilRemoteStop_; }
  const std::optional<PendingVoice>& pendingVoice() const { return pendingVoice_; }

 private:
  using Completion = std::function<void(bool succeeded)>;

  void beginSession(std::optional<PendingVoice> preloaded);
  void destinationAnswered(std::uint64_t generation, const VoiceInputDestinationWaitResult& result);
  void abandonStart(std::uint64_t generation);
  void scheduleStartTap(std::uint64_t generation);
  void beginStartTap(std::uint64_t generation);
  void startTapCompleted(std::uint64_t generation, bool succeeded);
  void performFunctionKeyTap(std::uint64_t generation, Completion completion);
  void beginDrain(std::uint64_t generation);
  void resolveDrain(std::uint64_t generation, std::string_view trigger);
  void beginStopTap(std::uint64_t generation);
  void stopTapCompleted(std::uint64_t generation, bool succeeded);
  void finishSession();
  void fail(VoiceFnTapFailure failure);
  void resetSessionState();
  void runIdleCompletions();
  // Gives up the destination wait and cancels every timer of the session.
  void cancelScheduledTasks();
  // Posts the key up when a key down is outstanding; true when it was and the post succeeded.
  bool releaseHeldKey();
  // Key down and key up at once, for the extra tap of an early end; reports stopTapFailed.
  void tapAtOnce();
  void appendCapped(std::vector<std::int16_t>& buffer, const std::vector<std::int16_t>& samples);
  void logDrainTerminalIfNeeded(std::string_view result, std::string_view reason);
  std::int64_t elapsedMilliseconds() const;
  bool isCurrent(std::uint64_t generation) const { return generation_ == generation; }
  // The phase is `Case` of this generation, and the generation is still the current one.
  template <class Case>
  bool isIn(std::uint64_t generation) const {
    const auto* current = std::get_if<Case>(&phase_.value);
    return current != nullptr && current->generation == generation && isCurrent(generation);
  }

  Operations& operations_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;
  Timing timing_;

  Phase phase_;
  bool isEnabled_ = false;
  bool isSuspended_ = false;
  std::uint64_t generation_ = 0;
  std::vector<std::int16_t> preRoll_;
  bool remoteEnded_ = false;
  std::optional<PendingVoice> pendingVoice_;
  // The session's destination wait, and its timers: the start delay, the key-up of the tap in
  // progress and the drain's upper bound.
  std::optional<std::uint64_t> destinationWaitRequest_;
  lumaro::TimerSlot startDelayTimer_;
  lumaro::TimerSlot keyUpTimer_;
  lumaro::TimerSlot drainTimeoutTimer_;
  bool functionKeyIsPressed_ = false;
  std::vector<std::function<void()>> idleCompletions_;
  bool suppressAudioUntilRemoteStop_ = false;
  std::optional<std::uint64_t> drainOperationID_;
  std::optional<lumaro::MonotonicTime> drainStartedAtUptime_;
};

}  // namespace kestrune
