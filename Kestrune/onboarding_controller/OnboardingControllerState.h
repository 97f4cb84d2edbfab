#pragma once

// What the onboarding window keeps for itself while it is shown: the permissions it last read,
// what it has seen of the remote and of the voice test, the voice tools' installed and running
// states, the input-method guide's progress and the transcript editor's focus. It starts from
// these defaults (some taken when the controller is made) whenever the window is made again;
// the step and the choices live in the settings store instead. Owned by the
// OnboardingController, which alone changes it; main queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding/FirstUseVoiceAttempt.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace kestrune {

struct OnboardingControllerState {
  // The permissions as last read.
  lumaro::platform::BluetoothAuthorization bluetoothAuthorization =
      lumaro::platform::BluetoothAuthorization::notDetermined;
  bool inputMonitoringGranted = false;
  bool accessibilityGranted = false;

  // The chosen remote on the remote step: its buttons seen, its voice and control inputs, and
  // whether a reconnection was already asked for.
  std::set<RemoteButton> observedRemoteButtons;
  FirstUseRemoteInputDiagnostic remoteInputDiagnostic;
  bool requestedRemoteConnectionRecovery = false;
  // The buttons tried on the controls step.
  std::set<RemoteButton> testedControlButtons;

  // The voice test.
  bool voiceSessionStarted = false;
  bool voiceSamplesReceived = false;
  bool voiceSessionEnded = false;
  std::string transcript;
  // Each increment asks the transcript editor to commit its marked text.
  std::int64_t transcriptCommitRequest = 0;
  std::string lastVoiceTranscriptCandidate;
  bool manualTranscriptInputObserved = false;
  // The failure reason last recorded as a first-use event.
  std::optional<FirstUseFailureReason> lastRecordedFailure;

  // The voice tools: the last input-method check, what is installed, what runs (only the
  // selected tool's entry is refreshed), and what the system does with the Fn key.
  OnboardingInputSourceSwitchResult inputSourceSwitchResult =
      OnboardingInputSourceSwitchResult::notApplicable;
  std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability> voiceToolAvailability;
  std::map<OnboardingVoiceTool, OnboardingVoiceToolRuntimeState> voiceToolRuntimeState;
  OnboardingSystemFunctionKeyUsage systemFunctionKeyUsage =
      OnboardingSystemFunctionKeyUsage::unknown;
  // The voice-key mode whose move to the Fn key is still to be confirmed.
  std::optional<VoiceKeyMode> voiceKeyMigrationSource;

  // The input-method guide: the position of the step shown, the ids of the steps opened, and
  // the screenshot zoomed over the whole window.
  std::optional<int> selectedInputMethodGuideStep;
  std::set<int> completedInputMethodGuideSteps;
  std::optional<std::string> zoomedGuideImageResourceName;

  // The transcript editor: each increment asks it to take keyboard focus; its focus as it last
  // reported it.
  std::int64_t transcriptFocusRequest = 0;
  bool transcriptEditorMounted = false;
  bool transcriptWindowKey = false;
  bool transcriptFirstResponder = false;

  // The running or last voice-test attempt, with its instants on the uptime clock.
  FirstUseVoiceAttemptDiagnostic voiceAttempt;
  std::optional<lumaro::MonotonicTime> voiceAttemptStartedAtUptime;
  std::optional<lumaro::MonotonicTime> voiceTranscriptWaitStartedAtUptime;
  std::optional<lumaro::MonotonicTime> activeFocusLossStartedAtUptime;
  // What the user confirmed of an external voice tool's own settings.
  bool externalToolVoiceKeyConfirmed = false;
  bool externalToolGlobalVoiceConfirmed = false;
  bool externalToolMicrophoneConfirmed = false;
  // The running transcript deadline's token; a deadline with another token does nothing.
  lumaro::Uuid voiceTranscriptDeadlineToken;

  // Skip the next automatic choice of an already connected physical remote, once.
  bool suppressConnectedPhysicalRemoteAutoRouteOnce = false;
  // The non-physical control sources are unfolded on the remote-availability page.
  bool showAlternativeControlSources = false;

  // Secure keyboard entry as last sampled and logged, and since when the chosen remote has
  // been connected on the remote or controls step with no button seen.
  std::optional<bool> secureInputActive;
  std::optional<lumaro::MonotonicTime> secureInputWaitStartedAtUptime;
  std::optional<bool> lastLoggedSecureInputState;

  // A permission reading was asked for and has not arrived yet.
  bool isPermissionQueryPending = false;
  // The user confirmed that the phone app is installed.
  bool didConfirmPhoneAppInstalled = false;

  friend bool operator==(const OnboardingControllerState&,
                         const OnboardingControllerState&) = default;
};

}  // namespace kestrune
