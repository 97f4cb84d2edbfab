#pragma once

// Help for a button check that does not progress in the onboarding window: secure keyboard entry
// watched on the remote and controls steps of a physical remote, the warning that explains it
// with its Recheck, and the Chromecast remote's deferral of its button check. Owned by the
// controller's assembly; main queue only.

#include <optional>

#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"
#include "Kestrune/onboarding_controller/button_check_help/OnboardingSecureInputState.h"

namespace lumaro {
class MainQueue;
class MainQueueScope;
}  // namespace lumaro
namespace lumaro::platform {
class InputSession;
}  // namespace lumaro::platform

namespace kestrune {

class OnboardingSettingsStore;
class OnboardingButtonCheckHelpPort;
class OnboardingCoordinator;

class OnboardingButtonCheckHelp final : public OnboardingSliceTestPort<OnboardingSecureInputState> {
 public:
  // Each reference outlives the role.
  struct Services {
    // Its clock gives the uptime.
    lumaro::MainQueue& mainQueue;
    OnboardingSettingsStore& settings;
    OnboardingCoordinator& coordinator;
    // Tells whether secure keyboard entry is on.
    const lumaro::platform::InputSession& inputSession;
    lumaro::MainQueueScope& scope;
  };
  struct Writes {
    OnboardingStateSlice<OnboardingSecureInputState> state;
  };

  OnboardingButtonCheckHelp(Services services, Writes writes, OnboardingButtonCheckHelpPort& port);
  OnboardingButtonCheckHelp(const OnboardingButtonCheckHelp&) = delete;
  OnboardingButtonCheckHelp& operator=(const OnboardingButtonCheckHelp&) = delete;

  // On the remote and controls steps of a physical remote: secure keyboard entry, logged when
  // it changes, and since when the connected remote has shown no button.
  void refreshSecureInputState();
  // Forgets secure keyboard entry's last sample and wait.
  void clearSecureInputWatch();
  // A visit of the remote or controls step begins: the wait for a button has not started.
  void forgetSecureInputWait();
  // On the remote and controls steps of a physical remote: secure keyboard entry is on, the
  // remote is connected and no button has counted for 3.0 s.
  bool shouldShowSecureInputWarning() const;
  // The warning's Recheck: the wait starts again, the chosen remote's input setup is applied
  // again, and 0.25 s later (unless the controller is gone) the outcome is logged.
  void recheckSecureInput();
  // Where the Chromecast remote's button check may be skipped to now (audio from the remote
  // step, complete from the controls step); none when it may not.
  std::optional<OnboardingStep> deferredChromecastButtonCheckDestination() const;
  // The deferral's click, with the destination it was offered for: nothing unless that
  // destination still holds.
  void deferChromecastButtonCheck(OnboardingStep destination);

 private:
  void arrange(const OnboardingSecureInputState& arranged) override;

  lumaro::MainQueue& mainQueue_;
  OnboardingSettingsStore& settings_;
  OnboardingCoordinator& coordinator_;
  const lumaro::platform::InputSession& inputSession_;
  lumaro::MainQueueScope& scope_;
  OnboardingButtonCheckHelpPort& port_;
  OnboardingStateSlice<OnboardingSecureInputState> state_;
};

}  // namespace kestrune
