#pragma once

// The onboarding window's Continue gate and navigation: the facts the gate and the first-use
// diagnostics decide on, read afresh on every call, whether Continue may leave the current step,
// Continue and Back, and the failure reason the pages show with where its recovery card stands.
// Keeps nothing of its own: it reads the settings store, the coordinator and the window's state.
// Owned by the controller's assembly; main queue only.

#include <optional>

#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding/OnboardingPolicies.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace kestrune {

class GeneralPreferencesStore;
class OnboardingCoordinator;
class OnboardingNavigationPort;
class OnboardingSettingsStore;
class VoiceAudioSettingsStore;
struct OnboardingControllerState;

class OnboardingNavigation final {
 public:
  // Each reference outlives the role.
  struct Services {
    // Its clock gives the dates of events.
    lumaro::MainQueue& mainQueue;
    // The flow's step and choices, the voice trial and the first-use events.
    OnboardingSettingsStore& onboarding;
    // Whether the Siri Remote needs the user's action, and custom mapping, which passing the
    // permissions step with a physical remote switches on.
    GeneralPreferencesStore& preferences;
    // The chosen output device.
    const VoiceAudioSettingsStore& voiceAudio;
    OnboardingCoordinator& coordinator;
    // What the window keeps, read-only.
    const OnboardingControllerState& state;
    // Decides the Continue gate of the complete step; true also clears its failure reason.
    std::optional<bool> completeRuntimeReadyOverride;
    // Replaces the check whether the Siri Remote component is installed.
    std::optional<bool> siriRemoteComponentInstalledOverride;
  };

  OnboardingNavigation(Services services, OnboardingNavigationPort& port);
  OnboardingNavigation(const OnboardingNavigation&) = delete;
  OnboardingNavigation& operator=(const OnboardingNavigation&) = delete;

  OnboardingCapabilities capabilities() const;
  bool canContinue() const;
  // Records the step as passed and moves to the next one; nothing while the gate is closed.
  void continueFlow();
  // Returns to `target`, first putting back the voice configuration a staged trial changed.
  void goBack(OnboardingStep target);
  FirstUseDiagnosticContext diagnosticContext() const;
  std::optional<FirstUseFailureReason> failureReason() const;
  // Whether the recovery card of `reason` stands below the page rather than in it.
  bool shouldShowStandaloneRecoveryCard(FirstUseFailureReason reason) const;

 private:
  lumaro::MainQueue& mainQueue_;
  OnboardingSettingsStore& onboarding_;
  GeneralPreferencesStore& preferences_;
  const VoiceAudioSettingsStore& voiceAudio_;
  OnboardingCoordinator& coordinator_;
  const OnboardingControllerState& state_;
  std::optional<bool> completeRuntimeReadyOverride_;
  std::optional<bool> siriRemoteComponentInstalledOverride_;
  OnboardingNavigationPort& port_;
};

}  // namespace kestrune
