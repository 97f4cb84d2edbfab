#include "Kestrune/keyboard/ScrollRegionRule.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrune {
namespace {

TEST(ScrollRegionRule, AcceptsOnlyFramesThatFitTheWindow) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    NormalizedAccessibilityFrame frame;
    bool valid;
  };
  const Case cases[] = {
      {"inside", {0.1, 0.2, 0.5, 0.5}, true},
      {"whole window", {0, 0, 1, 1}, true},
      {"right edge within tolerance", {0.5, 0, 0.50009, 1}, true},
      {"bottom edge within tolerance", {0, 0.25, 1, 0.7501}, true},
      {"right edge past tolerance", {0.5, 0, 0.5002, 1}, false},
      {"zero width", {0.1, 0.1, 0, 0.5}, false},
      {"negative height", {0.1, 0.1, 0.5, -0.1}, false},
      {"x before the window", {-0.01, 0.1, 0.5, 0.5}, false},
      {"y past the window", {0.1, 1.01, 0.1, 0.1}, false},
      {"width of 5", {0, 0, 5, 0.5}, false},
      {"infinite x", {kInfinity, 0, 0.1, 0.1}, false},
      {"NaN height", {0, 0, 0.1, kNan}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ScrollRegionRule::isValid(c.frame), c.valid);
  }
}

}  // namespace
}  // namespace kestrune
