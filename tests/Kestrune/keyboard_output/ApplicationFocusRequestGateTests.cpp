#include "Kestrune/keyboard_output/ApplicationFocusRequestGate.h"

#include <gtest/gtest.h>

#include "Foundation/Log.h"
#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"

namespace kestrune {
namespace {

TEST(ApplicationFocusRequestGateTest, OnlyTheNewestRequestOfAGateIsCurrent) {
  ApplicationFocusRequestGate applications;
  ApplicationFocusRequestGate composers;
  const auto first = applications.nextRequestID();
  const auto second = applications.nextRequestID();
  EXPECT_LT(first, second);
  EXPECT_FALSE(applications.isCurrent(first));
  EXPECT_TRUE(applications.isCurrent(second));

  // The gates are independent.
  const auto composer = composers.nextRequestID();
  EXPECT_TRUE(applications.isCurrent(second));
  EXPECT_TRUE(composers.isCurrent(composer));
}

TEST(ApplicationFocusRequestGateTest, ResultsReachOnlyCurrentRequestsOnTheMainQueue) {
  lumaro::VirtualMainQueue mainQueue;
  lumaro::SerialQueue focusQueue("focus-gate-test");
  ApplicationFocusRequestGate gate;
  std::vector<std::string> delivered;
  auto completion = [&delivered](bool result) {
    delivered.push_back(result ? "focused" : "not_focused");
  };

  // From the focus queue: handed to the main queue, and checked there.
  const auto kept = gate.nextRequestID();
  focusQueue.sync([&] { completeComposerFocus(true, kept, gate, completion, mainQueue); });
  EXPECT_TRUE(delivered.empty());
  mainQueue.runDue();
  EXPECT_EQ(delivered, (std::vector<std::string>{"focused"}));

  // Stale by the time the main queue runs it.
  const auto stale = gate.nextRequestID();
  focusQueue.sync([&] { completeComposerFocus(true, stale, gate, completion, mainQueue); });
  gate.nextRequestID();
  mainQueue.runDue();
  EXPECT_EQ(delivered.size(), 1U);

  // On the main queue itself: at once, when current.
  const auto current = gate.nextRequestID();
  completeComposerFocus(false, current, gate, completion, mainQueue);
  completeComposerFocus(true, current - 1, gate, completion, mainQueue);
  EXPECT_EQ(delivered, (std::vector<std::string>{"focused", "not_focused"}));

  // Without a completion nothing happens at all.
  completeComposerFocus(true, current, gate, {}, mainQueue);
  focusQueue.sync([&] { completeComposerFocus(true, current, gate, {}, mainQueue); });
  EXPECT_EQ(mainQueue.pendingCount(), 0U);
}

TEST(KeyboardKeyPosterTest, PressPostsAMarkedDownAndUpWithTheFlags) {
  lumaro::platform::SimInputSession events;
  events.setHardwareFlags(0x20002);
  ASSERT_TRUE(postKeyPress(events, 53, 0x100008));
  std::vector<std::string> posted;
  for (const auto& post : events.posts()) {
    EXPECT_EQ(post.location, lumaro::platform::EventTapLocation::hid);
    EXPECT_TRUE(isApplicationEvent(post.event));
    posted.push_back(test::describePostedKey(post.event));
  }
  EXPECT_EQ(posted, (std::vector<std::string>{"key_down 53 0x100008", "key_up 53 0x100008"}));
}

TEST(KeyboardKeyPosterTest, PressPostsNothingWithoutSourceOrBothEventsAndFailsOnAFailedPost) {
  struct Case {
    const char* name;
    bool sourceRefused;
    std::uint64_t failingCreation;  // relative to the creations before the press; 0 for none
    std::uint64_t failingPost;      // likewise
    std::size_t posted;
  };
  const Case cases[] = {
      {"no source", true, 0, 0, 0},          {"no key down", false, 1, 0, 0},
      {"no key up", false, 2, 0, 0},         {"key down not posted", false, 0, 1, 1},
      {"key up not posted", false, 0, 2, 1},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    lumaro::platform::SimInputSession events;
    events.failSourceCreation(row.sourceRefused);
    if (row.failingCreation) {
      events.failEventCreationNumber(row.failingCreation);
    }
    if (row.failingPost) {
      events.failPostNumber(row.failingPost);
    }
    EXPECT_FALSE(postKeyPress(events, 53, 0));
    EXPECT_EQ(events.posts().size(), row.posted);
  }
}

TEST(KeyboardContextTest, SharesOneOfEachAndPostsThroughTheSession) {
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
  EXPECT_NE(&context.focusRequests(), &context.frontmostFocusRequests());
  EXPECT_EQ(&context.focusQueue(), &focusQueue);
  EXPECT_EQ(&context.pageScrollQueue(), &pageQueue);
  EXPECT_TRUE(context.eventTapRunLoop().performAndWait([] {}));

  lumaro::ScopedLogCapture log;
  ASSERT_TRUE(context.sendShortcut(8, ModifierFlags::command));
  ASSERT_TRUE(context.postKeyPress(36, 0));
  EXPECT_EQ(events.posts().size(), 6U);
  EXPECT_EQ(log.linesStartingWith("SHORTCUT SEQUENCE").size(), 6U);
  // The key down and up of the shortcut wait for the session tap.
  EXPECT_EQ(context.observation().pendingCount(), 2U);
}

}  // namespace
}  // namespace kestrune
