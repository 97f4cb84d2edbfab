// The failure reason of the current step, derived again after each change of what it reads, and
// the first-use events of its changes.

#include "Kestrune/onboarding_controller/failure_record/OnboardingFailureRecord.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/failure_record/OnboardingFailureRecordPort.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"

namespace kestrune {

OnboardingFailureRecord::OnboardingFailureRecord(Services services, Writes writes,
                                                 OnboardingFailureRecordPort& port)
    : mainQueue_(services.mainQueue),
      settings_(services.settings),
      coordinator_(services.coordinator),
      scope_(services.scope),
      port_(port),
      state_(writes.state) {}

void OnboardingFailureRecord::arrange(const OnboardingFailureRecordState& arranged) {
  state_.update([&](OnboardingFailureRecordState& state) { state = arranged; });
}

void OnboardingFailureRecord::startFollowing() {
  derivedFailureReason_ = port_.failureReason();
}

void OnboardingFailureRecord::failureReasonInputsChanged() {
  if (failureReasonCheck_.isPending()) {
    return;
  }
  failureReasonCheck_.replace(mainQueue_.postAfter(lumaro::Duration::zero(), [this] {
    const std::optional<FirstUseFailureReason> reason = port_.failureReason();
    if (reason == derivedFailureReason_) {
      return;
    }
    derivedFailureReason_ = reason;
    recordFailureTransition(reason);
  }));
}

void OnboardingFailureRecord::recordFailureTransition(std::optional<FirstUseFailureReason> reason) {
  const OnboardingStep step = settings_.onboardingStep.get();
  const std::optional<FirstUseFailureReason> last = state_->lastRecordedFailure;
  if (reason && reason == last) {
    return;
  }
  const lumaro::Date now = mainQueue_.clock().now();
  const auto record = [&](FirstUseEventKind kind, std::optional<FirstUseFailureReason> failure) {
    settings_.recordFirstUseEvent(kind, step, failure, std::nullopt, std::nullopt, now);
  };
  if (step != OnboardingStep::voiceTest) {
    if (reason) {
      if (last) {
        record(FirstUseEventKind::recovered, last);
      }
      record(FirstUseEventKind::blocked, reason);
    } else if (last) {
      record(FirstUseEventKind::recovered, last);
      record(FirstUseEventKind::passed, std::nullopt);
    }
  } else {
    // The voice test's own results are recorded by the attempt's verdict; here only what blocks
    // the test before any attempt can run.
    if (reason == FirstUseFailureReason::voiceAuthorizationRequired ||
        reason == FirstUseFailureReason::voiceComponentMissing) {
      record(FirstUseEventKind::blocked, reason);
    }
    if (reason == FirstUseFailureReason::voiceComponentMissing) {
      coordinator_.logSiriRemoteComponentState("onboarding_voice_test", true);
    }
  }
  failureRecorded(reason);
}

void OnboardingFailureRecord::stepEntered() {
  forgetRecordedFailure();
  scope_.post([this] { recordFailureTransition(port_.failureReason()); });
}

void OnboardingFailureRecord::forgetRecordedFailure() {
  state_.update([](OnboardingFailureRecordState& state) { state.lastRecordedFailure.reset(); });
}

void OnboardingFailureRecord::failureRecorded(std::optional<FirstUseFailureReason> reason) {
  state_.update([&](OnboardingFailureRecordState& state) { state.lastRecordedFailure = reason; });
}

}  // namespace kestrune
