#pragma once

// The onboarding controller's wiring: the injected services and the window's options, the
// window's state with the announcement of its changes, the links to the system's pages, the
// roles, the adapters through which each role reaches the others, and the lifetime scope of what
// the roles queue for themselves. It builds the roles in their fixed order, each taking what the
// window opens with; it starts nothing. OnboardingController owns one and forwards its members to
// the roles here. Only the controller's own source files and the tests' controller fixture, which
// makes the controller over one to reach its roles, include this header. Main queue only.

#include <memory>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingControllerRoles.h"
#include "Kestrune/onboarding_controller/OnboardingControllerState.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"

namespace kestrune {

class OnboardingLinks;

class OnboardingControllerAssembly final {
 public:
  using Dependencies = OnboardingController::Dependencies;
  using Options = OnboardingController::Options;

  // Builds the roles in their fixed order; each takes what the window opens with (the installed
  // voice tools, the Fn key's setting, the pending voice-key migration, the guide, the first
  // deadline token...), and the Siri Remote component's receipt is looked up.
  OnboardingControllerAssembly(Dependencies dependencies, Options options);
  // Ends what the roles queued first; then the roles go before the adapters they call, and those
  // before the state and the services.
  ~OnboardingControllerAssembly();
  OnboardingControllerAssembly(const OnboardingControllerAssembly&) = delete;
  OnboardingControllerAssembly& operator=(const OnboardingControllerAssembly&) = delete;

  // The roles, each offering its operations and queries, never its state.
  OnboardingControllerRoles roles() const;

  const Dependencies& dependencies() const { return dependencies_; }
  const Options& options() const { return options_; }
  const OnboardingLinks& links() const { return *links_; }
  // What the window keeps, read-only: only the roles write it, each its own slice.
  const OnboardingControllerState& state() const { return state_; }
  // Raised after each change of a role's slice.
  lumaro::Signal<>& stateChanged() { return stateChanged_; }

 private:
  class ControlSourcesPortAdapter;
  class RemoteInputsPortAdapter;
  class ButtonCheckHelpPortAdapter;
  class VoiceToolPagePortAdapter;
  class VoiceTestPortAdapter;
  class ToolConfirmationsPortAdapter;
  class FailureRecordPortAdapter;
  class NavigationPortAdapter;
  class RecoveryPortAdapter;
  class EventsPortAdapter;

  // The slice of type `Slice` of the window's state, as its one role writes it.
  template <class Slice>
  OnboardingStateSlice<Slice> writable() {
    return OnboardingStateSlice<Slice>(state_, stateChanged_);
  }
  // Builds the roles that keep what the pages choose and read first, then those that observe
  // and act on the remote and the voice test, then those that decide and react.
  void buildChoiceRoles();
  void buildObservingRoles();
  void buildDecidingRoles();

  // ---- Injected services and options, stored unchanged ----

  Dependencies dependencies_;
  Options options_;

  // ---- The window's state ----

  OnboardingControllerState state_;
  lumaro::Signal<> stateChanged_;
  std::unique_ptr<OnboardingLinks> links_;

  // ---- The adapters, then the roles in their build order ----

  std::unique_ptr<ControlSourcesPortAdapter> controlSourcesPort_;
  std::unique_ptr<RemoteInputsPortAdapter> remoteInputsPort_;
  std::unique_ptr<ButtonCheckHelpPortAdapter> buttonCheckHelpPort_;
  std::unique_ptr<VoiceToolPagePortAdapter> voiceToolPagePort_;
  std::unique_ptr<VoiceTestPortAdapter> voiceTestPort_;
  std::unique_ptr<ToolConfirmationsPortAdapter> toolConfirmationsPort_;
  std::unique_ptr<FailureRecordPortAdapter> failureRecordPort_;
  std::unique_ptr<NavigationPortAdapter> navigationPort_;
  std::unique_ptr<RecoveryPortAdapter> recoveryPort_;
  std::unique_ptr<EventsPortAdapter> eventsPort_;
  std::unique_ptr<OnboardingPermissions> permissions_;
  std::unique_ptr<OnboardingVoiceToolBinding> voiceTool_;
  std::unique_ptr<OnboardingVoiceToolPage> voiceToolPage_;
  std::unique_ptr<OnboardingControlSources> controlSources_;
  std::unique_ptr<OnboardingRemoteInputs> remoteInputs_;
  std::unique_ptr<OnboardingButtonCheckHelp> buttonCheckHelp_;
  std::unique_ptr<OnboardingVoiceTest> voiceTest_;
  std::unique_ptr<OnboardingToolConfirmations> toolConfirmations_;
  std::unique_ptr<OnboardingFailureRecord> failureRecord_;
  std::unique_ptr<OnboardingAudioStep> audioStep_;
  std::unique_ptr<OnboardingNavigation> navigation_;
  std::unique_ptr<OnboardingRecovery> recovery_;
  std::unique_ptr<OnboardingEvents> events_;

  // Last: what the roles queued for themselves ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
