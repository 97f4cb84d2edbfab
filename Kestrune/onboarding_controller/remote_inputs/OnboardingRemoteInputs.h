#pragma once

// The chosen remote in the onboarding window: which remote, button and voice count for the chosen
// control source, what the remote step and the controls step record of them, and the chosen
// source's connection (choosing an already connected Xiaomi remote, starting and restarting the
// connection, one reconnect per visit of the remote step). Owned by the controller's assembly;
// main queue only.

#include <optional>
#include <set>
#include <string_view>

#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"
#include "Kestrune/onboarding_controller/remote_inputs/OnboardingRemoteInputState.h"
#include "Kestrune/voice_session/UsageEventSource.h"

namespace kestrune {

class OnboardingCoordinator;
class OnboardingRemoteInputsPort;
class OnboardingSettingsStore;
class ProfileBindingStore;

class OnboardingRemoteInputs final : public OnboardingSliceTestPort<OnboardingRemoteInputState> {
 public:
  // Each reference outlives the role.
  struct Services {
    // The flow's step and the chosen control.
    const OnboardingSettingsStore& onboarding;
    // The selected remote profile.
    const ProfileBindingStore& profiles;
    OnboardingCoordinator& coordinator;
    // Replaces the observed voice and control inputs of the remote on each visit of the remote
    // step.
    const std::optional<FirstUseRemoteInputDiagnostic>& remoteInputDiagnosticOverride;
  };
  struct Writes {
    OnboardingStateSlice<OnboardingRemoteInputState> state;
  };

  OnboardingRemoteInputs(Services services, Writes writes, OnboardingRemoteInputsPort& port);
  OnboardingRemoteInputs(const OnboardingRemoteInputs&) = delete;
  OnboardingRemoteInputs& operator=(const OnboardingRemoteInputs&) = delete;

  // ---- What counts (OnboardingRemoteObservation.cpp) ----

  // The chosen control is connected; on the remote step a button seen from a physical remote
  // counts as a connection.
  bool selectedControlConnected() const;
  // The selected remote profile is a remote of the chosen physical control source (and, for a
  // Siri Remote, of the stored generation when one is stored).
  bool selectedPhysicalRemoteProfileMatchesSource() const;
  // Whether a companion's button from `source` counts for the chosen control method.
  bool selectedControlAccepts(UsageEventSource source) const;
  // Whether the voice of `source` counts for the chosen control source.
  bool selectedControlAcceptsVoice(std::optional<UsageEventSource> source) const;
  // The buttons the current step's check counts: the controls step's own, else the remote
  // step's.
  const std::set<RemoteButton>& stepButtons() const;

  // ---- What the remote step and the controls step record (OnboardingRemoteObservation.cpp) ----

  // Held buttons or a press of a physical remote, a companion's button, a voice stream's edge.
  void physicalRemoteButtonsObserved(const std::set<RemoteButton>& buttons);
  void companionRemoteButtonObserved(const MobileRemoteButtonObservation& observation);
  void voiceStreamingChanged(bool streaming);
  // Counts the buttons not seen before on this visit of the remote step, with one log line.
  void recordRemoteControlButtons(const std::set<RemoteButton>& buttons, std::string_view source);
  // Counts a press of the voice button on the remote step, with one log line.
  void recordRemoteVoiceButtonPress();
  // A visit of the remote step begins: nothing seen yet, the inputs as the override gives them,
  // no reconnection asked for.
  void beginRemoteStep();
  // A visit of the controls step begins: no button tried yet.
  void beginControlsStep();
  // A new choice of control: forgets everything seen of the remote.
  void observeAfresh();

  // ---- The chosen source's connection (OnboardingRemoteConnection.cpp) ----

  // Chooses an already connected Xiaomi remote on the remote-availability step when no source
  // is chosen yet.
  void routeConnectedPhysicalRemoteIfNeeded();
  // Starts the chosen source's connection; a companion this build cannot serve is marked
  // unavailable.
  void prepareSelectedControlConnection();
  // The recovery card's retry of the chosen source's connection.
  void restartSelectedControlConnection();
  // Buttons arrive while no remote is connected: one reconnect per visit of the remote step.
  void recoverRemoteConnectionIfNeeded();
  // The web-remote page's retry: this build has no web remote, which is recorded again.
  void retryWebRemote();

 private:
  void arrange(const OnboardingRemoteInputState& arranged) override;

  const OnboardingSettingsStore& onboarding_;
  const ProfileBindingStore& profiles_;
  OnboardingCoordinator& coordinator_;
  const std::optional<FirstUseRemoteInputDiagnostic>& remoteInputDiagnosticOverride_;
  OnboardingRemoteInputsPort& port_;
  OnboardingStateSlice<OnboardingRemoteInputState> state_;
};

}  // namespace kestrune
