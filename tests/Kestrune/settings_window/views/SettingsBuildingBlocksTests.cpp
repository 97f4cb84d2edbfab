#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"

#include <gtest/gtest.h>

#include "ViewKit/Button.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;

TEST(SettingsBuildingBlocksTests, PlainLookGivesBorderedButtons) {
  const SettingsVisualRenderingPolicy policy({}, false);
  Button standard;
  compatibilityButtonStyle(&standard, CompatibilityButtonStyle::standard, policy);
  EXPECT_EQ(standard.buttonStyle(), ButtonStyle::bordered);
  Button prominent;
  compatibilityButtonStyle(&prominent, CompatibilityButtonStyle::prominent, policy);
  EXPECT_EQ(prominent.buttonStyle(), ButtonStyle::borderedProminent);
}

TEST(SettingsBuildingBlocksTests, FocusEffectIsSwitchedOff) {
  Button button;
  ASSERT_TRUE(button.isFocusEffectEnabled());
  compatibilityFocusEffectDisabled(&button);
  EXPECT_FALSE(button.isFocusEffectEnabled());
}

}  // namespace
}  // namespace kestrune
