#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"

#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/voice_session/VoiceFnTapScheduledTask.h"

namespace kestrune {

std::optional<VoiceInputDestinationIntent> VoiceInputDestinationIntent::resolve(
    const ConfiguredButtonAction& configured, const CustomApplicationProfile* applicationProfile) {
  if (auto preset = presetApplication(configured.action)) {
    return application(std::string(bundleIdentifier(*preset)));
  }
  if (configured.action == ButtonAction::openCustomApplication && applicationProfile != nullptr) {
    return application(applicationProfile->bundleIdentifier);
  }
  if (configured.action == ButtonAction::customShortcut && configured.shortcut) {
    return shortcut();
  }
  return std::nullopt;
}

struct VoiceInputDestinationCoordinator::PendingRequest {
  std::uint64_t id = 0;
  VoiceInputDestinationIntent intent;
  std::optional<std::string> initialBundleIdentifier;
  std::string initialFocusIdentity;
  bool initialWasSafeEditable = false;
  // For a shortcut: the application that came to the front after it and became the expected one.
  std::optional<std::string> adoptedShortcutBundleIdentifier;
  bool observedExpectedApplication = false;
  WaitCompletion waiter;
};

VoiceInputDestinationCoordinator::VoiceInputDestinationCoordinator(double pollInterval,
                                                                   double maximumWait,
                                                                   lumaro::MainQueue& mainQueue,
                                                                   SnapshotSource snapshot)
    : pollInterval_(voiceFnTapDelay(pollInterval)),
      maximumWait_(voiceFnTapDelay(maximumWait)),
      mainQueue_(mainQueue),
      snapshot_(std::move(snapshot)) {}

VoiceInputDestinationCoordinator::~VoiceInputDestinationCoordinator() {
  timeoutTimer_.cancel();
  pollTimer_.cancel();
}

std::uint64_t VoiceInputDestinationCoordinator::beginTargetSwitch(
    VoiceInputDestinationIntent intent) {
  // A waiter of the superseded request may begin a switch of its own; that one is superseded too.
  while (pendingRequest_) {
    completePending(
        VoiceInputDestinationWaitResult::cancelled(VoiceInputDestinationCancellation::superseded));
  }
  const std::uint64_t id = ++generation_;
  const VoiceInputDestinationSnapshot initial =
      snapshot_ ? snapshot_() : VoiceInputDestinationSnapshot{};
  auto request = std::make_unique<PendingRequest>();
  request->id = id;
  request->intent = std::move(intent);
  request->initialBundleIdentifier = initial.bundleIdentifier;
  request->initialFocusIdentity = initial.focusIdentity;
  request->initialWasSafeEditable = initial.isSafeEditableDestination();
  std::string described = "shortcut";
  if (auto* application =
          std::get_if<VoiceInputDestinationIntent::Application>(&request->intent.value)) {
    // The identifier comes from outside; only the log sees it.
    described = "application:" + logtext::stableToken(application->bundleIdentifier);
  }
  pendingRequest_ = std::move(request);

  timeoutTimer_.replace(mainQueue_.postAfter(maximumWait_, [this, id] {
    if (!pendingRequest_ || pendingRequest_->id != id) {
      return;
    }
    completePending(
        VoiceInputDestinationWaitResult::cancelled(VoiceInputDestinationCancellation::timedOut));
  }));
  lumaro::writeLog("VOICE DESTINATION pending request=" + std::to_string(id) +
                   " intent=" + described);
  return id;
}

void VoiceInputDestinationCoordinator::failTargetSwitch(std::uint64_t requestID) {
  if (pendingRequest_ && pendingRequest_->id == requestID) {
    completePending(VoiceInputDestinationWaitResult::cancelled(
        VoiceInputDestinationCancellation::actionFailed));
  }
}

void VoiceInputDestinationCoordinator::cancelPendingRequest() {
  completePending(
      VoiceInputDestinationWaitResult::cancelled(VoiceInputDestinationCancellation::superseded));
}

VoiceInputDestinationWait VoiceInputDestinationCoordinator::waitUntilReady(
    WaitCompletion completion) {
  if (!pendingRequest_) {
    return VoiceInputDestinationWait::immediate();
  }
  const VoiceInputDestinationSnapshot snapshot =
      snapshot_ ? snapshot_() : VoiceInputDestinationSnapshot{};
  if (!pendingRequest_) {
    return VoiceInputDestinationWait::immediate();
  }
  const Evaluation evaluation = evaluate(snapshot, *pendingRequest_);
  if (auto* reason = std::get_if<VoiceInputDestinationCancellation>(&evaluation)) {
    const VoiceInputDestinationCancellation cancelled = *reason;
    completePending(VoiceInputDestinationWaitResult::cancelled(cancelled));
    return VoiceInputDestinationWait::cancelled(cancelled);
  }
  if (std::get<Verdict>(evaluation) == Verdict::ready) {
    completePending(VoiceInputDestinationWaitResult::ready());
    return VoiceInputDestinationWait::immediate();
  }
  const std::uint64_t id = pendingRequest_->id;
  pendingRequest_->waiter = std::move(completion);
  stateChanged_.emit(VoiceInputDestinationState::waiting());
  schedulePoll(id);
  return VoiceInputDestinationWait::waiting(id);
}

void VoiceInputDestinationCoordinator::giveUp(std::uint64_t requestID) {
  if (pendingRequest_ && pendingRequest_->id == requestID) {
    completePending(
        VoiceInputDestinationWaitResult::cancelled(VoiceInputDestinationCancellation::superseded));
  }
}

std::optional<std::uint64_t> VoiceInputDestinationCoordinator::pendingRequestID() const {
  return pendingRequest_ ? std::optional(pendingRequest_->id) : std::nullopt;
}

VoiceInputDestinationCoordinator::Evaluation VoiceInputDestinationCoordinator::evaluate(
    const VoiceInputDestinationSnapshot& snapshot, PendingRequest& request) {
  const Verdict ifSafe =
      snapshot.isSafeEditableDestination() ? Verdict::ready : Verdict::keepWaiting;
  if (auto* application =
          std::get_if<VoiceInputDestinationIntent::Application>(&request.intent.value)) {
    if (snapshot.bundleIdentifier == application->bundleIdentifier) {
      request.observedExpectedApplication = true;
      return ifSafe;
    }
    if (request.observedExpectedApplication) {
      return VoiceInputDestinationCancellation::targetChanged;
    }
    return Verdict::keepWaiting;
  }
  if (request.adoptedShortcutBundleIdentifier) {
    if (snapshot.bundleIdentifier != request.adoptedShortcutBundleIdentifier) {
      return VoiceInputDestinationCancellation::targetChanged;
    }
    return ifSafe;
  }
  if (!snapshot.bundleIdentifier ||
      (request.initialBundleIdentifier &&
       request.initialBundleIdentifier == snapshot.bundleIdentifier)) {
    // The same application is still in front: ready once a safe field has the focus that the
    // shortcut did not merely leave where it was.
    if (ifSafe == Verdict::keepWaiting ||
        (request.initialWasSafeEditable &&
         snapshot.focusIdentity == request.initialFocusIdentity)) {
      return Verdict::keepWaiting;
    }
    return Verdict::ready;
  }
  request.adoptedShortcutBundleIdentifier = snapshot.bundleIdentifier;
  return ifSafe;
}

void VoiceInputDestinationCoordinator::schedulePoll(std::uint64_t requestID) {
  pollTimer_.replace(mainQueue_.postAfter(pollInterval_, [this, requestID] { poll(requestID); }));
}

void VoiceInputDestinationCoordinator::poll(std::uint64_t requestID) {
  if (!pendingRequest_ || pendingRequest_->id != requestID) {
    return;
  }
  const VoiceInputDestinationSnapshot snapshot =
      snapshot_ ? snapshot_() : VoiceInputDestinationSnapshot{};
  if (!pendingRequest_ || pendingRequest_->id != requestID) {
    return;
  }
  const Evaluation evaluation = evaluate(snapshot, *pendingRequest_);
  if (auto* reason = std::get_if<VoiceInputDestinationCancellation>(&evaluation)) {
    completePending(VoiceInputDestinationWaitResult::cancelled(*reason));
  } else if (std::get<Verdict>(evaluation) == Verdict::ready) {
    completePending(VoiceInputDestinationWaitResult::ready());
  } else {
    schedulePoll(requestID);
  }
}

void VoiceInputDestinationCoordinator::completePending(VoiceInputDestinationWaitResult result) {
  if (!pendingRequest_) {
    return;
  }
  timeoutTimer_.cancel();
  pollTimer_.cancel();
  std::unique_ptr<PendingRequest> request = std::move(pendingRequest_);
  WaitCompletion waiter = std::move(request->waiter);
  const std::string id = std::to_string(request->id);
  if (auto* cancelled = std::get_if<VoiceInputDestinationWaitResult::Cancelled>(&result.value)) {
    lumaro::writeLog("VOICE DESTINATION cancelled request=" + id +
                     " reason=" + std::string(lumaro::toRaw(cancelled->reason)));
    // A request nobody waited for ends silently towards the owner.
    if (!waiter) {
      return;
    }
    stateChanged_.emit(VoiceInputDestinationState::cancelled(cancelled->reason));
    waiter(result);
    return;
  }
  lumaro::writeLog("VOICE DESTINATION ready request=" + id);
  stateChanged_.emit(VoiceInputDestinationState::ready());
  if (waiter) {
    waiter(result);
  }
}

}  // namespace kestrune
