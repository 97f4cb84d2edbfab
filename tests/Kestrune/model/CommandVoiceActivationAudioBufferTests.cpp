// The pre-roll buffer of a voice road: what it takes while waiting, what it keeps beyond its
// capacity, and that arming and disarming empty it.

#include "Kestrune/model/CommandVoiceActivationAudioBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

// Sample i carries i modulo 30 000, so a kept range shows where it began.
std::vector<std::int16_t> numberedPreRoll(std::size_t count, std::size_t first = 0) {
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>((first + i) % 30000);
  }
  return samples;
}

TEST(CommandVoiceActivationAudioBuffer, KeepsTheNewestSamplesUpToItsCapacity) {
  CommandVoiceActivationAudioBuffer buffer(32000);
  buffer.arm();
  EXPECT_TRUE(buffer.appendIfWaiting(numberedPreRoll(40000)));
  EXPECT_EQ(buffer.samples, numberedPreRoll(32000, 8000));

  CommandVoiceActivationAudioBuffer filling(32000);
  filling.arm();
  EXPECT_TRUE(filling.appendIfWaiting(numberedPreRoll(30000)));
  EXPECT_TRUE(filling.appendIfWaiting(numberedPreRoll(5000, 30000)));
  EXPECT_EQ(filling.samples, numberedPreRoll(32000, 3000));
  EXPECT_TRUE(filling.appendIfWaiting({}));
  EXPECT_EQ(filling.samples.size(), 32000U);
}

TEST(CommandVoiceActivationAudioBuffer, TakesNothingUnlessWaiting) {
  CommandVoiceActivationAudioBuffer buffer(8000);
  EXPECT_FALSE(buffer.appendIfWaiting(numberedPreRoll(100)));
  EXPECT_TRUE(buffer.samples.empty());
  buffer.arm();
  EXPECT_TRUE(buffer.appendIfWaiting(numberedPreRoll(100)));
  EXPECT_EQ(buffer.takeSamples(), numberedPreRoll(100));
  EXPECT_FALSE(buffer.isWaiting);
  EXPECT_TRUE(buffer.samples.empty());
  EXPECT_FALSE(buffer.appendIfWaiting(numberedPreRoll(100)));
}

TEST(CommandVoiceActivationAudioBuffer, ArmingEmptiesAndDisarmingKeepsTheStorage) {
  CommandVoiceActivationAudioBuffer buffer(32000);
  buffer.arm();
  ASSERT_TRUE(buffer.appendIfWaiting(numberedPreRoll(20000)));
  const std::size_t capacity = buffer.samples.capacity();
  buffer.disarm();
  EXPECT_FALSE(buffer.isWaiting);
  EXPECT_TRUE(buffer.samples.empty());
  EXPECT_EQ(buffer.samples.capacity(), capacity);
  EXPECT_FALSE(buffer.appendIfWaiting(numberedPreRoll(10)));

  buffer.arm();
  EXPECT_TRUE(buffer.isWaiting);
  ASSERT_TRUE(buffer.appendIfWaiting(numberedPreRoll(10)));
  buffer.arm();
  EXPECT_TRUE(buffer.samples.empty());
  EXPECT_EQ(buffer.maximumSampleCount(), 32000U);
}

}  // namespace
}  // namespace kestrune
