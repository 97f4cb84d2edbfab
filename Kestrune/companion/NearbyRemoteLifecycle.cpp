#include "Kestrune/companion/NearbyRemoteLifecycle.h"

#include <fmt/format.h>

#include <utility>

namespace kestrune {

NearbyRemoteLifecycle::NearbyRemoteLifecycle(lumaro::MainQueue& mainQueue,
                                             std::function<void()> start,
                                             std::function<void()> stop, lumaro::LineLogger log)
    : mainQueue_(mainQueue),
      start_(std::move(start)),
      stop_(std::move(stop)),
      log_(std::move(log)) {}

NearbyRemoteLifecycle::~NearbyRemoteLifecycle() {
  lifetime_.end();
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
    std::lock_guard guard(lock_);
    transition = decide(state_, enabled, hasActiveVoice);
  }
  carryOut(transition, reason);
}

void NearbyRemoteLifecycle::carryOut(const Transition& transition, std::string_view reason) {
  if (const auto* start = std::get_if<StartTransition>(&transition)) {
    writeLine(fmt::format(
        "NEARBY REMOTE lifecycle generation={} phase=submitted result=start_requested reason={} "
        "system_sleeping=false",
        start->generation, reason));
    if (start_) {
      start_();
    }
  } else if (const auto* stop = std::get_if<StopTransition>(&transition)) {
    writeLine(fmt::format(
        "NEARBY REMOTE lifecycle generation={} phase=submitted result=stop_requested reason={} "
        "system_sleeping={}",
        stop->generation, reason, stop->systemSleeping));
    if (stop_) {
      stop_();
    }
  } else if (const auto* restart = std::get_if<RestartTransition>(&transition)) {
    writeLine(
        fmt::format("NEARBY REMOTE lifecycle generation={} phase=submitted result=stop_requested "
                    "reason={}_restart wake_restart_attempt={}/{} system_sleeping=false",
                    restart->generation, reason, restart->attempt, maxWakeRestartsPerSleep));
    if (stop_) {
      stop_();
    }
    std::uint64_t startGeneration = 0;
    {
      std::lock_guard guard(lock_);
      startGeneration = ++state_.currentGeneration;
      state_.running = true;
    }
    writeLine(
        fmt::format("NEARBY REMOTE lifecycle generation={} phase=submitted result=start_requested "
                    "reason={}_restart wake_restart_attempt={}/{} system_sleeping=false",
                    startGeneration, reason, restart->attempt, maxWakeRestartsPerSleep));
    if (start_) {
      start_();
    }
  }
}

void NearbyRemoteLifecycle::deliver(std::function<void()> onIgnored, std::function<void()> action) {
  const std::uint64_t captured = snapshotGeneration();
  // The watch, tested on the main queue where the gate is destroyed, says whether `this` is
  // still there.
  mainQueue_.post([this, gate = lifetime_.watch(), captured, onIgnored = std::move(onIgnored),
                   action = std::move(action)] {
    if (!gate) {
      if (onIgnored) {
        onIgnored();
      }
      return;
    }
    bool current = false;
    {
      std::lock_guard guard(lock_);
      current = state_.running && state_.currentGeneration == captured;
    }
    if (current) {
      if (action) {
        action();
      }
      return;
    }
    writeLine(fmt::format(
        "NEARBY REMOTE callback generation={} phase=ignored result=ignored reason=stale_generation",
        captured));
    if (onIgnored) {
      onIgnored();
    }
  });
}

void NearbyRemoteLifecycle::systemWillSleep() {
  std::lock_guard guard(lock_);
  state_.systemSleeping = true;
  state_.wakeRestartsThisSleep = 0;
}

void NearbyRemoteLifecycle::systemDidWake() {
  std::lock_guard guard(lock_);
  state_.systemSleeping = false;
}

std::uint64_t NearbyRemoteLifecycle::snapshotGeneration() const {
  std::lock_guard guard(lock_);
  return state_.currentGeneration;
}

bool NearbyRemoteLifecycle::isCurrent(std::uint64_t generation) const {
  std::lock_guard guard(lock_);
  return state_.running && state_.currentGeneration == generation;
}

void NearbyRemoteLifecycle::writeLine(std::string line) const {
  if (log_) {
    log_(std::move(line));
  }
}

}  // namespace kestrune
