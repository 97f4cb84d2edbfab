#pragma once

// The wait for a safe text field before voice starts. A button action that brings a new text
// target to the front (an application opened or focused, a shortcut that opens a composer)
// announces the expected switch first; a voice start that follows asks whether the target is
// ready and gets a go-ahead, a refusal, or a wait answered later. A switch lapses 5.0 s after
// it began; while a start waits, the focused element is read every 0.05 s. Request identifiers
// start at 1 and only grow, so a late timer or poll of an earlier request, or giving up its
// wait, does nothing. The owner makes one coordinator; main queue only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/voice_session/VoiceInputDestinationSnapshot.h"
#include "Kestrune/voice_session/VoiceInputDestinationWait.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

struct ConfiguredButtonAction;
struct CustomApplicationProfile;

// What an action is expected to bring to the front.
struct VoiceInputDestinationIntent {
  // The application with this bundle identifier; the destination must appear inside it.
  struct Application {
    std::string bundleIdentifier;
    friend bool operator==(const Application&, const Application&) = default;
  };
  // A keyboard shortcut: whatever field ends up focused, in whichever application comes to the
  // front.
  struct Shortcut {
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
  };

  std::variant<Application, Shortcut> value;

  static VoiceInputDestinationIntent application(std::string bundleIdentifier) {
    return {Application{std::move(bundleIdentifier)}};
  }
  static VoiceInputDestinationIntent shortcut() { return {Shortcut{}}; }

  // The intent of a configured action: a preset application's or the given custom
  // application's bundle identifier, a shortcut for a custom shortcut that has one; none for
  // every other action. `applicationProfile` is the profile the action refers to, if any.
  static std::optional<VoiceInputDestinationIntent> resolve(
      const ConfiguredButtonAction& configured, const CustomApplicationProfile* applicationProfile);

  friend bool operator==(const VoiceInputDestinationIntent&,
                         const VoiceInputDestinationIntent&) = default;
};

class VoiceInputDestinationCoordinator final {
 public:
  using SnapshotSource = std::function<VoiceInputDestinationSnapshot()>;
  using WaitCompletion = std::function<void(VoiceInputDestinationWaitResult)>;

  // The owner polls every 0.05 s and lets a switch live 5.0 s (both in seconds); the timers
  // run on `mainQueue`, which outlives the coordinator. Lines go to lumaro::writeLog.
  VoiceInputDestinationCoordinator(double pollInterval, double maximumWait,
                                   lumaro::MainQueue& mainQueue, SnapshotSource snapshot);
  VoiceInputDestinationCoordinator(const VoiceInputDestinationCoordinator&) = delete;
  VoiceInputDestinationCoordinator& operator=(const VoiceInputDestinationCoordinator&) = delete;
  // Cancels the timers; calls no waiter and logs nothing.
  ~VoiceInputDestinationCoordinator();

  // Announces the switch an action is about to make, ending the one pending (superseded);
  // returns its request identifier.
  std::uint64_t beginTargetSwitch(VoiceInputDestinationIntent intent);
  // The action of that request failed: ends it (action_failed) if it is still the pending one.
  void failTargetSwitch(std::uint64_t requestID);
  // The application stops: ends any pending request (superseded).
  void cancelPendingRequest();

  // A voice start asks whether it may go ahead. `completion` is called later, at most once, and
  // only when the answer is `waiting`; a later call replaces an earlier waiter, which is then
  // never called. Giving up the wait ends the request (superseded).
  VoiceInputDestinationWait waitUntilReady(WaitCompletion completion);
  // The waiter of that request gives its wait up: ends the request (superseded) if it is still
  // the pending one.
  void giveUp(std::uint64_t requestID);

  // The identifier of the switch being waited for, if any.
  std::optional<std::uint64_t> pendingRequestID() const;

  // A voice start began waiting, and how a wait somebody waited for ended.
  lumaro::Signal<VoiceInputDestinationState>& stateChanged() { return stateChanged_; }

 private:
  struct PendingRequest;
  enum class Verdict { ready, keepWaiting };
  using Evaluation = std::variant<Verdict, VoiceInputDestinationCancellation>;

  Evaluation evaluate(const VoiceInputDestinationSnapshot& snapshot, PendingRequest& request);
  void schedulePoll(std::uint64_t requestID);
  void poll(std::uint64_t requestID);
  void completePending(VoiceInputDestinationWaitResult result);

  lumaro::Duration pollInterval_;
  lumaro::Duration maximumWait_;
  lumaro::MainQueue& mainQueue_;
  SnapshotSource snapshot_;
  lumaro::Signal<VoiceInputDestinationState> stateChanged_;
  std::uint64_t generation_ = 0;
  std::unique_ptr<PendingRequest> pendingRequest_;
  lumaro::TimerSlot timeoutTimer_;
  lumaro::TimerSlot pollTimer_;
};

}  // namespace kestrune
