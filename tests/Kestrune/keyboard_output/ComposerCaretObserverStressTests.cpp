#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Kestrune/keyboard_output/ComposerCaretTracker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Platform/accessibility/sim/SimAccessibility.h"

namespace kestrune {
namespace {

// A bound for waits on the tap thread that must end, however slow the machine.
const lumaro::Duration kCaretStressDrain = lumaro::fromMilliseconds(60'000);

// Caret moves arrive on the tap thread while another thread keeps switching the followed
// composer and reading the store: the store and the observer's fields stay consistent.
TEST(ComposerCaretObserverStress, CaretMovesRaceSwitchesOfTheFollowedComposer) {
  lumaro::platform::SimAccessibility ax;
  EventTapRunLoop runLoop;
  ComposerCaretStore store;
  lumaro::ScopedLogCapture log;
  ComposerCaretObserver observer({ax, store, runLoop});
  const auto first = ax.addElement(610);
  const auto second = ax.addElement(610);

  std::atomic<bool> done = false;
  std::thread user([&] {
    for (std::int64_t location = 0; !done; ++location) {
      ax.moveCaret(location % 2 == 0 ? first : second, {location % 1000, 0});
      // Let the tap thread catch up now and then: unpaced, the notices pile up on a slow machine
      // until the observer's own scheduling waits run out.
      if (location % 32 == 31) {
        (void)runLoop.performAndWait(kCaretStressDrain, [] {});
      }
    }
  });
  for (int round = 0; round < 200; ++round) {
    observer.beginObserving(round % 2 == 0 ? first : second, 610,
                            round % 3 == 0 ? "com.example.a" : "com.example.b");
    (void)store.range("com.example.a");
  }
  done = true;
  user.join();
  ASSERT_TRUE(runLoop.performAndWait(kCaretStressDrain, [] {}));
  EXPECT_FALSE(log.linesStartingWith("APP FOCUS caret observer").empty());

  ASSERT_TRUE(observer.observedElement().has_value());
  ax.moveCaret(*observer.observedElement(), {4242, 0});
  ASSERT_TRUE(runLoop.performAndWait(kCaretStressDrain, [] {}));
  // Round 199 follows `second` under the key of round 199.
  EXPECT_EQ(store.range("com.example.b"), (lumaro::platform::text::Utf16Range{4242, 0}));
}

// A tap thread busy past the wait (as a slow tap callback would keep it) fails the scheduling;
// the withdrawn work never follows the element later.
TEST(ComposerCaretObserverStress, ABusyTapThreadFailsTheSchedulingForGood) {
  lumaro::platform::SimAccessibility ax;
  EventTapRunLoop runLoop;
  ComposerCaretStore store;
  lumaro::ScopedLogCapture log;
  ComposerCaretObserver observer({ax, store, runLoop});
  const auto field = ax.addElement(610);
  std::promise<void> released;
  ASSERT_TRUE(runLoop.thread().post([busy = released.get_future().share()] { busy.wait(); }));
  observer.beginObserving(field, 610, "com.example.a");
  released.set_value();
  ASSERT_TRUE(runLoop.performAndWait([] {}));

  EXPECT_EQ(log.linesStartingWith("APP FOCUS caret"),
            std::vector<std::string>{"APP FOCUS caret observer result=schedule_failed"});
  EXPECT_EQ(observer.observedElement(), std::nullopt);
  EXPECT_EQ(ax.liveObserverCount(), 0);
  ax.moveCaret(field, {3, 0});
  ASSERT_TRUE(runLoop.performAndWait([] {}));
  EXPECT_EQ(store.range("com.example.a"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
