// A page family's change relay on the virtual main queue: a burst of announcements, whichever way
// they are followed, is one change a turn later with the values in place; nothing is queued while
// no widget hears it; what is followed at once is raised at once; the adapter's step before each
// raise comes first and keeps nothing queued; and nothing it queued outlives it.

#include "Foundation/dispatch/PageChangeRelay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"

namespace lumaro {
namespace {

class PageChangeRelayTest : public ::testing::Test {
 protected:
  PageChangeRelayTest() {
    relay->follow(announcement);
    relay->followWillChange(before);
    relay->followDidChange(after);
    relay->followAtOnce(atOnce);
    relay->followAtOnce(atOnceAnnouncement);
  }

  // Records each change with the values read then.
  Subscription listen() {
    return relay->changed().connect([this] {
      heard.push_back("changed before=" + std::to_string(before.get()) +
                      " after=" + std::to_string(after.get()));
    });
  }

  VirtualMainQueue queue;
  Signal<> announcement;
  Signal<int> atOnceAnnouncement;
  Published<int> before{0};
  Published<int> after{0};
  Published<int> atOnce{0};
  std::unique_ptr<PageChangeRelay> relay = std::make_unique<PageChangeRelay>(queue);
  std::vector<std::string> heard;
};

TEST_F(PageChangeRelayTest, ABurstIsOneChangeATurnLaterWithTheValuesInPlace) {
  const Subscription listening = listen();
  announcement.emit();
  before = 1;
  after = 2;
  announcement.emit();
  EXPECT_TRUE(heard.empty()) << "raised before the values settled";
  queue.runDue();
  EXPECT_EQ(heard, std::vector<std::string>{"changed before=1 after=2"});
  queue.runDue();
  EXPECT_EQ(heard.size(), 1u) << "raised with nothing announced";
}

TEST_F(PageChangeRelayTest, NothingIsQueuedWhileNoWidgetHearsIt) {
  // The adapter's own step before a raise is no widget of the family.
  const Subscription step = relay->aboutToRaise().connect([] {});
  announcement.emit();
  before = 1;
  after = 1;
  EXPECT_EQ(queue.pendingCount(), 0u);

  Subscription listening = listen();
  after = 2;
  EXPECT_EQ(queue.pendingCount(), 1u);
  queue.runDue();
  EXPECT_EQ(heard, std::vector<std::string>{"changed before=1 after=2"});

  listening.reset();
  announcement.emit();
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(PageChangeRelayTest, WhatIsFollowedAtOnceIsRaisedAtOnceAfterTheAdaptersStep) {
  std::vector<std::string> order;
  const Subscription step = relay->aboutToRaise().connect([&] { order.push_back("step"); });
  const Subscription listening = relay->changed().connect(
      [&] { order.push_back("changed atOnce=" + std::to_string(atOnce.get())); });
  atOnce = 3;
  atOnceAnnouncement.emit(4);
  EXPECT_EQ(order,
            (std::vector<std::string>{"step", "changed atOnce=3", "step", "changed atOnce=3"}));
  EXPECT_EQ(queue.pendingCount(), 0u);

  // A queued change takes the same step first.
  order.clear();
  announcement.emit();
  queue.runDue();
  EXPECT_EQ(order, (std::vector<std::string>{"step", "changed atOnce=3"}));
}

TEST_F(PageChangeRelayTest, AQueuedChangeEndsWithTheRelay) {
  const Subscription listening = listen();
  announcement.emit();
  ASSERT_EQ(queue.pendingCount(), 1u);
  relay.reset();
  queue.runDue();
  announcement.emit();
  after = 1;
  EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace lumaro
