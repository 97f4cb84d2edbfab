#include "Kestrune/audio/VirtualAudioOutputLevelPolicy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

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

TEST(VirtualAudioOutputLevelPolicy, DecibelsOfALevelToTwoDecimals) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double percent;
    double decibels;
  };
  const Case cases[] = {
      {"reference level", 100, 0.0},
      {"half", 50, -6.02},
      {"double", 200, 6.02},
      {"the cap", 1000, 20.0},
      {"above the cap", 1500, 20.0},
      {"silence", 0, -60},
      {"negative", -5, -60},
      {"not a number", std::nan(""), 0.0},
      {"infinite", inf, 0.0},
      {"a tenth", 10, -20.0},
      // 20 × log10(0.5015) = −5.994…, rounded half away from zero.
      {"rounded", 50.15, -5.99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VirtualAudioOutputLevelPolicy::decibels(c.percent), c.decibels);
  }
  // The two directions agree on the way back, to the rounding of decibels.
  for (double level : {1.0, 25.0, 100.0, 333.0, 999.0}) {
    SCOPED_TRACE(level);
    const double back =
        VirtualAudioOutputLevelPolicy::percent(VirtualAudioOutputLevelPolicy::decibels(level));
    EXPECT_NEAR(back / level, 1, 0.0012);
  }
}

TEST(VirtualAudioOutputLevelPolicy, ScaledSamples) {
  using VirtualAudioOutputLevelPolicy::scaled;
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<std::int16_t> samples;
    float scale;
    std::vector<float> output;
  };
  const Case cases[] = {
      {"empty", {}, 1, {}},
      {"most negative clamps from -1.0000305", {-32768}, 1, {-1.0F}},
      {"full scale", {32767, 0}, 1, {1.0F, 0.0F}},
      {"doubled and clamped", {16384}, 2, {1.0F}},
      {"halved", {16384, -16384}, 0.5F, {16384.0F / 32767 * 0.5F, -16384.0F / 32767 * 0.5F}},
      {"not a number", {100, 0, -32768}, nan, {0, 0, 0}},
      {"infinite scale on silence", {0}, std::numeric_limits<float>::infinity(), {0}},
      {"infinite scale", {1, -1}, std::numeric_limits<float>::infinity(), {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scaled(c.samples, c.scale), c.output);
  }
}

}  // namespace
}  // namespace kestrune
