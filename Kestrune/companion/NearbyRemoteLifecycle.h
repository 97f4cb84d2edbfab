#pragma once

// The gate through which the coordinator starts and stops the nearby remote servers (the phone
// and the watch, always together). The coordinator says again and again whether they should run;
// the gate turns that into start, stop and, once after a system wake that they were kept running
// through for a voice session, restart transitions, numbers each with a generation and logs it.
// Server callbacks pass through deliver(), which drops those issued before the latest transition
// or after a stop. The gate knows nothing of the servers: it calls the closures it is given.
// Its lines go to the process log.
//
// Owned by the coordinator. update(), systemWillSleep(), systemDidWake() and isCurrent() are
// main queue only; deliver() and snapshotGeneration() any thread. One lock guards the state and
// is held only for a decision or a read, never while the gate logs or runs a closure, so the
// closures, delivered actions and their fallbacks may call back into the gate.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>

#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {

class NearbyRemoteLifecycle final {
 public:
  // At most one wake restart between a system-will-sleep notice and the next.
  static constexpr int maxWakeRestartsPerSleep = 1;

  // `start` starts the nearby servers, `stop` stops them; both are required. Starts nothing and
  // logs nothing.
  NearbyRemoteLifecycle(lumaro::MainQueue& mainQueue, std::function<void()> start,
                        std::function<void()> stop);
  NearbyRemoteLifecycle(const NearbyRemoteLifecycle&) = delete;
  NearbyRemoteLifecycle& operator=(const NearbyRemoteLifecycle&) = delete;
  // Runs no closure; delivered work still queued runs its fallback.
  ~NearbyRemoteLifecycle();

  // Whether the servers should run now, whether a phone or watch voice session is active or
  // about to start, and the snake_case cause, logged verbatim. Carries out the resulting
  // transition before it returns.
  void update(bool enabled, bool hasActiveVoice, std::string_view reason);

  // Notes the current generation and returns at once; later, on the main queue and in the order
  // of the calls, runs `action` when the servers are still running in that generation, and
  // otherwise `onIgnored` (logging the drop unless the gate is gone).
  void deliver(std::function<void()> onIgnored, std::function<void()> action);

  // Call right before the update that acts on the sleep or the wake.
  void systemWillSleep();
  void systemDidWake();

  std::uint64_t snapshotGeneration() const;
  // Whether the servers are running in the given generation.
  bool isCurrent(std::uint64_t generation) const;

 private:
  struct State {
    bool running = false;
    std::uint64_t currentGeneration = 0;  // +1 per transition, never reset
    bool needsWakeRestart = false;        // kept running through a sleep; restart after the wake
    int wakeRestartsThisSleep = 0;
    bool systemSleeping = false;
  };

  struct StartTransition {
    std::uint64_t generation;
  };
  struct StopTransition {
    std::uint64_t generation;
    bool systemSleeping;
  };
  // Stops in `generation`, then starts in the next one.
  struct RestartTransition {
    std::uint64_t generation;
    int attempt;
  };
  struct NoTransition {};
  using Transition = std::variant<NoTransition, StartTransition, StopTransition, RestartTransition>;

  // Moves the state and says what to carry out; under the lock.
  static Transition decide(State& state, bool enabled, bool hasActiveVoice);
  void carryOut(const Transition& transition, std::string_view reason);

  // What the gate and its queued deliveries share: the deliveries may run after the gate is gone.
  struct Shared {
    std::mutex lock;
    State state;
    // The gate is gone: queued deliveries answer through their fallbacks, without a line.
    bool ended = false;
  };

  lumaro::MainQueue& mainQueue_;
  const std::function<void()> start_;
  const std::function<void()> stop_;
  const std::shared_ptr<Shared> shared_;
};

}  // namespace kestrune
