#pragma once

// What the onboarding window's pages read and ask for, by page family: the window's frame with
// what every page shares (the step, the choices, the Continue gate, the failure reason, the
// right-hand pane), the pages that set up the control (the remote's availability, the control
// method, the permissions, the remote step and the controls), and the voice pages (the audio
// output, the voice tool with its guide, the voice test). Each family has a source, which reads
// what its widgets show, and a requests port, one act per user act. The onboarding controller's
// page adapter implements them all over the controller; the views hold only these. Main queue
// only.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingPolicies.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding_controller/OnboardingTranscriptFocusSnapshot.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace lumaro {
class MainQueue;
}

namespace kestrune {

class LocalizationStore;
struct OnboardingInteractionProbe;

// ---- What the pages read, in records ----

// The Chromecast remote's HCI button channel, as its panel reads it.
struct OnboardingHCIChannelState {
  // The build carries the channel as a candidate.
  bool candidate = false;
  // The user's stored switch.
  bool enabled = false;
  bool canUse = false;
  // The channel's start has been requested.
  bool requested = false;
  K4T4THCIStatus status = K4T4THCIStatus::disabled;
  friend bool operator==(const OnboardingHCIChannelState&,
                         const OnboardingHCIChannelState&) = default;
};

// The input-method guide's progress and what the system does with the Fn key.
struct OnboardingGuideProgress {
  // The position of the step shown, and the ids of the steps opened.
  std::optional<int> selectedStep;
  std::set<int> completedSteps;
  OnboardingSystemFunctionKeyUsage systemFunctionKeyUsage =
      OnboardingSystemFunctionKeyUsage::unknown;
  // Fixes whether the Fn key counts as free, instead of the reading.
  std::optional<bool> systemFunctionKeyAvailableOverride;
  // The last check whether the chosen input method is current.
  OnboardingInputSourceSwitchResult inputSourceSwitchResult =
      OnboardingInputSourceSwitchResult::notApplicable;
  friend bool operator==(const OnboardingGuideProgress&, const OnboardingGuideProgress&) = default;
};

// The user's confirmations of the voice tool's own settings.
struct OnboardingConfirmedToolSettings {
  bool voiceKey = false;
  bool globalVoice = false;
  bool microphone = false;
  friend bool operator==(const OnboardingConfirmedToolSettings&,
                         const OnboardingConfirmedToolSettings&) = default;
};

// What the voice test has reached.
struct OnboardingVoiceTestProgress {
  bool sessionStarted = false;
  bool samplesReceived = false;
  bool sessionEnded = false;
  bool manualTranscriptInputObserved = false;
  // The transcript holds more than whitespace.
  bool transcriptionAppeared = false;
  // The running or last attempt's result.
  FirstUseVoiceAttemptResult attemptResult = FirstUseVoiceAttemptResult::none;
  // A voice session streams now.
  bool isStreaming = false;
  friend bool operator==(const OnboardingVoiceTestProgress&,
                         const OnboardingVoiceTestProgress&) = default;
};

// The transcript editor's text and what the window asks of it.
struct OnboardingTranscriptState {
  std::string text;
  // Each new value asks the editor to take the keyboard focus, or to commit its marked text.
  std::int64_t focusRequest = 0;
  std::int64_t commitRequest = 0;
  // The editor has the keyboard focus, as it last reported.
  bool firstResponder = false;
  friend bool operator==(const OnboardingTranscriptState&,
                         const OnboardingTranscriptState&) = default;
};

// ---- The window's frame and what every page shares ----

class OnboardingWindowSource {
 public:
  virtual ~OnboardingWindowSource() = default;

  // Raised after anything a page of any family reads may have changed: the window asks again
  // and changes only what differs from what it shows. Not raised for the runtime tick unless the
  // secure-input warning falls due or lapses with it.
  virtual lumaro::Signal<>& changed() = 0;
  // Raised after the chosen language or locale changed: every text is looked up again.
  virtual lumaro::Signal<>& textsChanged() = 0;
  // The texts in the chosen language, their locale and the resources they come with.
  virtual const LocalizationStore& texts() const = 0;
  // The queue the window runs on.
  virtual lumaro::MainQueue& mainQueue() const = 0;
  // The test seam the controls register with; none in the ordinary window.
  virtual OnboardingInteractionProbe* interactionProbe() const = 0;

  // The stored step and choices.
  virtual OnboardingStep step() const = 0;
  virtual OnboardingControlMethod controlMethod() const = 0;
  virtual OnboardingControlSource controlSource() const = 0;
  virtual OnboardingVoiceTool voiceTool() const = 0;
  // The model of the selected remote profile; none without one.
  virtual std::optional<XiaomiRemoteModel> selectedRemoteModel() const = 0;
  // The offered sources that are physical remotes, in their order.
  virtual std::vector<OnboardingControlSource> physicalControlSources() const = 0;

  // Whether Continue may leave the current step, and what blocks it.
  virtual bool canContinue() const = 0;
  virtual std::optional<FirstUseFailureReason> failureReason() const = 0;
  // Whether the recovery card of `reason` stands below the page rather than in it.
  virtual bool showsStandaloneRecoveryCard(FirstUseFailureReason reason) const = 0;
  // The gesture the recovery texts name: the stored preference, else the plan's, else hold.
  virtual VoiceGestureMode effectivePreferredGesture() const = 0;
  // The guide screenshot shown over the whole window.
  virtual std::optional<std::string> zoomedGuideImageResourceName() const = 0;

  // What the status panel checks besides the step: the facts of the gate, the output devices
  // that can carry the voice (in the coordinator's order), whether the audio step is ready, and
  // whether custom button mapping is on.
  virtual OnboardingCapabilities capabilities() const = 0;
  virtual std::vector<AudioDeviceInfo> supportedAudioDevices() const = 0;
  virtual bool audioReady() const = 0;
  virtual bool customMappingEnabled() const = 0;
  // The web remote session's state.
  virtual lumaro_mac_remote_core::WebRemoteSessionState webRemoteState() const = 0;
  // The user's confirmation that the phone app is installed.
  virtual bool phoneAppInstalledConfirmed() const = 0;
};

class OnboardingWindowRequests {
 public:
  virtual ~OnboardingWindowRequests() = default;

  // Back to `target`, and Continue (nothing while the gate is closed).
  virtual void goBack(OnboardingStep target) = 0;
  virtual void continueFlow() = 0;
  // A link's address: opened, or recorded by the probe when there is one.
  virtual void openAddress(const std::string& address) = 0;
  // Zooms a guide screenshot over the window; none closes it.
  virtual void setZoomedGuideImageResourceName(std::optional<std::string> resourceName) = 0;
  // A recovery card's repair of `reason`, and its copy of the diagnostic report in the texts'
  // language.
  virtual void performRecovery(FirstUseFailureReason reason) = 0;
  virtual void copyDiagnosticSummary() = 0;
  // The phone app's installation confirmed, or not.
  virtual void setPhoneAppInstalledConfirmed(bool confirmed) = 0;
};

// ---- The pages that set up the control ----

class OnboardingSetupSource {
 public:
  virtual ~OnboardingSetupSource() = default;

  // The stored Siri Remote generation.
  virtual std::optional<OnboardingAppleRemoteGeneration> appleRemoteGeneration() const = 0;
  // The offered companions, and whether they are unfolded.
  virtual std::vector<OnboardingControlSource> alternativeControlSources() const = 0;
  virtual bool showsAlternativeControlSources() const = 0;
  // The permissions as the window last read them.
  virtual lumaro::platform::BluetoothAuthorization bluetoothAuthorization() const = 0;
  virtual bool inputMonitoringGranted() const = 0;
  virtual bool accessibilityGranted() const = 0;
  // The chosen control is connected (on the remote step, a button seen counts).
  virtual bool selectedControlConnected() const = 0;
  // The buttons seen on this visit of the remote step, and the remote's voice and control
  // inputs.
  virtual std::set<RemoteButton> observedRemoteButtons() const = 0;
  virtual FirstUseRemoteInputDiagnostic remoteInputDiagnostic() const = 0;
  // The buttons tried on the controls step.
  virtual std::set<RemoteButton> testedControlButtons() const = 0;
  // Secure keyboard entry holds the connected remote's buttons back.
  virtual bool showsSecureInputWarning() const = 0;
  // Where the Chromecast remote's button check may be skipped to now.
  virtual std::optional<OnboardingStep> chromecastButtonCheckDeferral() const = 0;
  virtual OnboardingHCIChannelState hciChannel() const = 0;
};

class OnboardingSetupRequests {
 public:
  virtual ~OnboardingSetupRequests() = default;

  virtual void selectControlSource(OnboardingControlSource source) = 0;
  virtual void selectAppleRemote(OnboardingAppleRemoteGeneration generation) = 0;
  virtual void toggleAlternativeControlSources() = 0;
  virtual void selectControlMethod(OnboardingControlMethod method) = 0;
  virtual void requestBluetoothPermission() = 0;
  virtual void requestInputMonitoringPermission() = 0;
  virtual void requestAccessibilityPermission() = 0;
  // The secure-input warning's Recheck.
  virtual void recheckSecureInput() = 0;
  // The HCI channel's switch, and its authorization.
  virtual void setK4HCIEnabled(bool enabled) = 0;
  virtual void authorizeK4HCI() = 0;
  // Skips the Chromecast remote's button check to `destination`, while that still holds.
  virtual void deferChromecastButtonCheck(OnboardingStep destination) = 0;
  virtual void retryWebRemote() = 0;
};

// ---- The voice pages ----

class OnboardingVoiceSource {
 public:
  virtual ~OnboardingVoiceSource() = default;

  // The stored output device's identifier.
  virtual std::string selectedAudioDeviceUID() const = 0;
  // The virtual output plays now, and what it reports about itself.
  virtual bool isAudioOutputReady() const = 0;
  virtual LocalizedMessage audioStatus() const = 0;
  // The stored output level in percent, shown and followed by the gain card's slider.
  virtual const lumaro::Published<double>& outputVolumePercent() const = 0;
  // Which voice tools are installed; all recognised ones are known to be missing.
  virtual std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability> voiceToolAvailability()
      const = 0;
  virtual bool allRecognizedVoiceToolsUnavailable() const = 0;
  virtual OnboardingGuideProgress guideProgress() const = 0;
  // How the remote's voice button will drive the chosen tool.
  virtual std::optional<OnboardingVoicePairingPlan> proposedPairingPlan() const = 0;
  // Whether the chosen tool runs, as last read, and whether that is enough.
  virtual std::optional<OnboardingVoiceToolRuntimeState> selectedVoiceToolRuntimeState() const = 0;
  virtual bool selectedVoiceToolRuntimeReady() const = 0;
  virtual VoiceGestureMode resolvedVoiceGestureMode() const = 0;
  virtual OnboardingConfirmedToolSettings toolConfirmations() const = 0;
  virtual OnboardingVoiceTestProgress voiceTestProgress() const = 0;
  virtual OnboardingTranscriptState transcript() const = 0;
};

class OnboardingVoiceRequests {
 public:
  virtual ~OnboardingVoiceRequests() = default;

  virtual void selectAudioDevice(const std::string& uid) = 0;
  // The driver's installation guide, in the texts' language.
  virtual void openAudioInstallGuide() = 0;
  // The gain slider's new level, and the start (true) or end (false) of its drag.
  virtual void updateOutputVolumePercent(double percent) = 0;
  virtual void logOnboardingVolumeEditing(bool editing) = 0;
  virtual void selectVoiceTool(OnboardingVoiceTool tool) = 0;
  virtual void selectPreferredGesture(VoiceGestureMode gesture) = 0;
  virtual void selectInputMethodGuideStep(int position) = 0;
  virtual void openKeyboardSettings() = 0;
  virtual void activateSelectedInputMethod() = 0;
  virtual void openSelectedVoiceTool() = 0;
  virtual void setExternalToolVoiceKeyConfirmed(bool confirmed) = 0;
  virtual void setExternalToolGlobalVoiceConfirmed(bool confirmed) = 0;
  virtual void setExternalToolMicrophoneConfirmed(bool confirmed) = 0;
  // The transcript editor: its new text, the text it keeps as a candidate, its focus, and the
  // page's request that it take the focus.
  virtual void setTranscript(std::string text) = 0;
  virtual void captureVoiceTranscriptCandidate(std::string_view text) = 0;
  virtual void updateTranscriptFocus(OnboardingTranscriptFocusSnapshot snapshot) = 0;
  virtual void requestTranscriptFocus() = 0;
};

// The ports of one window, all outliving its views.
struct OnboardingPagePorts {
  OnboardingWindowSource& window;
  OnboardingWindowRequests& windowRequests;
  OnboardingSetupSource& setup;
  OnboardingSetupRequests& setupRequests;
  OnboardingVoiceSource& voice;
  OnboardingVoiceRequests& voiceRequests;
};

}  // namespace kestrune
