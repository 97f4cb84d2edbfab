#pragma once

// What the onboarding window keeps of the choice of control: whether the companions are unfolded
// on the remote-availability page, and the user's confirmation that the phone app is installed.
// The control-sources role (OnboardingControlSources) alone writes it; main queue only.

namespace kestrune {

struct OnboardingControlChoiceState {
  // The non-physical control sources are unfolded on the remote-availability page.
  bool showAlternativeControlSources = false;
  // The user confirmed that the phone app is installed.
  bool didConfirmPhoneAppInstalled = false;

  friend bool operator==(const OnboardingControlChoiceState&,
                         const OnboardingControlChoiceState&) = default;
};

}  // namespace kestrune
