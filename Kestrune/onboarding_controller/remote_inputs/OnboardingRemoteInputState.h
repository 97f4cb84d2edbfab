#pragma once

// What the onboarding window has seen of the chosen remote: on the remote step its buttons, its
// voice and control inputs and whether a reconnection was already asked for; on the controls step
// the buttons tried; and whether the next automatic choice of a connected remote is skipped. The
// remote-inputs role (OnboardingRemoteInputs) alone writes it; main queue only.

#include <set>

#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

struct OnboardingRemoteInputState {
  // The chosen remote on the remote step: its buttons seen, its voice and control inputs, and
  // whether a reconnection was already asked for.
  std::set<RemoteButton> observedRemoteButtons;
  FirstUseRemoteInputDiagnostic remoteInputDiagnostic;
  bool requestedRemoteConnectionRecovery = false;
  // The buttons tried on the controls step.
  std::set<RemoteButton> testedControlButtons;
  // Skip the next automatic choice of an already connected physical remote, once.
  bool suppressConnectedPhysicalRemoteAutoRouteOnce = false;

  friend bool operator==(const OnboardingRemoteInputState&,
                         const OnboardingRemoteInputState&) = default;
};

}  // namespace kestrune
