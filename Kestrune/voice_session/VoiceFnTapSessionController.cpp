#include "Kestrune/voice_session/VoiceFnTapSessionController.h"

#include <algorithm>
#include <chrono>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/voice_session/VoiceFnTapScheduledTask.h"

namespace kestrune {
namespace {

constexpr std::int64_t kDrainTimeoutMilliseconds = 2000;
static_assert(VoiceFnTapSessionController::kDrainTimeout * 1000 == kDrainTimeoutMilliseconds);
constexpr lumaro::Duration kDrainTimeoutDelay =
    lumaro::fromSeconds(VoiceFnTapSessionController::kDrainTimeout);

std::string drainLinePrefix(std::uint64_t operationID) {
  return "VOICE FN TAP drain operation_id=" + std::to_string(operationID) + " ";
}

}  // namespace

VoiceFnTapSessionController::VoiceFnTapSessionController(Operations& operations,
                                                         lumaro::MainQueue& mainQueue,
                                                         const lumaro::Clock& clock, Timing timing)
    : operations_(operations), mainQueue_(mainQueue), clock_(clock), timing_(timing) {}

VoiceFnTapSessionController::~VoiceFnTapSessionController() {
  // First make every session stale, so that a destination wait answering as it is given up
  // finds nothing to do; the timers end with their slots.
  ++generation_;
  cancelScheduledTasks();
  releaseHeldKey();
}

bool VoiceFnTapSessionController::startVoice() {
  if (!isEnabled_ || isSuspended_) {
    return false;
  }
  if (phase_.is<Phase::Idle>()) {
    beginSession(std::nullopt);
  } else if ((phase_.is<Phase::Draining>() || phase_.is<Phase::Stopping>()) && !pendingVoice_) {
    pendingVoice_ = PendingVoice{};
  }
  return true;
}

bool VoiceFnTapSessionController::receive(std::vector<std::int16_t> samples) {
  if (samples.empty()) {
    return phase_.is<Phase::Idle>() && !pendingVoice_ ? suppressAudioUntilRemoteStop_ : true;
  }
  if (pendingVoice_) {
    appendCapped(pendingVoice_->samples, samples);
    return true;
  }
  if (phase_.is<Phase::Starting>()) {
    appendCapped(preRoll_, samples);
    return true;
  }
  if (phase_.is<Phase::Active>()) {
    operations_.enqueueTapSessionAudio(std::move(samples));
    return true;
  }
  if (phase_.is<Phase::Idle>()) {
    return suppressAudioUntilRemoteStop_;
  }
  return true;  // draining or stopping: the tool is being tapped off, the voice is dropped
}

bool VoiceFnTapSessionController::stopVoice(std::function<void()> completion) {
  if (completion) {
    idleCompletions_.push_back(std::move(completion));
  }
  suppressAudioUntilRemoteStop_ = false;
  if (pendingVoice_) {
    pendingVoice_->ended = true;
    return true;
  }
  if (const auto* active = std::get_if<Phase::Active>(&phase_.value)) {
    remoteEnded_ = true;
    beginDrain(active->generation);
    return true;
  }
  if (phase_.is<Phase::Idle>()) {
    runIdleCompletions();
    return false;
  }
  remoteEnded_ = true;
  return true;
}

void VoiceFnTapSessionController::terminateCurrentSession(bool remoteHasEnded,
                                                          bool suppressUntilRemoteStop,
                                                          std::function<void()> completion) {
  if (completion) {
    idleCompletions_.push_back(std::move(completion));
  }
  pendingVoice_.reset();
  suppressAudioUntilRemoteStop_ = suppressUntilRemoteStop;
  if (const auto* active = std::get_if<Phase::Active>(&phase_.value)) {
    remoteEnded_ = remoteHasEnded;
    beginDrain(active->generation);
  } else if (phase_.is<Phase::Starting>()) {
    ++generation_;
    cancelScheduledTasks();
    // A half-done start tap: releasing the key completes it, so the tool listens and one more
    // tap turns it off again.
    if (releaseHeldKey()) {
      tapAtOnce();
    }
    resetSessionState();
    runIdleCompletions();
  } else if (phase_.is<Phase::Idle>()) {
    runIdleCompletions();
  } else {
    remoteEnded_ = remoteHasEnded;  // draining or stopping ends on its own
  }
}

void VoiceFnTapSessionController::shutdown() {
  isEnabled_ = false;
  isSuspended_ = true;
  pendingVoice_.reset();
  ++generation_;
  cancelScheduledTasks();
  const bool releasedStartTap = releaseHeldKey() && phase_.is<Phase::Starting>();
  // The tool listens while active or draining, and after a start tap that the release just
  // completed; in stopping the release completes the stop tap itself.
  if (phase_.is<Phase::Active>() || phase_.is<Phase::Draining>() || releasedStartTap) {
    tapAtOnce();
  }
  logDrainTerminalIfNeeded("cancelled", "shutdown");
  resetSessionState();
  runIdleCompletions();
}

void VoiceFnTapSessionController::beginSession(std::optional<PendingVoice> preloaded) {
  const std::uint64_t g = ++generation_;
  phase_ = Phase{Phase::Starting{g}};
  preRoll_ = preloaded ? std::move(preloaded->samples) : std::vector<std::int16_t>{};
  remoteEnded_ = preloaded && preloaded->ended;

  VoiceInputDestinationWait answer = operations_.destinationReadiness(
      [this, g](VoiceInputDestinationWaitResult result) { destinationAnswered(g, result); });
  const bool stillStarting = isIn<Phase::Starting>(g);
  if (auto* waiting = std::get_if<VoiceInputDestinationWait::Waiting>(&answer.value)) {
    if (stillStarting) {
      destinationWaitRequest_ = waiting->requestID;
    } else {
      // The session left its start during the call; the wait may have been answered already.
      operations_.giveUpDestinationWait(waiting->requestID);
    }
  } else if (std::holds_alternative<VoiceInputDestinationWait::Immediate>(answer.value)) {
    if (stillStarting) {
      scheduleStartTap(g);
    }
  } else if (stillStarting) {
    abandonStart(g);
  }
}

void VoiceFnTapSessionController::destinationAnswered(
    std::uint64_t generation, const VoiceInputDestinationWaitResult& result) {
  if (!isIn<Phase::Starting>(generation)) {
    return;
  }
  if (std::holds_alternative<VoiceInputDestinationWaitResult::Ready>(result.value)) {
    beginStartTap(generation);
  } else {
    abandonStart(generation);
  }
}

void VoiceFnTapSessionController::abandonStart(std::uint64_t generation) {
  const bool suppress = !remoteEnded_;
  generation_ = generation + 1;
  resetSessionState();
  suppressAudioUntilRemoteStop_ = suppress;
  runIdleCompletions();
}

void VoiceFnTapSessionController::scheduleStartTap(std::uint64_t generation) {
  startDelayTimer_.replace(mainQueue_.postAfter(voiceFnTapDelay(timing_.startDelay),
                                                [this, generation] { beginStartTap(generation); }));
}

void VoiceFnTapSessionController::beginStartTap(std::uint64_t generation) {
  if (!isIn<Phase::Starting>(generation)) {
    return;
  }
  performFunctionKeyTap(
      generation, [this, generation](bool succeeded) { startTapCompleted(generation, succeeded); });
}

void VoiceFnTapSessionController::startTapCompleted(std::uint64_t generation, bool succeeded) {
  if (!isIn<Phase::Starting>(generation)) {
    return;
  }
  if (!succeeded) {
    fail(VoiceFnTapFailure::startTapFailed);
    return;
  }
  phase_ = Phase{Phase::Active{generation}};
  if (!preRoll_.empty()) {
    operations_.enqueueTapSessionAudio(std::exchange(preRoll_, {}));
  }
  if (remoteEnded_) {
    beginDrain(generation);
  }
}

void VoiceFnTapSessionController::performFunctionKeyTap(std::uint64_t generation,
                                                        Completion completion) {
  if (!isCurrent(generation)) {
    return;
  }
  if (!operations_.setFunctionKeyPressed(true)) {
    completion(false);
    return;
  }
  functionKeyIsPressed_ = true;
  auto keyUp = [this, generation, completion = std::move(completion)] {
    if (!isCurrent(generation)) {
      return;
    }
    const bool released = operations_.setFunctionKeyPressed(false);
    functionKeyIsPressed_ = !released;
    completion(released);
  };
  keyUpTimer_.replace(mainQueue_.postAfter(voiceFnTapDelay(timing_.tapDuration), std::move(keyUp)));
}

void VoiceFnTapSessionController::beginDrain(std::uint64_t generation) {
  if (!isIn<Phase::Active>(generation)) {
    return;
  }
  phase_ = Phase{Phase::Draining{generation}};
  drainOperationID_ = generation;
  drainStartedAtUptime_ = clock_.uptime();
  lumaro::writeLog(drainLinePrefix(generation) + "phase=requested result=pending timeout_ms=" +
                   std::to_string(kDrainTimeoutMilliseconds));
  drainTimeoutTimer_.replace(mainQueue_.postAfter(
      kDrainTimeoutDelay, [this, generation] { resolveDrain(generation, "timed_out"); }));
  operations_.drainTapSessionAudio(generation,
                                   [this, generation] { resolveDrain(generation, "answered"); });
}

void VoiceFnTapSessionController::resolveDrain(std::uint64_t generation, std::string_view trigger) {
  if (!isIn<Phase::Draining>(generation)) {
    lumaro::writeLog(drainLinePrefix(generation) +
                     "phase=ignored result=stale trigger=" + std::string(trigger));
    return;
  }
  lumaro::writeLog(drainLinePrefix(generation) + "phase=resolved result=" + std::string(trigger) +
                   " elapsed_ms=" + std::to_string(elapsedMilliseconds()));
  beginStopTap(generation);
}

void VoiceFnTapSessionController::beginStopTap(std::uint64_t generation) {
  if (!isIn<Phase::Draining>(generation)) {
    return;
  }
  phase_ = Phase{Phase::Stopping{generation}};
  performFunctionKeyTap(
      generation, [this, generation](bool succeeded) { stopTapCompleted(generation, succeeded); });
}

void VoiceFnTapSessionController::stopTapCompleted(std::uint64_t generation, bool succeeded) {
  if (!isIn<Phase::Stopping>(generation)) {
    return;
  }
  if (!succeeded) {
    fail(VoiceFnTapFailure::stopTapFailed);
    return;
  }
  logDrainTerminalIfNeeded("session_closed", "stop_tap_completed");
  finishSession();
}

void VoiceFnTapSessionController::finishSession() {
  resetSessionState();
  runIdleCompletions();
  // An idle completion may itself have begun a session; the pending voice then has no place.
  if (isEnabled_ && !isSuspended_ && pendingVoice_ && phase_.is<Phase::Idle>()) {
    beginSession(std::exchange(pendingVoice_, std::nullopt));
  } else {
    pendingVoice_.reset();
  }
}

void VoiceFnTapSessionController::fail(VoiceFnTapFailure failure) {
  isEnabled_ = false;
  pendingVoice_.reset();
  ++generation_;
  cancelScheduledTasks();
  releaseHeldKey();
  logDrainTerminalIfNeeded("failed", lumaro::toRaw(failure));
  resetSessionState();
  operations_.tapSessionFailed(failure);
  runIdleCompletions();
}

void VoiceFnTapSessionController::resetSessionState() {
  phase_ = Phase{Phase::Idle{}};
  preRoll_.clear();
  remoteEnded_ = false;
  drainOperationID_.reset();
  drainStartedAtUptime_.reset();
  cancelScheduledTasks();
  releaseHeldKey();
}

void VoiceFnTapSessionController::runIdleCompletions() {
  if (!phase_.is<Phase::Idle>() || suppressAudioUntilRemoteStop_) {
    return;
  }
  for (auto& completion : std::exchange(idleCompletions_, {})) {
    completion();
  }
}

void VoiceFnTapSessionController::cancelScheduledTasks() {
  // Taken first: giving up a destination wait may answer it at once.
  if (const auto request = std::exchange(destinationWaitRequest_, std::nullopt)) {
    operations_.giveUpDestinationWait(*request);
  }
  startDelayTimer_.cancel();
  keyUpTimer_.cancel();
  drainTimeoutTimer_.cancel();
}

bool VoiceFnTapSessionController::releaseHeldKey() {
  if (!functionKeyIsPressed_) {
    return false;
  }
  const bool released = operations_.setFunctionKeyPressed(false);
  functionKeyIsPressed_ = !released;
  return released;
}

void VoiceFnTapSessionController::tapAtOnce() {
  bool tapped = operations_.setFunctionKeyPressed(true);
  if (tapped) {
    functionKeyIsPressed_ = true;
    tapped = releaseHeldKey();
  }
  if (!tapped) {
    operations_.tapSessionFailed(VoiceFnTapFailure::stopTapFailed);
  }
}

void VoiceFnTapSessionController::appendCapped(std::vector<std::int16_t>& buffer,
                                               const std::vector<std::int16_t>& samples) {
  const std::size_t cap = timing_.maximumPreRollSampleCount;
  if (samples.size() >= cap) {
    buffer.assign(samples.end() - static_cast<std::ptrdiff_t>(cap), samples.end());
    return;
  }
  const std::size_t total = buffer.size() + samples.size();
  if (total > cap) {  // only the newest `cap` samples stay
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(total - cap));
  }
  buffer.insert(buffer.end(), samples.begin(), samples.end());
}

void VoiceFnTapSessionController::logDrainTerminalIfNeeded(std::string_view result,
                                                           std::string_view reason) {
  if (!drainOperationID_ || !drainStartedAtUptime_) {
    return;
  }
  lumaro::writeLog(
      drainLinePrefix(*drainOperationID_) + "phase=completed result=" + std::string(result) +
      " reason=" + std::string(reason) + " elapsed_ms=" + std::to_string(elapsedMilliseconds()));
}

std::int64_t VoiceFnTapSessionController::elapsedMilliseconds() const {
  if (!drainStartedAtUptime_) {
    return 0;
  }
  // Whole nanoseconds truncate exactly; a clock that went backwards reads as 0.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      clock_.uptime() - *drainStartedAtUptime_);
  return std::max<std::int64_t>(elapsed.count(), 0);
}

}  // namespace kestrune
