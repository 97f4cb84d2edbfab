#include "Kestrune/voice_session/VoiceFunctionKeyLatch.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace kestrune {
namespace {

using Owner = VoiceFunctionKeyLatch::Owner;
using Owners = std::set<Owner>;
constexpr auto press = VoiceFunctionKeyTransition::press;
constexpr auto release = VoiceFunctionKeyTransition::release;

TEST(VoiceFunctionKeyLatch, PressesForTheFirstOwnerAndReleasesAfterTheLast) {
  struct Case {
    const char* name;
    Owners before;
    bool streaming;
    Owner owner;
    Owners after;
    std::optional<VoiceFunctionKeyTransition> result;
  };
  const Case cases[] = {
      {"first start", {}, true, Owner::bluetooth, {Owner::bluetooth}, press},
      {"repeated start",
       {Owner::bluetooth},
       true,
       Owner::bluetooth,
       {Owner::bluetooth},
       std::nullopt},
      {"second owner",
       {Owner::bluetooth},
       true,
       Owner::mobile,
       {Owner::bluetooth, Owner::mobile},
       std::nullopt},
      {"one of two stops",
       {Owner::bluetooth, Owner::mobile},
       false,
       Owner::bluetooth,
       {Owner::mobile},
       std::nullopt},
      {"last stops", {Owner::mobile}, false, Owner::mobile, {}, release},
      {"stop of no holder", {}, false, Owner::chromecast, {}, std::nullopt},
      {"stop of another holder",
       {Owner::appleRemote},
       false,
       Owner::chromecast,
       {Owner::appleRemote},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceFunctionKeyLatch latch{c.before};
    EXPECT_EQ(latch.transition(c.streaming, c.owner), c.result);
    EXPECT_EQ(latch.owners, c.after);
  }
}

TEST(VoiceFunctionKeyLatch, TwoOverlappingStreamsPressOnceAndReleaseOnce) {
  VoiceFunctionKeyLatch latch;
  EXPECT_EQ(latch.transition(true, Owner::bluetooth), press);
  EXPECT_EQ(latch.transition(true, Owner::chromecast), std::nullopt);
  EXPECT_EQ(latch.transition(false, Owner::bluetooth), std::nullopt);
  EXPECT_EQ(latch.transition(false, Owner::bluetooth), std::nullopt);
  EXPECT_EQ(latch.transition(false, Owner::chromecast), release);
  EXPECT_EQ(latch, VoiceFunctionKeyLatch{});
}

}  // namespace
}  // namespace kestrune
