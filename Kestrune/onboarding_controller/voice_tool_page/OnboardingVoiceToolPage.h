#pragma once

// The voice-tool page's choices in the onboarding window: the tool, the voice gesture, the
// input-method guide's steps and its zoomed screenshot, and the keyboard settings that free the
// Fn key. The tool and the gesture live in the settings store; the role keeps the guide's
// progress. Owned by the controller's assembly; main queue only.

#include <optional>
#include <string>

#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding_controller/OnboardingSliceTestPort.h"
#include "Kestrune/onboarding_controller/OnboardingStateSlice.h"
#include "Kestrune/onboarding_controller/voice_tool_page/OnboardingGuideState.h"

namespace kestrune {

class OnboardingSettingsStore;
class OnboardingLinks;
class OnboardingVoiceToolPagePort;
struct OnboardingInteractionProbe;

class OnboardingVoiceToolPage final : public OnboardingSliceTestPort<OnboardingGuideState> {
 public:
  // Each reference outlives the role; `probe` may be null.
  struct Services {
    OnboardingSettingsStore& settings;
    const OnboardingLinks& links;
    // Records each new zoomed screenshot.
    OnboardingInteractionProbe* probe;
    // The guide step shown and the screenshot zoomed when the window opens.
    std::optional<int> selectedInputMethodGuideStep;
    std::optional<std::string> zoomedGuideImageResourceName;
  };
  struct Writes {
    OnboardingStateSlice<OnboardingGuideState> state;
  };

  OnboardingVoiceToolPage(Services services, Writes writes, OnboardingVoiceToolPagePort& port);
  OnboardingVoiceToolPage(const OnboardingVoiceToolPage&) = delete;
  OnboardingVoiceToolPage& operator=(const OnboardingVoiceToolPage&) = delete;

  // Stores the tool (a new one starts its trial, binding preference and gesture afresh), logs
  // the choice, restarts the guide and reads the input method and the Fn key again; all of it
  // also for the tool already stored.
  void selectVoiceTool(OnboardingVoiceTool tool);
  // The gesture the chooser marks: the stored preference, else the plan's, else hold.
  VoiceGestureMode effectivePreferredGesture() const;
  // The chooser's choice, stored as the preferred gesture.
  void selectPreferredGesture(VoiceGestureMode gesture);
  // Shows the guide step at `position` and marks its id as done; nothing is logged.
  void selectInputMethodGuideStep(int position);
  // Every step of the chosen tool's guide has been opened (never for no tool).
  bool inputMethodGuideStepsCompleted() const;
  // The guide screenshot shown over the whole window; none closes it. A new one is recorded
  // with the probe.
  void setZoomedGuideImageResourceName(std::optional<std::string> resourceName);
  // Opens the system's keyboard settings, or hands their address to the probe.
  void openKeyboardSettings();

 private:
  void arrange(const OnboardingGuideState& arranged) override;
  // Applies `change`; a new zoomed screenshot is recorded with the probe before the change is
  // announced.
  template <class Change>
  void update(Change&& change);

  OnboardingSettingsStore& settings_;
  const OnboardingLinks& links_;
  OnboardingInteractionProbe* probe_;
  OnboardingVoiceToolPagePort& port_;
  OnboardingStateSlice<OnboardingGuideState> state_;
};

}  // namespace kestrune
