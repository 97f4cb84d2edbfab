// The voice road's pre-roll: one wait per road, each holding its own newest audio and the stop
// asked of it, so that starts of several sources may wait at once.

#include "Kestrune/model/voice_road/VoicePreroll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Kestrune/chromecast/ChromecastVoiceEndReason.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"

namespace kestrune {
namespace {

using Road = VoicePreroll::Road;
using Samples = std::vector<std::int16_t>;

const lumaro::Uuid kRemote = *lumaro::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

TEST(VoicePrerollTest, startsOfSeveralRoadsWaitTogetherEachWithItsOwnAudioAndStop) {
  VoicePreroll preroll;
  preroll.arm(Road::bluetooth, kRemote);
  preroll.arm(Road::companion, MobileVoiceSource::nearbyWatch);
  EXPECT_TRUE(preroll.waitsFor(Road::bluetooth, kRemote));
  EXPECT_FALSE(preroll.waitsFor(Road::companion, MobileVoiceSource::nearbyPhone));
  EXPECT_FALSE(preroll.waits(Road::chromecast));

  EXPECT_TRUE(preroll.hold(Road::bluetooth, Samples{1, 2}));
  EXPECT_TRUE(preroll.hold(Road::companion, Samples{7}));
  EXPECT_FALSE(preroll.hold(Road::chromecast, Samples{9})) << "no Chromecast start waits";
  preroll.requestStop(Road::companion);
  preroll.requestStop(Road::chromecast);

  const VoicePreroll::Settled bluetooth = preroll.settle(Road::bluetooth);
  EXPECT_EQ(bluetooth.samples, (Samples{1, 2}));
  EXPECT_FALSE(bluetooth.stop);
  EXPECT_FALSE(preroll.waits(Road::bluetooth));
  EXPECT_FALSE(preroll.hold(Road::bluetooth, Samples{3})) << "a settled wait holds nothing";

  EXPECT_TRUE(preroll.waitsFor(Road::companion, MobileVoiceSource::nearbyWatch));
  const VoicePreroll::Settled companion = preroll.settle(Road::companion);
  EXPECT_EQ(companion.samples, Samples{7});
  EXPECT_TRUE(companion.stop);
  EXPECT_FALSE(preroll.settle(Road::chromecast).stop) << "a stop needs a waiting start";
}

TEST(VoicePrerollTest, eachRoadKeepsItsNewestSamplesAndTheLastStopAsked) {
  VoicePreroll preroll;
  preroll.arm(Road::chromecast);
  preroll.arm(Road::voiceKey);
  Samples oldest(30000, 1);
  preroll.hold(Road::chromecast, oldest);
  preroll.hold(Road::chromecast, Samples(4000, 2));
  preroll.hold(Road::voiceKey, Samples(9000, 3));
  EXPECT_EQ(preroll.heldSampleCount(Road::chromecast), VoicePreroll::kOutputWaitSamples);
  EXPECT_EQ(preroll.heldSamples(Road::chromecast).back(), 2);
  EXPECT_EQ(preroll.heldSamples(Road::chromecast).front(), 1);
  EXPECT_EQ(preroll.heldSampleCount(Road::voiceKey), VoicePreroll::kVoiceKeyWaitSamples);

  preroll.requestStop(Road::chromecast,
                      {.chromecastReason = ChromecastVoiceEndReason::HoldRelease{}});
  preroll.requestStop(
      Road::chromecast,
      {.chromecastReason = ChromecastVoiceEndReason::Cancelled{"link_unavailable"}});
  const VoicePreroll::Settled settled = preroll.settle(Road::chromecast);
  ASSERT_TRUE(settled.stop && settled.stop->chromecastReason);
  EXPECT_EQ(*settled.stop->chromecastReason,
            ChromecastVoiceEndReason(ChromecastVoiceEndReason::Cancelled{"link_unavailable"}));
}

TEST(VoicePrerollTest, aCancelledOrReArmedWaitForgetsWhatItHeld) {
  VoicePreroll preroll;
  preroll.arm(Road::companion, MobileVoiceSource::web);
  preroll.hold(Road::companion, Samples{1, 2, 3});
  preroll.requestStop(Road::companion);
  preroll.arm(Road::companion, MobileVoiceSource::macMicrophone);
  EXPECT_EQ(preroll.heldSampleCount(Road::companion), 0U);
  EXPECT_FALSE(preroll.waitsFor(Road::companion, MobileVoiceSource::web));

  preroll.hold(Road::companion, Samples{4});
  preroll.cancel(Road::companion, "stop_before_audio_ready");
  EXPECT_FALSE(preroll.waits(Road::companion));
  const VoicePreroll::Settled settled = preroll.settle(Road::companion);
  EXPECT_TRUE(settled.samples.empty());
  EXPECT_FALSE(settled.stop);
}

}  // namespace
}  // namespace kestrune
