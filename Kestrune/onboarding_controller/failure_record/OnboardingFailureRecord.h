#pragma once

// The onboarding window's record of what blocks the current step: the failure reason derived
// again on the turn after anything it reads changed, and the first-use events of each change of
// it (blocked, recovered, passed), with the reason last recorded. Owned by the controller's
// assembly; main queue only.

#include <optional>

#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"
#include "Kestrune/onboarding_controller/failure_record/OnboardingFailureRecordState.h"

namespace lumaro {
class MainQueue;
class MainQueueScope;
}  // namespace lumaro

namespace kestrune {

class OnboardingSettingsStore;
class OnboardingCoordinator;
class OnboardingFailureRecordPort;

class OnboardingFailureRecord final : public OnboardingSliceTestPort<OnboardingFailureRecordState> {
 public:
  // Each reference outlives the role.
  struct Services {
    // Runs the derivation; its clock gives the dates of events.
    lumaro::MainQueue& mainQueue;
    OnboardingSettingsStore& settings;
    OnboardingCoordinator& coordinator;
    lumaro::MainQueueScope& scope;
  };
  struct Writes {
    OnboardingStateSlice<OnboardingFailureRecordState> state;
  };

  OnboardingFailureRecord(Services services, Writes writes, OnboardingFailureRecordPort& port);
  OnboardingFailureRecord(const OnboardingFailureRecord&) = delete;
  OnboardingFailureRecord& operator=(const OnboardingFailureRecord&) = delete;

  // Takes the failure reason as it stands now as the one derived last.
  void startFollowing();
  // Something the failure reason reads changed: it is derived again on the next turn, and a
  // change of it is recorded.
  void failureReasonInputsChanged();
  // The current step's failure reason changed to `reason`: first-use events of the change.
  void recordFailureTransition(std::optional<FirstUseFailureReason> reason);
  // A step was entered: nothing is recorded for it yet, and on the next turn its failure
  // reason is.
  void stepEntered();
  // A new run of the voice test records no failure yet.
  void forgetRecordedFailure();
  // A voice attempt's verdict recorded `reason` itself.
  void failureRecorded(std::optional<FirstUseFailureReason> reason);

 private:
  void arrange(const OnboardingFailureRecordState& arranged) override;

  lumaro::MainQueue& mainQueue_;
  OnboardingSettingsStore& settings_;
  OnboardingCoordinator& coordinator_;
  lumaro::MainQueueScope& scope_;
  OnboardingFailureRecordPort& port_;
  OnboardingStateSlice<OnboardingFailureRecordState> state_;
  // The failure reason as last derived, and its pending derivation.
  std::optional<FirstUseFailureReason> derivedFailureReason_;
  lumaro::TimerSlot failureReasonCheck_;
};

}  // namespace kestrune
