#include "ViewKit/Color.h"

#include <gtest/gtest.h>

namespace lumaro::viewkit {
namespace {

constexpr DynamicColor kTestAccent{"testAccent", {0.7, 0.22, 0.075, 1}, {1.0, 0.49, 0.25, 1}};

TEST(ColorTests, DynamicColorTakesTheValueOfTheAppearance) {
  EXPECT_EQ(kTestAccent.resolved(Appearance::light), (Rgba{0.7, 0.22, 0.075, 1}));
  EXPECT_EQ(kTestAccent.resolved(Appearance::dark), (Rgba{1.0, 0.49, 0.25, 1}));
}

TEST(ColorTests, OpacityIsFoldedIntoAlpha) {
  const Rgba resolved = resolve(ColorSpec::dynamic(kTestAccent, 0.065), Appearance::light);
  EXPECT_DOUBLE_EQ(resolved.alpha, 0.065);
  EXPECT_DOUBLE_EQ(resolved.red, 0.7);
  EXPECT_DOUBLE_EQ(
      resolve(ColorSpec::dynamic(kTestAccent, 0.5).withOpacity(0.5), Appearance::dark).alpha, 0.25);
}

TEST(ColorTests, SystemAccentIsTheAccentOfTheEnvironment) {
  EXPECT_EQ(resolve(ColorSpec::system(SystemColor::accent), Appearance::dark, kTestAccent),
            kTestAccent.dark);
  EXPECT_EQ(resolve(ColorSpec::system(SystemColor::accent), Appearance::light),
            kDefaultAccent.light);
}

TEST(ColorTests, SystemColoursDifferBetweenAppearances) {
  for (SystemColor color :
       {SystemColor::primary, SystemColor::secondary, SystemColor::quaternaryFill,
        SystemColor::windowBackground, SystemColor::textBackground, SystemColor::separator,
        SystemColor::controlBackground}) {
    SCOPED_TRACE(std::string(colorName(ColorSpec::system(color))));
    EXPECT_NE(resolve(ColorSpec::system(color), Appearance::light),
              resolve(ColorSpec::system(color), Appearance::dark));
  }
}

}  // namespace
}  // namespace lumaro::viewkit
