#include "Kestrune/settings_window/SettingsVisualRenderingPolicy.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

lumaro::platform::ProcessEnvironment environmentWith(lumaro::platform::EnvironmentVariables vars) {
  lumaro::platform::ProcessEnvironment environment;
  environment.variables = std::move(vars);
  return environment;
}

TEST(SettingsVisualRenderingPolicyTests, ScreenshotVariableEvenEmptySelectsThePlainLook) {
  const SettingsVisualRenderingPolicy policy(
      environmentWith({{"KESTRUNE_SETTINGS_SCREENSHOT_DIR", ""}}), /*systemOffersGlass=*/true);
  EXPECT_TRUE(policy.isScreenshotHarness());
  EXPECT_FALSE(policy.usesModernLook());
  EXPECT_FALSE(policy.usesGlassContainer());
  EXPECT_FALSE(policy.usesScrollEdgeEffect());
  EXPECT_EQ(policy.buttonLook(CompatibilityButtonStyle::standard), SettingsButtonLook::bordered);
  EXPECT_EQ(policy.buttonLook(CompatibilityButtonStyle::prominent),
            SettingsButtonLook::borderedProminent);
}

TEST(SettingsVisualRenderingPolicyTests, SystemWithoutGlassUsesBorderedStylesEitherWay) {
  for (const auto& vars : {lumaro::platform::EnvironmentVariables{},
                           lumaro::platform::EnvironmentVariables{
                               {"KESTRUNE_SETTINGS_SCREENSHOT_DIR", "/tmp/shots"}}}) {
    const SettingsVisualRenderingPolicy policy(environmentWith(vars), false);
    EXPECT_FALSE(policy.usesModernLook());
    EXPECT_EQ(policy.buttonLook(CompatibilityButtonStyle::standard), SettingsButtonLook::bordered);
  }
}

TEST(SettingsVisualRenderingPolicyTests, GlassSystemOutsideTheHarnessUsesTheModernLook) {
  const SettingsVisualRenderingPolicy policy(environmentWith({}), true);
  EXPECT_FALSE(policy.isScreenshotHarness());
  EXPECT_TRUE(policy.usesModernLook());
  EXPECT_EQ(policy.buttonLook(CompatibilityButtonStyle::standard), SettingsButtonLook::glass);
  EXPECT_EQ(policy.buttonLook(CompatibilityButtonStyle::prominent),
            SettingsButtonLook::glassProminent);
}

}  // namespace
}  // namespace kestrune
