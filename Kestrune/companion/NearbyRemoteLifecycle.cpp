#include "Kestrune/companion/NearbyRemoteLifecycle.h"

#include <fmt/format.h>

#include <utility>

#include "Foundation/Log.h"

namespace kestrune {

NearbyRemoteLifecycle::NearbyRemoteLifecycle(lumaro::MainQueue& mainQueue,
                                             std::function<void()> start,
                                             std::function<void()> stop)
    : mainQueue_(mainQueue),
      start_(std::move(start)),
      stop_(std::move(stop)),
      shared_(std::make_shared<Shared>()) {}

NearbyRemoteLifecycle::~NearbyRemoteLifecycle() {
  std::lock_guard guard(shared_->lock);
  shared_->ended = true;
}

NearbyRemoteLifecycle::Transition NearbyRemoteLifecycle::decide(State& state, bool enabled,
                                                                bool hasActiveVoice) {
  if (state.systemSleeping) {
    if (enabled && state.running && hasActiveVoice) {
      // The voice session keeps the servers through the sleep; they restart after the wake.
      state.needsWakeRestart = true;
      return NoTransition{};
    }
    state.needsWakeRestart = false;
    if (state.running) {
      state.running = false;
      return StopTransition{++state.currentGeneration, true};
    }
    return NoTransition{};
  }
  if (state.needsWakeRestart) {
    state.needsWakeRestart = false;
    if (enabled && state.wakeRestartsThisSleep < maxWakeRestartsPerSleep) {
      ++state.wakeRestartsThisSleep;
      state.running = false;
      return RestartTransition{++state.currentGeneration, state.wakeRestartsThisSleep};
    }
    if (state.running) {
      state.running = false;
      return StopTransition{++state.currentGeneration, false};
    }
    return NoTransition{};
  }
  if (state.running != enabled) {
    state.running = enabled;
    ++state.currentGeneration;
    if (enabled) {
      return StartTransition{state.currentGeneration};
    }
    return StopTransition{state.currentGeneration, false};
  }
  return NoTransition{};
}

void NearbyRemoteLifecycle::update(bool enabled, bool hasActiveVoice, std::string_view reason) {
  Transition transition;
  {
    std::lock_guard guard(shared_->lock);
    transition = decide(shared_->state, enabled, hasActiveVoice);
  }
  carryOut(transition, reason);
}

void NearbyRemoteLifecycle::carryOut(const Transition& transition, std::string_view reason) {
  if (const auto* start = std::get_if<StartTransition>(&transition)) {
    lumaro::writeLog(fmt::format(
        "NEARBY REMOTE lifecycle generation={} phase=submitted result=start_requested reason={} "
        "system_sleeping=false",
        start->generation, reason));
    start_();
  } else if (const auto* stop = std::get_if<StopTransition>(&transition)) {
    lumaro::writeLog(fmt::format(
        "NEARBY REMOTE lifecycle generation={} phase=submitted result=stop_requested reason={} "
        "system_sleeping={}",
        stop->generation, reason, stop->systemSleeping));
    stop_();
  } else if (const auto* restart = std::get_if<RestartTransition>(&transition)) {
    lumaro::writeLog(
        fmt::format("NEARBY REMOTE lifecycle generation={} phase=submitted result=stop_requested "
                    "reason={}_restart wake_restart_attempt={}/{} system_sleeping=false",
                    restart->generation, reason, restart->attempt, maxWakeRestartsPerSleep));
    stop_();
    std::uint64_t startGeneration = 0;
    {
      std::lock_guard guard(shared_->lock);
      startGeneration = ++shared_->state.currentGeneration;
      shared_->state.running = true;
    }
    lumaro::writeLog(
        fmt::format("NEARBY REMOTE lifecycle generation={} phase=submitted result=start_requested "
                    "reason={}_restart wake_restart_attempt={}/{} system_sleeping=false",
                    startGeneration, reason, restart->attempt, maxWakeRestartsPerSleep));
    start_();
  }
}

void NearbyRemoteLifecycle::deliver(std::function<void()> onIgnored, std::function<void()> action) {
  const std::uint64_t captured = snapshotGeneration();
  // The shared state, read on the main queue where the gate is destroyed, says whether the gate
  // is still there.
  mainQueue_.post(
      [shared = shared_, captured, onIgnored = std::move(onIgnored), action = std::move(action)] {
        bool ended = false;
        bool current = false;
        {
          std::lock_guard guard(shared->lock);
          ended = shared->ended;
          current = shared->state.running && shared->state.currentGeneration == captured;
        }
        if (current && !ended) {
          if (action) {
            action();
          }
          return;
        }
        if (!ended) {
          lumaro::writeLog(
              fmt::format("NEARBY REMOTE callback generation={} phase=ignored "
                          "result=ignored reason=stale_generation",
                          captured));
        }
        if (onIgnored) {
          onIgnored();
        }
      });
}

void NearbyRemoteLifecycle::systemWillSleep() {
  std::lock_guard guard(shared_->lock);
  shared_->state.systemSleeping = true;
  shared_->state.wakeRestartsThisSleep = 0;
}

void NearbyRemoteLifecycle::systemDidWake() {
  std::lock_guard guard(shared_->lock);
  shared_->state.systemSleeping = false;
}

std::uint64_t NearbyRemoteLifecycle::snapshotGeneration() const {
  std::lock_guard guard(shared_->lock);
  return shared_->state.currentGeneration;
}

bool NearbyRemoteLifecycle::isCurrent(std::uint64_t generation) const {
  std::lock_guard guard(shared_->lock);
  return shared_->state.running && shared_->state.currentGeneration == generation;
}

}  // namespace kestrune
