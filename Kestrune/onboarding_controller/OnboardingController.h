#pragma once

// The onboarding window's controller: the state the window keeps while it is shown, its events
// (appearing, two refresh timers, the application's activation and launch deep links, the
// coordinator's and the settings' changes) with the work of entering each step, the Continue
// gate of each step with Continue and Back, the failure reason the pages show, the control
// sources with the chosen remote's connection and inputs, and the voice tool's binding and
// launch. The step and the choices live in the settings store; what the window needs of the
// coordinator it reaches through its port, and of the shell through its activity. Qt-free: the
// window's pages read it and call it; the window makes one while it is shown and drops it with
// the page. A facade: its members are what the pages and the shell call, grouped by role below,
// one block per role, and each forwards to the role object that owns that role's slice of the
// state and its work (one folder per role); what only the window's events and the other roles
// ask of a role stays on the role. The roles, the adapters through which they reach one another
// and the state are made, owned and wired by its assembly (OnboardingControllerAssembly.h),
// which it holds for its life. Main queue only: a launch completion or permission reading that
// arrives later does nothing once the controller is gone.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding/OnboardingPolicies.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"
#include "Kestrune/onboarding_controller/OnboardingControllerState.h"
#include "Kestrune/onboarding_controller/OnboardingTranscriptFocusSnapshot.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class InputSession;
class Pasteboard;
class RandomSource;
class UserDefaults;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class DiagnosticSummarySink;
class GeneralPreferencesStore;
class LocalizationStore;
class OnboardingApplicationActivity;
class OnboardingControllerAssembly;
class OnboardingCoordinator;
class OnboardingInputSourceSwitcher;
class OnboardingSettingsStore;
class OnboardingVoiceTools;
class PermissionStatusProbe;
class ProfileBindingStore;
class PublicDiagnosticEventSink;
class VoiceAudioSettingsStore;
struct FirstUseSystemFacts;
struct OnboardingInteractionProbe;

class OnboardingController final {
 public:
  // Everything referenced outlives the controller.
  struct Dependencies {
    // The queue the window runs on; its clock gives the dates of events and the uptime.
    lumaro::MainQueue& mainQueue;
    lumaro::platform::RandomSource& random;
    // The settings the window reads and writes: the flow's step, choices and first-use events;
    // the output device, level and voice key; the Siri Remote's need of the user and custom
    // mapping; the selected remote profile, read only.
    OnboardingSettingsStore& onboarding;
    VoiceAudioSettingsStore& voiceAudio;
    GeneralPreferencesStore& preferences;
    const ProfileBindingStore& profiles;
    // Takes the voice test's public diagnostic events.
    PublicDiagnosticEventSink& events;
    OnboardingCoordinator& coordinator;
    // Finds, watches and launches the voice tools.
    const OnboardingVoiceTools& voiceTools;
    // The application's defaults, through which the system's Fn-key setting is read.
    const lumaro::platform::UserDefaults& defaults;
    // Opens the System Settings pages.
    const lumaro::platform::Workspace& workspace;
    // Reads the three permissions; shared with the rest of the application.
    PermissionStatusProbe& permissionProbe;
    // Tells which keyboard input source is current.
    const OnboardingInputSourceSwitcher& inputSourceSwitcher;
    // The system's event services, which tell whether secure keyboard entry is on.
    const lumaro::platform::InputSession& inputSession;
    // The application's activity and its launch deep links, as the shell reports them.
    OnboardingApplicationActivity& application;
    // Takes the diagnostic report the user copies.
    lumaro::platform::Pasteboard& pasteboard;
    // Logs the copied report line by line (the diagnostic logger).
    DiagnosticSummarySink& summaries;
    // The process and the build, as the shell read them once, for the report.
    const FirstUseSystemFacts& systemFacts;
    // Where the platform's fixed paths are looked up (the Siri Remote component's installer
    // receipt); none on a host that has none of them.
    std::optional<std::filesystem::path> systemRoot;
    // Whether the event being delivered now is a key-down of the keyboard itself, rather than
    // one a process posted; the transcript editor answers it while it hands over a text change.
    std::function<bool()> deliveringHardwareKeyDown;
  };

  // What the screenshot renderer fixes instead of reading it; the ordinary window sets none.
  struct Options {
    // Decides the Continue gate of the complete step; true also clears its failure reason.
    std::optional<bool> completeRuntimeReadyOverride;
    // Whether the window may change the current keyboard input source.
    bool allowsInputSourceSwitching = true;
    // Replaces the Fn-key reading; while set the Fn key's setting is not read again.
    std::optional<bool> systemFunctionKeyAvailableOverride;
    // Replaces the detection of installed voice tools.
    std::optional<std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>>
        voiceToolAvailabilityOverride;
    // Replaces the observed voice and control inputs of the remote.
    std::optional<FirstUseRemoteInputDiagnostic> remoteInputDiagnosticOverride;
    // Shared with a test harness, which reads what it records while the window runs.
    std::shared_ptr<OnboardingInteractionProbe> interactionProbe;
    // Replaces the check of the Siri Remote component's installer receipt.
    std::optional<bool> siriRemotePackageInstalled;
    // Replaces the check whether the Siri Remote component is installed.
    std::optional<bool> siriRemoteComponentInstalledOverride;
    // Replaces the check that the window is in front before a timed permission refresh.
    std::optional<bool> permissionRefreshInForegroundOverride;
    // The guide step shown and the screenshot zoomed when the window opens.
    std::optional<int> selectedInputMethodGuideStep;
    std::optional<std::string> zoomedGuideImageResourceName;
    // The phone app's installation counts as confirmed when the window opens.
    bool didConfirmPhoneAppInstalled = false;
    // The control sources the remote-availability page offers, in its order.
    std::vector<OnboardingControlSource> selectableControlSources{
        OnboardingControlSource::xiaomiRemote, OnboardingControlSource::chromecastRemote};
  };

  // Takes the defaults that are read when the window opens: the installed voice tools, the Fn
  // key's setting, the pending voice-key migration and the Siri Remote component's receipt.
  OnboardingController(Dependencies dependencies, Options options);
  // The same over an assembly made first (not null), so that its maker keeps reaching the roles.
  explicit OnboardingController(std::unique_ptr<OnboardingControllerAssembly> assembly);
  ~OnboardingController();
  OnboardingController(const OnboardingController&) = delete;
  OnboardingController& operator=(const OnboardingController&) = delete;

  // ---- State and what the window was made with ----

  const OnboardingControllerState& state() const;
  // Raised after each operation that changed the state.
  lumaro::Signal<>& stateChanged();
  const Options& options() const;
  OnboardingInteractionProbe* interactionProbe() const;
  // What the window's pages read and observe of the coordinator, and the queue they run on.
  OnboardingCoordinator& coordinator() const;
  lumaro::MainQueue& mainQueue() const;
  // Opens an address, or hands it to the probe when there is one (the pages' links).
  void openAddress(const std::string& address);

  // ---- The Continue gate and navigation (navigation/, audio_step/) ----

  // The facts the gate and the first-use diagnostics decide on, read afresh on every call.
  OnboardingCapabilities capabilities() const;
  // The chosen control is connected; on the remote step a button seen from a physical remote
  // counts as a connection.
  bool selectedControlConnected() const;
  // The audio step is ready: a listed device is chosen and the output plays on it, or will be
  // started when a voice session needs it (the companion methods and the Siri Remote).
  bool onboardingAudioReady() const;
  // The chosen voice tool runs, when it is an application; always for the input methods.
  bool selectedVoiceToolRuntimeReady() const;
  // Whether Continue may leave the current step.
  bool canContinue() const;
  // Records the step as passed and moves to the next one; nothing while the gate is closed.
  void continueFlow();
  // Returns to `target`, first putting back the voice configuration a staged trial changed.
  void goBack(OnboardingStep target);
  // What blocks the current step, or none.
  std::optional<FirstUseFailureReason> failureReason() const;
  // Whether the recovery card of `reason` stands below the page rather than in it.
  bool shouldShowStandaloneRecoveryCard(FirstUseFailureReason reason) const;
  // The coordinator's output devices that can carry the voice, in its order.
  std::vector<AudioDeviceInfo> supportedAudioDevices() const;

  // ---- What the pages set directly (voice_tool_page/, control_sources/, audio_step/) ----

  // The guide screenshot shown over the whole window; none closes it.
  void setZoomedGuideImageResourceName(std::optional<std::string> resourceName);
  // The user's confirmation that the phone app is installed.
  void setPhoneAppInstalledConfirmed(bool confirmed);
  // The audio page's choice of an output device: stores its identifier every time, also for
  // the device already chosen, then asks the coordinator to play into the stored device again.
  void selectAudioDevice(const std::string& uid);
  // The audio page's installation guide of the driver, in the store's language; nothing at
  // all with a probe, whose button is only registered.
  void openAudioInstallGuide(const LocalizationStore& texts);
  // A drag of the output level slider began (true) or ended (false): one log line with the
  // stored level at this moment.
  void logOnboardingVolumeEditing(bool editing);

  // ---- The voice tool's binding and launch (voice_tool/, voice_tool_page/) ----

  // How the remote's voice button will drive the chosen tool, always with the Fn key: from the
  // staged binding of the tool, else its verified one, else its documented default.
  std::optional<OnboardingVoicePairingPlan> proposedPairingPlan() const;
  // Doubao, WeChat, Typeless and Melra are all known to be not installed.
  bool allRecognizedVoiceToolsUnavailable() const;
  VoiceGestureMode resolvedVoiceGestureMode() const;
  // The user's request to open the chosen tool, brought to the front.
  void openSelectedVoiceTool();

  // ---- The voice-tool page's choices (voice_tool_page/, voice_tool/) ----

  // Stores the tool (a new one starts its trial, binding preference and gesture afresh), logs
  // the choice, restarts the guide and reads the input method and the Fn key again; all of it
  // also for the tool already stored.
  void selectVoiceTool(OnboardingVoiceTool tool);
  // The gesture the chooser marks: the stored preference, else the plan's, else hold. Unlike
  // resolvedVoiceGestureMode the preference comes before the plan.
  VoiceGestureMode effectivePreferredGesture() const;
  // The chooser's choice, stored as the preferred gesture.
  void selectPreferredGesture(VoiceGestureMode gesture);
  // Shows the guide step at `position` and marks its id as done; nothing is logged.
  void selectInputMethodGuideStep(int position);
  // Opens the system's keyboard settings, or hands their address to the probe.
  void openKeyboardSettings();
  // The guide's button: makes the chosen input method current (enabling it when installed but
  // disabled) and logs the outcome. Only on the voice-tool step for Doubao and WeChat; where
  // switching is not allowed it only shows the method as selected.
  void activateSelectedInputMethod();

  // ---- The window's events (events/) ----

  // The window is shown: starts the Siri Remote's trial, logs whether it is offered, reads the
  // permissions and the voice tools, prepares the stored step and samples secure keyboard entry.
  // From now until the controller goes the coordinator, the settings and the shell are observed
  // and two timers run: every second the runtime state, every two seconds the permissions
  // while the application is active.
  void appear();

  // ---- The control sources offered (control_sources/) ----

  // The offered sources that are physical remotes, and those that are companions.
  std::vector<OnboardingControlSource> availablePhysicalControlSources() const;
  std::vector<OnboardingControlSource> availableAlternativeControlSources() const;
  // Stores the source (with the method and availability it implies) and its voice gesture,
  // and starts the remote's observation afresh.
  void selectControlSource(OnboardingControlSource source);
  // Stores the Siri Remote's generation, selects the Siri Remote and switches it on for
  // onboarding; nothing while the Siri Remote is not offered.
  void selectAppleRemote(OnboardingAppleRemoteGeneration generation);
  // The remote-availability page's expansion row: unfolds or folds the companions.
  void toggleAlternativeControlSources();
  // The control-method page's choice: switches off the connection of the method being left,
  // stores the method (with the source it implies) and starts the remote's observation afresh.
  // Nothing at all for the method already stored.
  void selectControlMethod(OnboardingControlMethod method);

  // ---- The permissions page's requests (permissions/) ----

  // Each does nothing at all while an interaction probe is present. Bluetooth: the privacy pane
  // once allowed; else the selected remote's reconnect, then the pane when denied or restricted.
  void requestBluetoothPermission();
  // Lets the coordinator's automatic HID permission requests through, then asks for Input
  // Monitoring and opens its pane; every time.
  void requestInputMonitoringPermission();
  // Prompts for Accessibility and opens its pane.
  void requestAccessibilityPermission();

  // ---- Help for a button check that does not progress (button_check_help/) ----

  // Raised after each tick of the one-second runtime timer, whether or not the state changed:
  // what depends on the uptime (the secure-input warning) is decided again then.
  lumaro::Signal<>& runtimeTicked();
  // On the remote and controls steps of a physical remote: secure keyboard entry is on, the
  // remote is connected and no button has counted for 3.0 s.
  bool shouldShowSecureInputWarning() const;
  // The warning's Recheck: the wait starts again, the chosen remote's input setup is applied
  // again, and 0.25 s later (unless the controller is gone) the outcome is logged.
  void recheckSecureInput();
  // Where the Chromecast remote's button check may be skipped to now (audio from the remote
  // step, complete from the controls step); none when it may not.
  std::optional<OnboardingStep> deferredChromecastButtonCheckDestination() const;
  // The deferral's click, with the destination it was offered for: nothing unless that
  // destination still holds.
  void deferChromecastButtonCheck(OnboardingStep destination);
  // The web-remote page's retry: this build has no web remote, which is recorded again
  // (remote_inputs/).
  void retryWebRemote();

  // ---- The voice test's transcript editor (voice_test/) ----

  // The transcript editor's focus as it reports it; tracks the losses of an attempt.
  void updateTranscriptFocus(OnboardingTranscriptFocusSnapshot snapshot);
  // The transcript editor's text binding: the editor's new text, typed or inserted.
  void setTranscript(std::string text);
  // Keeps non-blank text seen during an attempt as the voice tool's candidate.
  void captureVoiceTranscriptCandidate(std::string_view text);
  // Asks the transcript editor to take keyboard focus (on the voice-test step only).
  void requestTranscriptFocus();
  // The transcript holds more than whitespace.
  bool transcriptionAppeared() const;

  // ---- The voice tool's confirmations (tool_confirmations/) ----

  // The user's three confirmations of the voice tool's own settings; each change is logged.
  void setExternalToolVoiceKeyConfirmed(bool confirmed);
  void setExternalToolGlobalVoiceConfirmed(bool confirmed);
  void setExternalToolMicrophoneConfirmed(bool confirmed);

  // ---- Recovery and the diagnostic report (recovery/) ----

  // A recovery button's press: records a retry of the current step for `reason`, then repairs
  // what the reason names (a permission request, the connection, the audio output, a fresh
  // voice attempt, or the step whose readiness the complete page lost). With a probe the Input
  // Monitoring and Accessibility requests do nothing; the retry is recorded all the same.
  void performRecovery(FirstUseFailureReason reason);
  // The copy button: puts the redacted report on the pasteboard, logs that it was copied and
  // logs the report itself. Nothing at all with a probe. When the pasteboard refuses the text
  // the report is still logged, but not as copied.
  void copyDiagnosticSummary(std::string_view localeIdentifier);

 private:
  std::unique_ptr<OnboardingControllerAssembly> assembly_;
};

}  // namespace kestrune
