#include "Kestrune/onboarding/VoiceToolAdapterProfile.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(VoiceToolAdapterProfile, EachToolsGesturesAndKeys) {
  using enum VoiceGestureMode;
  const VoiceToolAdapterProfile melra =
      VoiceToolAdapterProfile::profile(OnboardingVoiceTool::melra);
  EXPECT_TRUE(melra.supportedGestures.contains(hold));
  EXPECT_FALSE(melra.defaultShortcuts.contains(hold)) << "supported without a default key";
  EXPECT_EQ(melra.defaultGesture, toggle);

  const VoiceToolAdapterProfile typeless =
      VoiceToolAdapterProfile::profile(OnboardingVoiceTool::typeless);
  EXPECT_EQ(typeless.supportedGestures, std::set<VoiceGestureMode>{toggle});
  EXPECT_EQ(typeless.integrationKind, VoiceToolIntegrationKind::applicationBundle);

  VoiceToolAdapterProfile doubao = VoiceToolAdapterProfile::profile(OnboardingVoiceTool::doubao);
  VoiceToolAdapterProfile weixin = VoiceToolAdapterProfile::profile(OnboardingVoiceTool::weixin);
  EXPECT_EQ(doubao.evidenceState, VoiceToolEvidenceState::verified);
  EXPECT_EQ(weixin.evidenceState, VoiceToolEvidenceState::pending);
  weixin.tool = doubao.tool;
  weixin.evidenceState = doubao.evidenceState;
  EXPECT_EQ(weixin, doubao) << "the two input methods differ only in their evidence";

  const VoiceToolAdapterProfile other =
      VoiceToolAdapterProfile::profile(OnboardingVoiceTool::other);
  EXPECT_EQ(other.defaultShortcuts.at(hold), VoiceKeyMode::function);
  EXPECT_EQ(other.defaultShortcuts.at(toggle), VoiceKeyMode::function);

  const VoiceToolAdapterProfile none =
      VoiceToolAdapterProfile::profile(OnboardingVoiceTool::unselected);
  EXPECT_TRUE(none.supportedGestures.empty());
  EXPECT_FALSE(none.defaultGesture);
  EXPECT_EQ(none.integrationKind, VoiceToolIntegrationKind::none);
}

}  // namespace
}  // namespace kestrune
