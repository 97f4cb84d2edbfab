#pragma once

// The choice of control in the onboarding window: the sources the remote-availability page
// offers and choosing one of them (with the Siri Remote's generation), unfolding the companions,
// choosing a control method without a physical remote, and the confirmation that the phone app
// is installed. The choices themselves live in the settings store; the role keeps what the pages
// show of them. Owned by the controller's assembly; main queue only.

#include <vector>

#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"
#include "Kestrune/onboarding_controller/control_sources/OnboardingControlChoiceState.h"

namespace kestrune {

class OnboardingSettingsStore;
class OnboardingControlSourcesPort;
class OnboardingCoordinator;

// The Xiaomi remote, the Siri Remote and the Chromecast remote.
bool isPhysicalRemote(OnboardingControlSource source);

class OnboardingControlSources final
    : public OnboardingSliceTestPort<OnboardingControlChoiceState> {
 public:
  // Each reference outlives the role.
  struct Services {
    OnboardingSettingsStore& settings;
    OnboardingCoordinator& coordinator;
    // The control sources the remote-availability page offers, in its order.
    const std::vector<OnboardingControlSource>& selectableControlSources;
    // The phone app's installation counts as confirmed when the window opens.
    bool didConfirmPhoneAppInstalled;
  };
  struct Writes {
    OnboardingStateSlice<OnboardingControlChoiceState> state;
  };

  // Unfolds the companions when the stored source is one of them.
  OnboardingControlSources(Services services, Writes writes, OnboardingControlSourcesPort& port);
  OnboardingControlSources(const OnboardingControlSources&) = delete;
  OnboardingControlSources& operator=(const OnboardingControlSources&) = delete;

  // The offered sources that are physical remotes, and those that are companions.
  std::vector<OnboardingControlSource> availablePhysicalControlSources() const;
  std::vector<OnboardingControlSource> availableAlternativeControlSources() const;
  // Stores the source (with the method and availability it implies) and its voice gesture,
  // and starts the remote's observation afresh.
  void selectControlSource(OnboardingControlSource source);
  // Stores the Siri Remote's generation, selects the Siri Remote and switches it on for
  // onboarding; nothing while the Siri Remote is not offered.
  void selectAppleRemote(OnboardingAppleRemoteGeneration generation);
  // Unfolds or folds the companions.
  void toggleAlternativeControlSources();
  // Switches off the connection of the method being left, stores the method (with the source it
  // implies) and starts the remote's observation afresh. Nothing at all for the method already
  // stored.
  void selectControlMethod(OnboardingControlMethod method);
  void setPhoneAppInstalledConfirmed(bool confirmed);

 private:
  void arrange(const OnboardingControlChoiceState& arranged) override;

  OnboardingSettingsStore& settings_;
  OnboardingCoordinator& coordinator_;
  const std::vector<OnboardingControlSource>& selectableControlSources_;
  OnboardingControlSourcesPort& port_;
  OnboardingStateSlice<OnboardingControlChoiceState> state_;
};

}  // namespace kestrune
