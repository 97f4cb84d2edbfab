#include "Kestrune/onboarding_controller/OnboardingInputMethodGuide.h"

namespace kestrune {

namespace {

using GuideStep = OnboardingInputMethodGuideStep;

GuideStep screenshotStep(int id, const char* titleKey, const char* resourceName) {
  return GuideStep{id, titleKey, GuideStep::Screenshot{resourceName}};
}

GuideStep instructionStep(int id, const std::string& titleKey, const char* systemImage) {
  return GuideStep{id, titleKey, GuideStep::Instruction{systemImage, titleKey + ".detail"}};
}

}  // namespace

std::vector<OnboardingInputMethodGuideStep> inputMethodGuideSteps(OnboardingVoiceTool tool) {
  std::vector<GuideStep> steps;
  switch (tool) {
    case OnboardingVoiceTool::unselected:
      return steps;
    case OnboardingVoiceTool::doubao:
      steps = {
          screenshotStep(1, "onboarding.voice_tool.guide.select_doubao", "doubao-menu"),
          screenshotStep(2, "onboarding.voice_tool.guide.configure_doubao", "doubao-settings")};
      break;
    case OnboardingVoiceTool::weixin:
      steps = {screenshotStep(1, "onboarding.voice_tool.guide.select_weixin", "weixin-input-menu"),
               screenshotStep(2, "onboarding.voice_tool.guide.configure_weixin",
                              "weixin-input-settings")};
      break;
    case OnboardingVoiceTool::melra:
      steps = {screenshotStep(1, "onboarding.voice_tool.guide.open_melra", "melra-step-1"),
               screenshotStep(2, "onboarding.voice_tool.guide.configure_melra", "melra-step-2")};
      break;
    case OnboardingVoiceTool::typeless:
      steps = {
          instructionStep(1, "onboarding.voice_tool.guide.open_typeless", "waveform.badge.mic"),
          instructionStep(2, "onboarding.voice_tool.guide.configure_typeless", "hand.tap.fill")};
      break;
    case OnboardingVoiceTool::other:
      steps = {instructionStep(1, "onboarding.voice_tool.guide.open_other", "mic.fill"),
               instructionStep(2, "onboarding.voice_tool.guide.configure_other", "globe")};
      break;
  }
  steps.push_back(GuideStep{3, "onboarding.voice_tool.guide.release_system_fn",
                            GuideStep::SystemFunctionKey{}});
  steps.push_back(
      screenshotStep(4, "onboarding.voice_tool.guide.release_wechat_fn", "weixin-app-shortcuts"));
  return steps;
}

}  // namespace kestrune
