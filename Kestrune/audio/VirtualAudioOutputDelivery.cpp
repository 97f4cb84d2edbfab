// The virtual audio output's voice delivery: accepting batches, scheduling them on the player,
// counting them as they play or are discarded, drains with their deadlines, flushing, and the
// diagnostic snapshot.

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "AudioExceptionGuard/AudioExceptionGuard.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/audio/VirtualAudioOutputLevelPolicy.h"
#include "Kestrune/audio/VirtualAudioOutputState.h"

namespace kestrune {

namespace {

// Per-generation entries kept once the tables grow past this many.
constexpr std::size_t kDeliveryDiagnosticsLimit = 32;
constexpr std::int64_t kDeliveryDiagnosticsKept = 16;

// How long a drain without a deadline may wait for `pendingSamples` to play.
double watchdogSeconds(std::int64_t pendingSamples) {
  const double playing =
      static_cast<double>(pendingSamples) / lumaro::platform::kAudioOutputSampleRate;
  return std::max(kDrainWatchdogMinimumSeconds, playing + kDrainWatchdogMarginSeconds);
}

}  // namespace

bool VirtualAudioOutput::enqueue(std::span<const std::int16_t> samples,
                                 std::int64_t deliveryGeneration) {
  State& state = *state_;
  if (samples.empty()) {
    state.logRejectedWrite("empty_samples");
    return false;
  }
  const State::OutputState output = state.outputStateCopy();
  if (!output.ready || !output.selectedDevice || !output.engineRunning || !output.playerPlaying) {
    state.logRejectedWrite("playback_not_ready");
    return false;
  }
  // One buffer holds at most a 32-bit frame count.
  if (samples.size() > std::numeric_limits<std::uint32_t>::max()) {
    state.logRejectedWrite("buffer_creation_failed");
    return false;
  }
  float scale = 1.0F;
  {
    std::lock_guard lock(state.outputLevelLock);
    scale = state.outputLevelScale;
  }
  std::vector<float> buffer = VirtualAudioOutputLevelPolicy::scaled(samples, scale);
  if (state.rejectedWriteCount > 0) {
    lumaro::writeLog(
        "AUDIO WRITE resumed rejected_count=" + std::to_string(state.rejectedWriteCount) +
        " state={" + state.basicDiagnosticState() + "}");
    state.rejectedWriteCount = 0;
  }
  const auto count = static_cast<std::int64_t>(samples.size());
  std::uint64_t playbackGeneration = 0;
  {
    std::lock_guard lock(state.playbackLock);
    playbackGeneration = state.playbackGeneration;
    state.pendingVoiceBufferCount += 1;
    state.pendingVoiceSampleCount += count;
    for (VirtualAudioPlaybackCounters* counters :
         {&state.playbackCounters,
          &state.playbackCountersByDeliveryGeneration[deliveryGeneration]}) {
      counters->scheduledBuffers += 1;
      counters->scheduledSamples += count;
    }
    State::PendingDeliveryCounters& pending = state.pendingByDeliveryGeneration[deliveryGeneration];
    pending.buffers += 1;
    pending.samples += count;
  }
  const lumaro::MonotonicTime acceptedAt = state.clock.uptime();
  state.engineQueue.post([weak = std::weak_ptr<State>(state_), buffer = std::move(buffer),
                          playbackGeneration, deliveryGeneration, acceptedAt]() mutable {
    if (auto alive = weak.lock()) {
      alive->scheduleOnEngineQueue(std::move(buffer), playbackGeneration, deliveryGeneration,
                                   acceptedAt);
    }
  });
  return true;
}

void VirtualAudioOutput::State::scheduleOnEngineQueue(std::vector<float> buffer,
                                                      std::uint64_t acceptedGeneration,
                                                      std::int64_t deliveryGeneration,
                                                      lumaro::MonotonicTime acceptedAt) {
  bool current = false;
  {
    std::lock_guard lock(playbackLock);
    ATVVPlaybackTiming& timing = atvvPlaybackTimings[deliveryGeneration];
    timing.maxQueueWaitMilliseconds =
        std::max(timing.maxQueueWaitMilliseconds, elapsedMilliseconds(acceptedAt, clock.uptime()));
    current = playbackGeneration == acceptedGeneration;
  }
  if (!current || !engine) {
    // Discarded: its counts moved to the interrupted ones when the generation moved on.
    return;
  }
  const auto count = static_cast<std::int64_t>(buffer.size());
  engine->player().scheduleBuffer(
      std::move(buffer), [weak = weak_from_this(), count, acceptedGeneration, deliveryGeneration] {
        if (auto alive = weak.lock()) {
          alive->scheduledVoiceBufferDidFinish(count, acceptedGeneration, deliveryGeneration);
        }
      });
}

void VirtualAudioOutput::State::scheduledVoiceBufferDidFinish(std::int64_t sampleCount,
                                                              std::uint64_t generation,
                                                              std::int64_t deliveryGeneration) {
  std::vector<std::string> contexts;
  std::optional<std::uint64_t> drained;
  {
    std::lock_guard lock(playbackLock);
    if (generation != playbackGeneration) {
      return;
    }
    pendingVoiceBufferCount = std::max<std::int64_t>(pendingVoiceBufferCount - 1, 0);
    pendingVoiceSampleCount = std::max<std::int64_t>(pendingVoiceSampleCount - sampleCount, 0);
    const lumaro::MonotonicTime now = clock.uptime();
    ATVVPlaybackTiming& timing = atvvPlaybackTimings[deliveryGeneration];
    if (!timing.firstPlayedAt) {
      timing.firstPlayedAt = now;
    }
    timing.lastPlayedAt = now;
    for (VirtualAudioPlaybackCounters* counters :
         {&playbackCounters, &playbackCountersByDeliveryGeneration[deliveryGeneration]}) {
      counters->playedBuffers += 1;
      counters->playedSamples += sampleCount;
    }
    if (auto pending = pendingByDeliveryGeneration.find(deliveryGeneration);
        pending != pendingByDeliveryGeneration.end()) {
      const std::int64_t buffers = pending->second.buffers - 1;
      const std::int64_t samples = pending->second.samples - sampleCount;
      if (buffers <= 0 && samples <= 0) {
        pendingByDeliveryGeneration.erase(pending);
      } else {
        pending->second = {std::max<std::int64_t>(buffers, 0), std::max<std::int64_t>(samples, 0)};
      }
    }
    if (pendingVoiceBufferCount == 0) {
      contexts = std::exchange(pendingDrainLogContexts, {});
      if (!drainRequests.empty()) {
        drained = drainGeneration;
      }
    }
  }
  for (const std::string& context : contexts) {
    lumaro::writeLog("AUDIO PLAYBACK drained " + context + " pending_buffers=0");
  }
  if (drained) {
    mainQueue.post([weak = weak_from_this(), generation = *drained] {
      if (auto alive = weak.lock()) {
        alive->finishDrainedSessionIfNeeded(generation);
      }
    });
  }
}

void VirtualAudioOutput::State::logRejectedWrite(std::string_view reason) {
  ++rejectedWriteCount;
  const lumaro::Date now = clock.now();
  if (now.secondsSince(lastRejectedWriteLogDate) >= 1.0) {
    lastRejectedWriteLogDate = now;
    lumaro::writeLog("AUDIO WRITE rejected count=" + std::to_string(rejectedWriteCount) +
                     " reason=" + std::string(reason) + " state={" + diagnosticState() + "}");
  }
}

void VirtualAudioOutput::logWhenPendingVoiceAudioDrains(std::string context) {
  {
    std::lock_guard lock(state_->playbackLock);
    if (state_->pendingVoiceBufferCount != 0) {
      state_->pendingDrainLogContexts.push_back(std::move(context));
      return;
    }
  }
  lumaro::writeLog("AUDIO PLAYBACK drained " + context + " pending_buffers=0");
}

VirtualAudioDrainHandle VirtualAudioOutput::endSessionAfterDraining(
    std::string source, std::optional<std::uint64_t> operationID,
    std::optional<double> maximumDelay, std::function<void(VirtualAudioDrainOutcome)> completion) {
  State& state = *state_;
  VirtualAudioDrainHandle handle;
  std::uint64_t requestOperationID = 0;
  std::int64_t pendingBuffers = 0;
  std::int64_t pendingSamples = 0;
  std::size_t open = 0;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state.playbackLock);
    ++state.nextDrainOperationID;
    requestOperationID = operationID.value_or(state.nextDrainOperationID);
    handle = {++state.nextDrainHandle};
    pendingBuffers = state.pendingVoiceBufferCount;
    pendingSamples = state.pendingVoiceSampleCount;
    open = state.drainRequests.size();
    if (pendingBuffers > 0 && open == 0) {
      ++state.drainGeneration;
    }
    generation = state.drainGeneration;
    state.drainRequests.emplace_back(handle, source, requestOperationID, state.clock.uptime(),
                                     state.onMainQueue(), std::move(completion));
  }
  std::int64_t timeout = -1;
  if (maximumDelay) {
    timeout =
        std::max<std::int64_t>(static_cast<std::int64_t>(std::trunc(*maximumDelay * 1000)), 0);
  }
  lumaro::writeLog(
      "AUDIO DRAIN operation_id=" + std::to_string(requestOperationID) + " source=" + source +
      " phase=requested result=pending pending_buffers=" + std::to_string(pendingBuffers) +
      " pending_samples=" + std::to_string(pendingSamples) + " timeout_ms=" +
      std::to_string(timeout) + " joined_existing=" + (open > 0 ? "true" : "false"));

  if (pendingBuffers > 0) {
    // A request without a deadline still ends: its audio may never play (a stalled device).
    const std::string_view reason = maximumDelay ? "deadline" : "watchdog";
    const double delay = maximumDelay.value_or(watchdogSeconds(pendingSamples));
    lumaro::WorkItem timer =
        state.mainQueue.postAfter(lumaro::fromSeconds(std::max(delay, 0.0)),
                                  [weak = std::weak_ptr<State>(state_), generation, reason] {
                                    if (auto alive = weak.lock()) {
                                      alive->finishDrainIfNeeded(generation, reason);
                                    }
                                  });
    std::lock_guard lock(state.playbackLock);
    auto found = std::ranges::find(state.drainRequests, handle, &State::DrainRequest::handle);
    if (found != state.drainRequests.end()) {
      found->timer = std::move(timer);
    } else {
      timer.cancel();
    }
  } else if (open == 0) {
    std::vector<State::DrainRequest> taken;
    {
      std::lock_guard lock(state.playbackLock);
      taken = std::exchange(state.drainRequests, {});
      ++state.drainGeneration;
    }
    state.completeDrainRequests(std::move(taken),
                                {VirtualAudioDrainOutcome::normal, "normal", "no_pending"});
  }
  return handle;
}

void VirtualAudioOutput::State::finishDrainedSessionIfNeeded(std::uint64_t generation) {
  std::vector<DrainRequest> taken;
  {
    std::lock_guard lock(playbackLock);
    if (generation != drainGeneration || pendingVoiceBufferCount != 0) {
      return;
    }
    taken = std::exchange(drainRequests, {});
    ++drainGeneration;
  }
  completeDrainRequests(std::move(taken),
                        {VirtualAudioDrainOutcome::normal, "normal", "buffers_drained"});
}

void VirtualAudioOutput::State::finishDrainIfNeeded(std::uint64_t generation,
                                                    std::string_view reason) {
  std::vector<DrainRequest> taken;
  std::int64_t buffers = 0;
  std::int64_t samples = 0;
  {
    std::lock_guard lock(playbackLock);
    if (generation != drainGeneration || drainRequests.empty()) {
      return;
    }
    buffers = pendingVoiceBufferCount;
    samples = pendingVoiceSampleCount;
    taken = std::exchange(drainRequests, {});
    ++drainGeneration;
  }
  flushPlayer();
  completeDrainRequests(std::move(taken), {VirtualAudioDrainOutcome::forced, "forced", reason, 0, 0,
                                           buffers, samples});
}

bool VirtualAudioOutput::State::cancelDrainRequests(
    const std::function<bool(const DrainRequest&)>& matches) {
  std::vector<DrainRequest> cancelled;
  std::int64_t buffers = 0;
  std::int64_t samples = 0;
  {
    std::lock_guard lock(playbackLock);
    buffers = pendingVoiceBufferCount;
    samples = pendingVoiceSampleCount;
    auto kept = std::ranges::stable_partition(
        drainRequests, [&](const DrainRequest& request) { return !matches(request); });
    std::move(kept.begin(), kept.end(), std::back_inserter(cancelled));
    drainRequests.erase(kept.begin(), kept.end());
    // The requests left open keep their generation, so their deadlines still find them.
    if (drainRequests.empty()) {
      ++drainGeneration;
    }
  }
  const lumaro::MonotonicTime now = clock.uptime();
  for (DrainRequest& request : cancelled) {
    request.timer.cancel();
    logDrainEnd(
        request, "cancelled",
        {VirtualAudioDrainOutcome::forced, "cancelled", "explicit_cancel", buffers, samples, 0, 0},
        now);
  }
  return !cancelled.empty();
}

bool VirtualAudioOutput::cancelPendingDrain(VirtualAudioDrainHandle request) {
  return state_->cancelDrainRequests(
      [request](const State::DrainRequest& open) { return open.handle == request; });
}

void VirtualAudioOutput::cancelPendingDrain() {
  state_->cancelDrainRequests(
      [](const State::DrainRequest& open) { return open.source == kReleaseDrainSource; });
}

void VirtualAudioOutput::flushPlayer() {
  state_->flushPlayer();
}

void VirtualAudioOutput::State::flushPlayer() {
  Discarded discarded = discardPending();
  if (engineQueue.isCurrent()) {
    restartPlayerOnEngineQueue();
  } else {
    engineQueue.post([weak = weak_from_this()] {
      if (auto alive = weak.lock()) {
        alive->restartPlayerOnEngineQueue();
      }
    });
  }
  completeDrainRequests(std::move(discarded.requests),
                        {VirtualAudioDrainOutcome::forced, "forced", "player_flush", 0, 0,
                         discarded.buffers, discarded.samples});
}

void VirtualAudioOutput::State::restartPlayerOnEngineQueue() {
  if (!engine || !engine->isRunning()) {
    return;
  }
  lumaro::platform::AudioPlayerNode& player = engine->player();
  player.stop();
  player.reset();
  if (!KestruneTryPlayAudioPlayerNode(player)) {
    lumaro::writeLog("AUDIO ERROR player_restart_exception state={" + diagnosticState() + "}");
    stopOnEngineQueue();
    callOnConfigurationChange();
  }
}

VirtualAudioOutputDiagnosticSnapshot VirtualAudioOutput::diagnosticSnapshot(
    std::optional<std::int64_t> deliveryGeneration) {
  const State::OutputState output = state_->outputStateCopy();
  VirtualAudioOutputDiagnosticSnapshot snapshot;
  snapshot.selectedDeviceKind = classify(output.selectedDevice);
  snapshot.actualDeviceKind = classify(output.actualDevice);
  snapshot.engineRunning = output.engineRunning;
  snapshot.playerPlaying = output.playerPlaying;
  if (output.selectedDevice && output.actualDevice) {
    snapshot.boundToSelectedDevice = output.selectedDevice->id == output.actualDevice->id;
  }
  std::lock_guard lock(state_->playbackLock);
  if (!deliveryGeneration) {
    snapshot.pendingBuffers = state_->pendingVoiceBufferCount;
    snapshot.pendingSamples = state_->pendingVoiceSampleCount;
    snapshot.counters = state_->playbackCounters;
    return snapshot;
  }
  if (auto pending = state_->pendingByDeliveryGeneration.find(*deliveryGeneration);
      pending != state_->pendingByDeliveryGeneration.end()) {
    snapshot.pendingBuffers = pending->second.buffers;
    snapshot.pendingSamples = pending->second.samples;
  }
  if (auto counters = state_->playbackCountersByDeliveryGeneration.find(*deliveryGeneration);
      counters != state_->playbackCountersByDeliveryGeneration.end()) {
    snapshot.counters = counters->second;
  }
  state_->pruneDeliveryDiagnostics(*deliveryGeneration);
  return snapshot;
}

void VirtualAudioOutput::State::pruneDeliveryDiagnostics(std::int64_t keeping) {
  if (playbackCountersByDeliveryGeneration.size() <= kDeliveryDiagnosticsLimit) {
    return;
  }
  const std::int64_t threshold = std::max<std::int64_t>(0, keeping - kDeliveryDiagnosticsKept);
  auto stale = [&](std::int64_t generation) {
    return generation < threshold && !pendingByDeliveryGeneration.contains(generation);
  };
  std::erase_if(atvvPlaybackTimings, [&](const auto& entry) { return stale(entry.first); });
  std::erase_if(playbackCountersByDeliveryGeneration,
                [&](const auto& entry) { return stale(entry.first); });
}

std::optional<ATVVPlaybackTiming> VirtualAudioOutput::atvvPlaybackTiming(
    std::int64_t deliveryGeneration) const {
  std::lock_guard lock(state_->playbackLock);
  auto found = state_->atvvPlaybackTimings.find(deliveryGeneration);
  if (found == state_->atvvPlaybackTimings.end()) {
    return std::nullopt;
  }
  return found->second;
}

}  // namespace kestrune
