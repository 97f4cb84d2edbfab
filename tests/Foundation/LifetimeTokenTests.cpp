// The lifetime token's contract: a watch is alive from the token's making until the token ends,
// by end() or by going with its owner; copies of a watch agree; a watch of no owner is never
// alive; and watches are copied and tested on other threads while the owner ends its token,
// which is also run under ThreadSanitizer.

#include "Foundation/LifetimeToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace lumaro {
namespace {

TEST(LifetimeToken, AWatchIsAliveUntilTheTokenEndsOrGoes) {
  EXPECT_FALSE(LifetimeToken::Watch().alive());

  LifetimeToken::Watch kept;
  {
    LifetimeToken token;
    const LifetimeToken::Watch watch = token.watch();
    kept = watch;
    EXPECT_TRUE(watch.alive());
    EXPECT_TRUE(kept);
    EXPECT_FALSE(token.ended());
  }
  EXPECT_FALSE(kept.alive()) << "the token went with its owner";

  LifetimeToken ended;
  const LifetimeToken::Watch before = ended.watch();
  ended.end();
  EXPECT_TRUE(ended.ended());
  EXPECT_FALSE(before.alive());
  EXPECT_FALSE(ended.watch().alive()) << "an ended token hands out no living watch";
}

TEST(LifetimeToken, WatchesOnOtherThreadsSeeTheEndWithoutARace) {
  auto token = std::make_unique<LifetimeToken>();
  const LifetimeToken::Watch watch = token->watch();
  std::atomic<bool> ending = false;
  std::atomic<int> seenGone = 0;
  std::vector<std::thread> watchers;
  for (int i = 0; i < 4; ++i) {
    watchers.emplace_back([watch, &ending, &seenGone] {
      bool wasEnding = false;
      while (!wasEnding) {
        wasEnding = ending.load();
        const LifetimeToken::Watch copy = watch;
        if (!copy.alive()) {
          ++seenGone;
          return;
        }
      }
      // Once the end was announced, every later test sees it.
      seenGone += watch.alive() ? 0 : 1;
    });
  }
  token->end();
  ending = true;
  for (auto& watcher : watchers) {
    watcher.join();
  }
  EXPECT_EQ(seenGone.load(), 4);
  token.reset();
  EXPECT_FALSE(watch.alive());
}

}  // namespace
}  // namespace lumaro
