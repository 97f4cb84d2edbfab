#pragma once

// What the onboarding window's events need of the controller's other roles: the work of
// entering a step and of the timers' and the application's refreshes, and the handlers of what
// the coordinator and the settings announce. The controller's assembly hands the role an adapter
// over its other roles. Main queue only.

#include <set>
#include <vector>

#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

class OnboardingEventsPort {
 public:
  virtual ~OnboardingEventsPort() = default;

  // ---- The control sources and the remote ----

  virtual std::vector<OnboardingControlSource> availablePhysicalControlSources() const = 0;
  virtual void selectControlSource(OnboardingControlSource source) = 0;
  virtual void routeConnectedPhysicalRemoteIfNeeded() = 0;
  virtual void prepareSelectedControlConnection() = 0;
  // A visit of the remote step, or of the controls step, begins: nothing seen of the remote
  // yet and no wait for a button under secure keyboard entry.
  virtual void beginRemoteStep() = 0;
  virtual void beginControlsStep() = 0;
  virtual void physicalRemoteButtonsObserved(const std::set<RemoteButton>& buttons) = 0;
  virtual void companionRemoteButtonObserved(const MobileRemoteButtonObservation& observation) = 0;
  virtual void voiceStreamingChanged(bool streaming) = 0;
  virtual void refreshSecureInputState() = 0;
  virtual void clearSecureInputWatch() = 0;

  // ---- The permissions, the voice tool and the voice test ----

  virtual void refreshPermissionStates() = 0;
  virtual void refreshVoiceToolAvailability() = 0;
  virtual void refreshSelectedInputMethodStatus() = 0;
  virtual void refreshSystemFunctionKeyUsage() = 0;
  virtual void refreshSelectedVoiceToolRuntimeState() = 0;
  virtual void ensureSelectedVoiceToolRunning() = 0;
  virtual void onboardingVoiceToolChanged() = 0;
  virtual void selectedAudioDeviceChanged() = 0;
  virtual void voiceSamplesReceivedChanged(bool received) = 0;
  virtual void requestTranscriptFocus() = 0;
  virtual void resetVoiceTestForRetry() = 0;

  // ---- The failure record ----

  virtual void startFollowingFailureReason() = 0;
  virtual void failureReasonInputsChanged() = 0;
  // A step was entered: its failure reason is recorded afresh on the next turn.
  virtual void stepEntered() = 0;
};

}  // namespace kestrune
