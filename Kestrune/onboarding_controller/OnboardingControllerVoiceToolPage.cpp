// The voice-tool page's choices: the tool, the voice gesture, the guide's steps, the keyboard
// settings that free the Fn key, and making the chosen input method the current input source.

#include <string>
#include <string_view>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInputMethodGuide.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

constexpr std::string_view kKeyboardSettingsAddress =
    "x-apple.systempreferences:com.apple.Keyboard-Settings.extension";

}  // namespace

void OnboardingController::selectVoiceTool(OnboardingVoiceTool tool) {
  dependencies_.settings.setOnboardingVoiceTool(tool);
  // The voice key onboarding binds is always the Fn key.
  lumaro::writeLog("ONBOARDING VOICE_TOOL selected=" + std::string(lumaro::toRaw(tool)) +
                   " binding_policy=function_key");
  update([](OnboardingControllerState& state) {
    state.selectedInputMethodGuideStep.reset();
    state.completedInputMethodGuideSteps.clear();
  });
  refreshSelectedInputMethodStatus();
  refreshSystemFunctionKeyUsage();
}

VoiceGestureMode OnboardingController::effectivePreferredGesture() const {
  if (const auto preferred = dependencies_.settings.onboardingPreferredGesture.get()) {
    return *preferred;
  }
  if (const auto plan = proposedPairingPlan()) {
    return plan->binding.gestureMode;
  }
  return VoiceGestureMode::hold;
}

void OnboardingController::selectPreferredGesture(VoiceGestureMode gesture) {
  dependencies_.settings.setOnboardingPreferredGesture(gesture);
}

void OnboardingController::selectInputMethodGuideStep(int position) {
  const auto steps = inputMethodGuideSteps(dependencies_.settings.onboardingVoiceTool.get());
  update([&](OnboardingControllerState& state) {
    state.selectedInputMethodGuideStep = position;
    if (position >= 0 && static_cast<std::size_t>(position) < steps.size()) {
      state.completedInputMethodGuideSteps.insert(steps[static_cast<std::size_t>(position)].id);
    }
  });
}

void OnboardingController::openKeyboardSettings() {
  openAddress(std::string(kKeyboardSettingsAddress));
}

void OnboardingController::activateSelectedInputMethod() {
  const AppSettings& settings = dependencies_.settings;
  if (settings.onboardingStep.get() != OnboardingStep::voiceTool) {
    return;
  }
  const OnboardingVoiceTool tool = settings.onboardingVoiceTool.get();
  if (tool != OnboardingVoiceTool::doubao && tool != OnboardingVoiceTool::weixin) {
    return;
  }
  if (!options_.allowsInputSourceSwitching) {
    // Nothing on the machine may be switched: the row only shows the outcome it would reach.
    update([](OnboardingControllerState& state) {
      state.inputSourceSwitchResult = OnboardingInputSourceSwitchResult::selected;
    });
    return;
  }
  const OnboardingInputSourceSwitchResult result =
      dependencies_.inputSourceSwitcher.selectIfNeeded(tool);
  update([result](OnboardingControllerState& state) { state.inputSourceSwitchResult = result; });
  lumaro::writeLog("ONBOARDING INPUT SOURCE tool=" + std::string(lumaro::toRaw(tool)) +
                   " action=explicit_user result=" + std::string(lumaro::toRaw(result)));
}

}  // namespace kestrune
