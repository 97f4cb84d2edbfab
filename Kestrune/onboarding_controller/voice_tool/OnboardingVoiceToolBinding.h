#pragma once

// The voice tool in the onboarding window: whether the choice is usable, the plan the remote's
// voice button drives it with, staging that plan as a trial, launching the tool, the installed
// and running states the window keeps of the tools, whether the chosen input method is the
// current input source, and what the system does with the Fn key. The choice itself lives in
// the settings store. Owned by the controller's assembly; main queue only.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"
#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"
#include "Kestrune/onboarding_controller/voice_tool/OnboardingVoiceToolState.h"

namespace lumaro {
class MainQueueScope;
}  // namespace lumaro
namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class OnboardingCoordinator;
class OnboardingInputSourceSwitcher;
class OnboardingSettingsStore;
class OnboardingVoiceTools;
struct OnboardingInteractionProbe;

class OnboardingVoiceToolBinding final : public OnboardingSliceTestPort<OnboardingVoiceToolState> {
 public:
  // Each reference outlives the role; `probe` may be null.
  struct Services {
    OnboardingSettingsStore& settings;
    OnboardingCoordinator& coordinator;
    // Finds, watches and launches the voice tools.
    const OnboardingVoiceTools& voiceTools;
    // The application's defaults, through which the system's Fn-key setting is read.
    const lumaro::platform::UserDefaults& defaults;
    // Tells which keyboard input source is current, and makes one current.
    const OnboardingInputSourceSwitcher& inputSourceSwitcher;
    OnboardingInteractionProbe* probe;
    // Whether the window may change the current keyboard input source.
    bool allowsInputSourceSwitching;
    // Replaces the Fn-key reading; while set the Fn key's setting is not read again.
    std::optional<bool> systemFunctionKeyAvailableOverride;
    // Replaces the detection of installed voice tools.
    const std::optional<std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>>&
        voiceToolAvailabilityOverride;
    lumaro::MainQueueScope& scope;
  };
  struct Writes {
    OnboardingStateSlice<OnboardingVoiceToolState> state;
  };

  // Takes the installed voice tools, the Fn key's setting and the pending voice-key migration.
  OnboardingVoiceToolBinding(Services services, Writes writes);
  OnboardingVoiceToolBinding(const OnboardingVoiceToolBinding&) = delete;
  OnboardingVoiceToolBinding& operator=(const OnboardingVoiceToolBinding&) = delete;

  // ---- The chosen tool and its binding ----

  // Melra and other always; the other tools only when detected installed.
  bool voiceToolSelectionIsValid() const;
  // How the remote's voice button will drive the chosen tool, always with the Fn key: from the
  // staged binding of the tool, else its verified one, else its documented default.
  std::optional<OnboardingVoicePairingPlan> proposedPairingPlan() const;
  // Doubao, WeChat, Typeless and Melra are all known to be not installed.
  bool allRecognizedVoiceToolsUnavailable() const;
  VoiceGestureMode resolvedVoiceGestureMode() const;
  // The voice key the voice tool should listen to, "<key>_<gesture>", or "unresolved".
  std::string externalToolExpectedVoiceKeyDiagnosticValue() const;
  // Stages the proposed plan as a trial and applies its voice key, with the documented default
  // binding preference only.
  void stageCurrentDocumentedPairingPlanIfPossible();

  // ---- The tools' installed and running states ----

  // The chosen voice tool runs, when it is an application; always for the input methods.
  bool selectedVoiceToolRuntimeReady() const;
  // Launches Typeless or Melra in the background unless it runs; nothing for the other tools.
  void ensureSelectedVoiceToolRunning();
  // The user's request to open the chosen tool, brought to the front.
  void openSelectedVoiceTool();
  // Whether each of doubao, weixin, typeless, melra and other is installed now.
  std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability> detectVoiceToolAvailability()
      const;
  // Rewrites the installed map (the override when set), then the chosen tool's run state.
  void refreshVoiceToolAvailability();
  // Reads whether the chosen tool runs; the other tools' entries stay.
  void refreshSelectedVoiceToolRuntimeState();

  // ---- The input method and the Fn key ----

  // On the voice-tool step: whether the chosen input method is the current input source.
  void refreshSelectedInputMethodStatus();
  // The guide's button: makes the chosen input method current (enabling it when installed but
  // disabled) and logs the outcome. Only on the voice-tool step for Doubao and WeChat; where
  // switching is not allowed it only shows the method as selected.
  void activateSelectedInputMethod();
  // Reads what the system does with the Fn key, unless the reading is fixed.
  void refreshSystemFunctionKeyUsage();
  // The Fn key is free for the voice key: the fixed reading, else the last one.
  bool systemFunctionKeyAvailable() const;

 private:
  void arrange(const OnboardingVoiceToolState& arranged) override;

  // Launches the chosen tool; the completion logs "ONBOARDING VOICE_TOOL <event> ..." and
  // refreshes its run state on the main queue.
  void launchSelectedVoiceTool(bool activates, std::string_view event);

  OnboardingSettingsStore& settings_;
  OnboardingCoordinator& coordinator_;
  const OnboardingVoiceTools& voiceTools_;
  const lumaro::platform::UserDefaults& defaults_;
  const OnboardingInputSourceSwitcher& inputSourceSwitcher_;
  OnboardingInteractionProbe* probe_;
  bool allowsInputSourceSwitching_;
  std::optional<bool> systemFunctionKeyAvailableOverride_;
  const std::optional<std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>>&
      voiceToolAvailabilityOverride_;
  lumaro::MainQueueScope& scope_;
  OnboardingStateSlice<OnboardingVoiceToolState> state_;
};

}  // namespace kestrune
