#include "Foundation/dispatch/VirtualMainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumaro {
namespace {

using std::chrono::milliseconds;

TEST(VirtualMainQueue, TimersFireInDeadlineOrderAtTheirOwnTimes) {
  VirtualMainQueue queue;
  const auto start = queue.clock().uptime();
  std::vector<std::pair<std::string, milliseconds>> fired;
  auto record = [&](std::string name) {
    return [&, name] {
      fired.emplace_back(name,
                         std::chrono::duration_cast<milliseconds>(queue.clock().uptime() - start));
    };
  };
  queue.postAfter(milliseconds(300), record("c"));
  queue.postAfter(milliseconds(100), record("a"));
  queue.postAfter(milliseconds(200), record("b1"));
  queue.postAfter(milliseconds(200), record("b2"));  // same deadline: posting order

  EXPECT_EQ(queue.advance(milliseconds(250)), 3u);
  EXPECT_EQ(queue.clock().uptime() - start, milliseconds(250));
  queue.advance(milliseconds(100));
  const std::vector<std::pair<std::string, milliseconds>> expected{{"a", milliseconds(100)},
                                                                   {"b1", milliseconds(200)},
                                                                   {"b2", milliseconds(200)},
                                                                   {"c", milliseconds(300)}};
  EXPECT_EQ(fired, expected);
}

TEST(VirtualMainQueue, WallTimeMovesWithUptime) {
  VirtualMainQueue queue;
  const Date before = queue.clock().now();
  queue.advance(milliseconds(1500));
  EXPECT_DOUBLE_EQ(queue.clock().now().secondsSince(before), 1.5);
}

TEST(VirtualMainQueue, RepeatingTimerFiresAtItsExactTimes) {
  VirtualMainQueue queue;
  std::vector<std::int64_t> ticks;
  const auto start = queue.clock().uptime();
  WorkItem timer;
  timer = queue.scheduleRepeating(milliseconds(550), milliseconds(100), [&] {
    ticks.push_back(
        std::chrono::duration_cast<milliseconds>(queue.clock().uptime() - start).count());
    if (ticks.size() == 3) {
      timer.cancel();
    }
  });
  queue.advance(milliseconds(2000));
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{550, 650, 750}));
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(VirtualMainQueue, FarFutureDelaysSaturateInsteadOfWrapping) {
  VirtualMainQueue queue;
  bool ran = false;
  queue.postAfter(Duration::max(), [&] { ran = true; });
  queue.scheduleRepeating(milliseconds(1), Duration::max(), [] {});
  queue.advance(std::chrono::hours(24 * 365));
  EXPECT_FALSE(ran);
  EXPECT_EQ(queue.nextDeadline(), MonotonicTime::max());
  EXPECT_EQ(queue.pendingCount(), 2u);
}

TEST(VirtualMainQueue, NestedRunUntilDeadlineRunsDueWorkInsideAnItem) {
  VirtualMainQueue queue;
  const auto start = queue.clock().uptime();
  std::vector<std::string> order;
  bool answered = false;
  queue.post([&] {
    order.push_back("waiter starts");
    queue.postAfter(milliseconds(40), [&] {
      order.push_back("answer");
      answered = true;
    });
    queue.postAfter(milliseconds(500), [&] { order.push_back("late"); });
    const bool done = queue.runUntil(start + milliseconds(200), [&] { return answered; });
    order.push_back(done ? "waiter done" : "waiter timed out");
  });
  queue.runDue();
  EXPECT_EQ(order, (std::vector<std::string>{"waiter starts", "answer", "waiter done"}));
  EXPECT_EQ(queue.clock().uptime() - start, milliseconds(40));

  // A pass whose condition never holds runs until the deadline and reports it; work due at
  // the deadline itself is left for later.
  bool ranAtDeadline = false;
  queue.postAfter(milliseconds(100), [&] { ranAtDeadline = true; });
  bool done = queue.runUntil(queue.clock().uptime() + milliseconds(100), [] { return false; });
  EXPECT_FALSE(done);
  EXPECT_FALSE(ranAtDeadline);
  EXPECT_EQ(queue.clock().uptime() - start, milliseconds(140));
  queue.runDue();
  EXPECT_TRUE(ranAtDeadline);
  queue.advance(milliseconds(1000));
  EXPECT_EQ(order.back(), "late");
}

}  // namespace
}  // namespace lumaro
