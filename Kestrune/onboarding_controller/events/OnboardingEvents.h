#pragma once

// The onboarding window's events: its appearing with the two refresh timers, the application
// becoming active and the launch deep link, the observers of the coordinator and the settings,
// and the work of entering each step. Keeps the observers, the timers and the count of step
// preparations; the work itself is the other roles'. Owned by the controller's assembly; main
// queue only.

#include <cstdint>
#include <optional>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace kestrune {

class GeneralPreferencesStore;
class OnboardingApplicationActivity;
class OnboardingCoordinator;
class OnboardingEventsPort;
class OnboardingSettingsStore;
class ProfileBindingStore;
class VoiceAudioSettingsStore;

class OnboardingEvents final {
 public:
  // Each reference outlives the role.
  struct Services {
    // Runs the two refresh timers.
    lumaro::MainQueue& mainQueue;
    // The flow's step and choices, and its first-use events.
    OnboardingSettingsStore& onboarding;
    // The selected remote profile, whose model picks the Siri Remote's generation.
    const ProfileBindingStore& profiles;
    // Followed: the chosen output device.
    const VoiceAudioSettingsStore& voiceAudio;
    // Followed: whether the Siri Remote needs the user's action.
    const GeneralPreferencesStore& preferences;
    OnboardingCoordinator& coordinator;
    // The application's activity and its launch deep links, as the shell reports them.
    OnboardingApplicationActivity& application;
    // The controller's announcement of a change of the window's state.
    lumaro::Signal<>& stateChanged;
    // Replaces the check that the window is in front before a timed permission refresh.
    std::optional<bool> permissionRefreshInForegroundOverride;
    // The Siri Remote component's package is installed, as found when the window opened.
    bool siriRemotePackageInstalled;
  };

  OnboardingEvents(Services services, OnboardingEventsPort& port);
  // Ends the observers and the timers.
  ~OnboardingEvents();
  OnboardingEvents(const OnboardingEvents&) = delete;
  OnboardingEvents& operator=(const OnboardingEvents&) = delete;

  bool siriRemotePackageInstalled() const { return siriRemotePackageInstalled_; }
  // Raised after each tick of the one-second runtime timer.
  lumaro::Signal<>& runtimeTicked() { return runtimeTicked_; }

  // ---- The window's events (OnboardingEvents.cpp) ----

  // The window is shown: starts the Siri Remote's trial, logs whether it is offered, reads the
  // permissions and the voice tools, prepares the stored step and samples secure keyboard entry.
  // From now until the controller goes the coordinator, the settings and the shell are observed
  // and two timers run: every second the runtime state, every two seconds the permissions
  // while the application is active.
  void appear();

  // ---- The work of entering a step (OnboardingStepPreparation.cpp) ----

  // The work of entering `step`; every change of the stored step runs it.
  void prepareForStep(OnboardingStep step);

 private:
  // The observers of the shell, the coordinator and the settings, then of what the failure
  // reason reads, in their fixed order.
  void observeEvents();
  void observeShell();
  void observeCoordinator();
  void observeSettings();
  void observeFailureReasonInputs();
  void applicationBecameActive();
  void runtimeRefreshTick();
  void permissionRefreshTick();
  // A Siri Remote chosen while it is not offered sends the user back to the choice of remote;
  // returns whether it did.
  bool returnToRemoteChoiceWithoutSiriRemote();
  // What entering `step` refreshes and starts.
  void prepareStepContent(OnboardingStep step);

  lumaro::MainQueue& mainQueue_;
  OnboardingSettingsStore& onboarding_;
  const ProfileBindingStore& profiles_;
  const VoiceAudioSettingsStore& voiceAudio_;
  const GeneralPreferencesStore& preferences_;
  OnboardingCoordinator& coordinator_;
  OnboardingApplicationActivity& application_;
  lumaro::Signal<>& stateChanged_;
  std::optional<bool> permissionRefreshInForegroundOverride_;
  bool siriRemotePackageInstalled_;
  OnboardingEventsPort& port_;

  lumaro::Signal<> runtimeTicked_;
  // Counts the runs of prepareForStep, so that a step change can tell whether it came back.
  std::uint64_t stepPreparations_ = 0;
  lumaro::TimerSlot runtimeRefreshTimer_;
  lumaro::TimerSlot permissionRefreshTimer_;
  std::vector<lumaro::Subscription> subscriptions_;
};

}  // namespace kestrune
