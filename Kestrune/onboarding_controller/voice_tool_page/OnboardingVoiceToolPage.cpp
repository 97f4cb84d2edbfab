// The voice-tool page's choices: the tool, the voice gesture, the guide's steps and screenshot,
// and the keyboard settings that free the Fn key.

#include "Kestrune/onboarding_controller/voice_tool_page/OnboardingVoiceToolPage.h"

#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingInputMethodGuide.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/onboarding_controller/OnboardingLinks.h"
#include "Kestrune/onboarding_controller/voice_tool_page/OnboardingVoiceToolPagePort.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"

namespace kestrune {

namespace {

constexpr std::string_view kKeyboardSettingsAddress =
    "x-apple.systempreferences:com.apple.Keyboard-Settings.extension";

}  // namespace

OnboardingVoiceToolPage::OnboardingVoiceToolPage(Services services, Writes writes,
                                                 OnboardingVoiceToolPagePort& port)
    : settings_(services.settings),
      links_(services.links),
      probe_(services.probe),
      port_(port),
      state_(writes.state) {
  state_.start(OnboardingGuideState{
      .selectedInputMethodGuideStep = services.selectedInputMethodGuideStep,
      .completedInputMethodGuideSteps = {},
      .zoomedGuideImageResourceName = std::move(services.zoomedGuideImageResourceName),
  });
}

template <class Change>
void OnboardingVoiceToolPage::update(Change&& change) {
  state_.update(std::forward<Change>(change), [this](const OnboardingGuideState& previous) {
    if (probe_ != nullptr &&
        previous.zoomedGuideImageResourceName != state_->zoomedGuideImageResourceName) {
      probe_->recordState("guide.screenshot.zoom", state_->zoomedGuideImageResourceName);
    }
  });
}

void OnboardingVoiceToolPage::arrange(const OnboardingGuideState& arranged) {
  update([&](OnboardingGuideState& state) { state = arranged; });
}

void OnboardingVoiceToolPage::selectVoiceTool(OnboardingVoiceTool tool) {
  settings_.setOnboardingVoiceTool(tool);
  // The voice key onboarding binds is always the Fn key.
  lumaro::writeLog("ONBOARDING VOICE_TOOL selected=" + std::string(lumaro::toRaw(tool)) +
                   " binding_policy=function_key");
  update([](OnboardingGuideState& state) {
    state.selectedInputMethodGuideStep.reset();
    state.completedInputMethodGuideSteps.clear();
  });
  port_.refreshSelectedInputMethodStatus();
  port_.refreshSystemFunctionKeyUsage();
}

VoiceGestureMode OnboardingVoiceToolPage::effectivePreferredGesture() const {
  if (const auto preferred = settings_.onboardingPreferredGesture.get()) {
    return *preferred;
  }
  if (const auto plan = port_.proposedPairingPlan()) {
    return plan->binding.gestureMode;
  }
  return VoiceGestureMode::hold;
}

void OnboardingVoiceToolPage::selectPreferredGesture(VoiceGestureMode gesture) {
  settings_.setOnboardingPreferredGesture(gesture);
}

void OnboardingVoiceToolPage::selectInputMethodGuideStep(int position) {
  const auto steps = inputMethodGuideSteps(settings_.onboardingVoiceTool.get());
  update([&](OnboardingGuideState& state) {
    state.selectedInputMethodGuideStep = position;
    if (position >= 0 && static_cast<std::size_t>(position) < steps.size()) {
      state.completedInputMethodGuideSteps.insert(steps[static_cast<std::size_t>(position)].id);
    }
  });
}

bool OnboardingVoiceToolPage::inputMethodGuideStepsCompleted() const {
  const auto steps = inputMethodGuideSteps(settings_.onboardingVoiceTool.get());
  if (steps.empty()) {
    return false;
  }
  for (const OnboardingInputMethodGuideStep& step : steps) {
    if (!state_->completedInputMethodGuideSteps.contains(step.id)) {
      return false;
    }
  }
  return true;
}

void OnboardingVoiceToolPage::setZoomedGuideImageResourceName(
    std::optional<std::string> resourceName) {
  update([&](OnboardingGuideState& state) {
    state.zoomedGuideImageResourceName = std::move(resourceName);
  });
}

void OnboardingVoiceToolPage::openKeyboardSettings() {
  links_.open(std::string(kKeyboardSettingsAddress));
}

}  // namespace kestrune
