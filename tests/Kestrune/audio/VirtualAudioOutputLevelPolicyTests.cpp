#include "Kestrune/audio/VirtualAudioOutputLevelPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrune {
namespace {

TEST(VirtualAudioOutputLevelPolicy, PercentOfAGainInDecibels) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double decibels;
    double percent;
  };
  const Case cases[] = {
      {"reference level", 0, 100},
      {"the cap exactly", 20, 1000},
      {"above the cap", 26, 1000},
      {"at the floor", -60, 0},
      {"below the floor", -200, 0},
      {"not a number", std::nan(""), 100},
      {"plus infinity", inf, 100},
      {"minus infinity", -inf, 100},
      // A gain so large that the level overflows is not finite, and reads as the reference.
      {"overflowing", 8000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VirtualAudioOutputLevelPolicy::percent(c.decibels), c.percent);
  }
  EXPECT_DOUBLE_EQ(VirtualAudioOutputLevelPolicy::percent(-20), 10);
  EXPECT_DOUBLE_EQ(VirtualAudioOutputLevelPolicy::percent(10), 100 * std::sqrt(10.0));
  EXPECT_NEAR(VirtualAudioOutputLevelPolicy::percent(-6.02), 50, 0.01);
  EXPECT_GT(VirtualAudioOutputLevelPolicy::percent(-59.99), 0);
}

}  // namespace
}  // namespace kestrune
