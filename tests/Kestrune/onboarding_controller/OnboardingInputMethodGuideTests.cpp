// The input-method guides: every tool's own two steps, then the two shared ones.

#include "Kestrune/onboarding_controller/OnboardingInputMethodGuide.h"

#include <gtest/gtest.h>

#include <vector>

#include "Foundation/EnumTable.h"

namespace kestrune {
namespace {

using GuideTool = OnboardingVoiceTool;
using GuideStep = OnboardingInputMethodGuideStep;

TEST(OnboardingInputMethodGuide, everyToolHasFourNumberedStepsEndingWithTheSharedTwo) {
  EXPECT_TRUE(inputMethodGuideSteps(GuideTool::unselected).empty());
  const std::vector<GuideStep> shared{
      {3, "onboarding.voice_tool.guide.release_system_fn", GuideStep::SystemFunctionKey{}},
      {4, "onboarding.voice_tool.guide.release_wechat_fn",
       GuideStep::Screenshot{"weixin-app-shortcuts"}},
  };
  for (GuideTool tool : {GuideTool::doubao, GuideTool::weixin, GuideTool::typeless,
                         GuideTool::melra, GuideTool::other}) {
    SCOPED_TRACE(lumaro::toRaw(tool));
    const auto steps = inputMethodGuideSteps(tool);
    ASSERT_EQ(steps.size(), 4U);
    EXPECT_EQ(steps[0].id, 1);
    EXPECT_EQ(steps[1].id, 2);
    EXPECT_EQ(std::vector(steps.begin() + 2, steps.end()), shared);
  }
}

TEST(OnboardingInputMethodGuide, theToolsOwnStepsShowScreenshotsOrInstructions) {
  EXPECT_EQ(inputMethodGuideSteps(GuideTool::weixin)[1],
            (GuideStep{2, "onboarding.voice_tool.guide.configure_weixin",
                       GuideStep::Screenshot{"weixin-input-settings"}}));
  EXPECT_EQ(
      inputMethodGuideSteps(GuideTool::typeless)[0],
      (GuideStep{1, "onboarding.voice_tool.guide.open_typeless",
                 GuideStep::Instruction{"waveform.badge.mic",
                                        "onboarding.voice_tool.guide.open_typeless.detail"}}));
  EXPECT_EQ(inputMethodGuideSteps(GuideTool::other)[1],
            (GuideStep{2, "onboarding.voice_tool.guide.configure_other",
                       GuideStep::Instruction{
                           "globe", "onboarding.voice_tool.guide.configure_other.detail"}}));
}

}  // namespace
}  // namespace kestrune
