#include "Kestrune/keyboard_output/KeyboardHoldExecution.h"

#include <gtest/gtest.h>

#include <set>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"

#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"
#include "tests/support/ScopedLogForwarding.h"
#include "tests/support/VirtualTimeline.h"

namespace kestrune {
namespace {

// Holds on the virtual clock: the poster and the log write to one timeline, and the repeat
// timer runs on a virtual work queue on the same clock. Wall time starts at its origin so elapsed
// times are exact.
class KeyboardHoldExecutionTest : public ::testing::Test {
 protected:
  KeyboardHoldExecution::Configuration configuration() {
    return {[this](std::uint16_t keyCode, bool keyDown, std::uint64_t flags, bool autorepeat) {
              const int attempt = ++posts;
              std::string line = std::string(keyDown ? "down " : "up ") + std::to_string(keyCode) +
                                 " " + std::to_string(flags);
              if (autorepeat) {
                line += " repeat";
              }
              if (failingPosts.contains(attempt)) {
                timeline.record(line + " failed");
                return false;
              }
              timeline.record(line);
              return true;
            },
            clock, holdQueue, [this] { return holdIdentifier(++identifiers); }};
  }

  static lumaro::Uuid holdIdentifier(int number) {
    lumaro::Uuid::Bytes bytes{};
    bytes[15] = static_cast<std::uint8_t>(number);
    return lumaro::Uuid(bytes);
  }
  static std::string holdLine(int number, const std::string& rest) {
    return "BUTTON HOLD operation_id=" + holdIdentifier(number).uuidString() + " " + rest;
  }

  std::vector<std::string> linesContaining(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& line : timeline.lines) {
      if (line.find(text) != std::string::npos) {
        found.push_back(line);
      }
    }
    return found;
  }

  lumaro::VirtualClock clock{lumaro::Date{0}};
  lumaro::VirtualMainQueue queue{clock};
  lumaro::VirtualWorkQueue holdQueue{clock};
  lumaro::test::VirtualTimeline timeline{queue, {&holdQueue}};
  lumaro::test::ScopedLogForwarding log{[this](std::string line) { timeline.record(line); }};
  std::set<int> failingPosts;
  int posts = 0;
  int identifiers = 0;
  KeyboardHoldExecution hold{configuration()};
};

TEST_F(KeyboardHoldExecutionTest, HoldReleasedBeforeTheFirstRepeat) {
  ASSERT_TRUE(hold.begin({126, 0xA00000}));
  timeline.at(200);
  hold.release("x");
  EXPECT_EQ(timeline.lines,
            (std::vector<std::string>{
                "0 down 126 10485760",
                "0 " + holdLine(1,
                                "phase=hold_started key=126 repeat_after_ms=350 "
                                "repeat_interval_ms=60"),
                "200 up 126 10485760",
                "200 " + holdLine(1,
                                  "phase=hold_ended reason=x key=126 repeats=0 elapsed_ms=200 "
                                  "release_submitted=true user_visible_result=unknown")}));
  EXPECT_FALSE(hold.isHolding());
  EXPECT_EQ(holdQueue.pendingCount(), 0U);
}

TEST_F(KeyboardHoldExecutionTest, HoldKeptForOneSecondRepeatsEverySixtyMilliseconds) {
  ASSERT_TRUE(hold.begin({126, 0xA00000}));
  timeline.at(1000);
  hold.release("x");

  std::vector<std::string> repeats;
  for (int at = 350; at <= 950; at += 60) {
    repeats.push_back(std::to_string(at) + " down 126 10485760 repeat");
  }
  EXPECT_EQ(linesContaining(" 10485760 repeat"), repeats);
  EXPECT_EQ(timeline.lines.back(),
            "1000 " + holdLine(1,
                               "phase=hold_ended reason=x key=126 repeats=11 elapsed_ms=1000 "
                               "release_submitted=true user_visible_result=unknown"));
}

TEST_F(KeyboardHoldExecutionTest, NewHoldReplacesTheRunningOneAndStartsItsOwnDelay) {
  ASSERT_TRUE(hold.begin({126, 0}));
  timeline.at(500);
  ASSERT_TRUE(hold.begin({125, 0x40000}));
  timeline.at(900);
  hold.release("button_up");

  EXPECT_EQ(linesContaining("500 "),
            (std::vector<std::string>{
                "500 up 126 0",
                "500 " + holdLine(1,
                                  "phase=hold_ended reason=replaced key=126 repeats=3 "
                                  "elapsed_ms=500 release_submitted=true "
                                  "user_visible_result=unknown"),
                "500 down 125 262144",
                "500 " + holdLine(2,
                                  "phase=hold_started key=125 repeat_after_ms=350 "
                                  "repeat_interval_ms=60")}));
  EXPECT_EQ(linesContaining("down 125 262144 repeat"),
            (std::vector<std::string>{"850 down 125 262144 repeat"}));
  EXPECT_EQ(linesContaining("down 126 0 repeat").size(), 3U);
}

TEST_F(KeyboardHoldExecutionTest, HoldNeverReleasedEndsAfterAMinuteByItself) {
  ASSERT_TRUE(hold.begin({126, 0}));
  timeline.at(60'000);
  EXPECT_TRUE(hold.isHolding());
  timeline.at(60'050);
  EXPECT_FALSE(hold.isHolding());
  EXPECT_EQ(timeline.lines.back(),
            "60050 " + holdLine(1,
                                "phase=hold_ended reason=maximum_duration key=126 repeats=995 "
                                "elapsed_ms=60050 release_submitted=true "
                                "user_visible_result=unknown"));
  EXPECT_EQ(holdQueue.pendingCount(), 0U);

  const auto before = timeline.lines.size();
  hold.release("button_up");
  hold.release("app_stop");
  EXPECT_EQ(timeline.lines.size(), before);
}

TEST_F(KeyboardHoldExecutionTest, FailedPostsEndOrRefuseTheHold) {
  // The key down.
  failingPosts = {1};
  EXPECT_FALSE(hold.begin({126, 0}));
  EXPECT_EQ(timeline.lines.back(),
            "0 " + holdLine(1, "phase=hold_failed reason=press_not_submitted key=126"));
  EXPECT_FALSE(hold.isHolding());
  EXPECT_EQ(holdQueue.pendingCount(), 0U);

  // The second repeat, then the key up.
  failingPosts = {4, 5};
  ASSERT_TRUE(hold.begin({126, 0}));
  timeline.at(600);
  EXPECT_FALSE(hold.isHolding());
  EXPECT_EQ(linesContaining("hold_ended"),
            (std::vector<std::string>{
                "410 " + holdLine(2,
                                  "phase=hold_ended reason=repeat_not_submitted key=126 "
                                  "repeats=1 elapsed_ms=410 release_submitted=false "
                                  "user_visible_result=unknown")}));
  EXPECT_EQ(holdQueue.pendingCount(), 0U);
}

TEST(KeyboardContextHoldTest, DefaultPosterMarksHeldKeysAndTheirRepeats) {
  lumaro::VirtualMainQueue queue;
  lumaro::VirtualWorkQueue focusQueue{queue.virtualClock()};
  lumaro::VirtualWorkQueue holdQueue{queue.virtualClock()};
  lumaro::VirtualWorkQueue pageQueue{queue.virtualClock()};
  lumaro::platform::SimInputSession events;
  KeyboardContext context({.events = events,
                           .clock = queue.clock(),
                           .newOperationID = [] { return lumaro::Uuid(); },
                           .focusQueue = focusQueue,
                           .holdQueue = holdQueue,
                           .pageScrollQueue = pageQueue});
  lumaro::ScopedLogCapture log;
  ASSERT_TRUE(context.holdExecution().begin({124, 0xA00000}));
  lumaro::VirtualWorkQueue::advanceAll(queue, {&holdQueue}, lumaro::fromMilliseconds(350));
  context.holdExecution().release("app_stop");

  std::vector<std::string> posted;
  for (const auto& post : events.posts()) {
    EXPECT_TRUE(isApplicationEvent(post.event));
    posted.push_back(test::describePostedKey(post.event));
  }
  EXPECT_EQ(posted,
            (std::vector<std::string>{"key_down 124 0xa00000", "key_down 124 0xa00000 autorepeat",
                                      "key_up 124 0xa00000"}));
  EXPECT_EQ(log.linesStartingWith("BUTTON HOLD").size(), 2U);
}

}  // namespace
}  // namespace kestrune
