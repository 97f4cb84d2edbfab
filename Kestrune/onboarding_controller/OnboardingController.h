#pragma once

// The onboarding window's controller: the state the window keeps while it is shown, the
// Continue gate of each step with Continue and Back, the failure reason the pages show, and the
// voice tool's binding and launch. The step and the choices live in the settings store; what the
// window needs of the coordinator it reaches through its port. Qt-free: the window's pages read
// it and call it. Its members are grouped by role, one file per role
// (OnboardingController<Role>.cpp). Main queue only: a launch completion that arrives elsewhere
// hops to the main queue and does nothing once the controller is gone.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/LifetimeToken.h"
#include "Foundation/Signal.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding/OnboardingPolicies.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"
#include "Kestrune/onboarding_controller/OnboardingControllerState.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro
namespace lumaro::platform {
class RandomSource;
class UserDefaults;
class Workspace;
}  // namespace lumaro::platform

namespace kestrune {

class AppSettings;
class OnboardingCoordinator;
class OnboardingVoiceTools;
struct OnboardingInteractionProbe;

class OnboardingController final {
 public:
  // Everything referenced outlives the controller.
  struct Dependencies {
    // The queue the window runs on; its clock gives the dates of events and the uptime.
    lumaro::MainQueue& mainQueue;
    lumaro::platform::RandomSource& random;
    AppSettings& settings;
    OnboardingCoordinator& coordinator;
    // Finds, watches and launches the voice tools.
    const OnboardingVoiceTools& voiceTools;
    // The application's defaults, through which the system's Fn-key setting is read.
    const lumaro::platform::UserDefaults& defaults;
    // Opens the System Settings pages.
    const lumaro::platform::Workspace& workspace;
    // Where the platform's fixed paths are looked up (the Siri Remote component's installer
    // receipt); none on a host that has none of them.
    std::optional<std::filesystem::path> systemRoot;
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
  };

  // Takes the defaults that are read when the window opens: the installed voice tools, the Fn
  // key's setting, the pending voice-key migration and the Siri Remote component's receipt.
  OnboardingController(Dependencies dependencies, Options options);
  ~OnboardingController();
  OnboardingController(const OnboardingController&) = delete;
  OnboardingController& operator=(const OnboardingController&) = delete;

  // ---- State (OnboardingControllerState.cpp) ----

  const OnboardingControllerState& state() const { return state_; }
  // Raised after each operation that changed the state.
  lumaro::Signal<>& stateChanged() { return stateChanged_; }
  const Options& options() const { return options_; }
  OnboardingInteractionProbe* interactionProbe() const { return options_.interactionProbe.get(); }
  // The Siri Remote component's package is installed, as found when the window opened.
  bool siriRemotePackageInstalled() const { return siriRemotePackageInstalled_; }

  // ---- The Continue gate and navigation (OnboardingControllerNavigation.cpp) ----

  // The facts the gate and the first-use diagnostics decide on, read afresh on every call.
  OnboardingCapabilities capabilities() const;
  // The chosen control is connected; on the remote step a button seen from a physical remote
  // counts as a connection.
  bool selectedControlConnected() const;
  // The chosen output device is one of the devices the audio page lists.
  bool audioOutputSelected() const;
  // The chosen voice tool runs, when it is an application; always for the input methods.
  bool selectedVoiceToolRuntimeReady() const;
  // Whether Continue may leave the current step.
  bool canContinue() const;
  // Records the step as passed and moves to the next one; nothing while the gate is closed.
  void continueFlow();
  // Returns to `target`, first putting back the voice configuration a staged trial changed.
  void goBack(OnboardingStep target);
  FirstUseDiagnosticContext diagnosticContext() const;
  // What blocks the current step, or none.
  std::optional<FirstUseFailureReason> failureReason() const;
  // Whether the recovery card of `reason` stands below the page rather than in it.
  bool shouldShowStandaloneRecoveryCard(FirstUseFailureReason reason) const;
  // The coordinator's output devices that can carry the voice, in its order.
  std::vector<AudioDeviceInfo> supportedAudioDevices() const;

  // ---- The voice tool's binding and launch (OnboardingControllerVoiceTool.cpp) ----

  // Melra and other always; the other tools only when detected installed.
  bool voiceToolSelectionIsValid() const;
  // How the remote's voice button will drive the chosen tool, always with the Fn key: from the
  // staged binding of the tool, else its verified one, else its documented default.
  std::optional<OnboardingVoicePairingPlan> proposedPairingPlan() const;
  // Every step of the chosen tool's guide has been opened (never for no tool).
  bool inputMethodGuideStepsCompleted() const;
  // Doubao, WeChat, Typeless and Melra are all known to be not installed.
  bool allRecognizedVoiceToolsUnavailable() const;
  VoiceGestureMode resolvedVoiceGestureMode() const;
  // Stages the proposed plan as a trial and applies its voice key, with the documented default
  // binding preference only.
  void stageCurrentDocumentedPairingPlanIfPossible();
  // Launches Typeless or Melra in the background unless it runs; nothing for the other tools.
  void ensureSelectedVoiceToolRunning();
  // The user's request to open the chosen tool, brought to the front.
  void openSelectedVoiceTool();
  // Whether each of doubao, weixin, typeless, melra and other is installed now.
  std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability> detectVoiceToolAvailability()
      const;
  void openBluetoothPrivacySettings();
  // Rewrites the installed map (the override when set), then the chosen tool's run state.
  void refreshVoiceToolAvailability();
  // Reads whether the chosen tool runs; the other tools' entries stay.
  void refreshSelectedVoiceToolRuntimeState();

 private:
  friend class OnboardingControllerTestPeer;

  // Applies `change` to the state and announces it when the state changed; records a new
  // zoomed screenshot with the probe.
  void update(const std::function<void(OnboardingControllerState&)>& change);
  // Launches the chosen tool; the completion logs "ONBOARDING VOICE_TOOL <event> ..." and
  // refreshes its run state on the main queue.
  void launchSelectedVoiceTool(bool activates, std::string_view event);
  // Opens an address, or hands it to the probe when there is one.
  void openAddress(const std::string& address);

  Dependencies dependencies_;
  Options options_;
  bool siriRemotePackageInstalled_ = false;
  OnboardingControllerState state_;
  lumaro::Signal<> stateChanged_;
  lumaro::LifetimeToken lifetime_;
};

}  // namespace kestrune
