#pragma once

// The behaviour every main queue shares, as a typed suite. A test binary includes this header
// in one source file and instantiates the suite for its queues:
//     INSTANTIATE_TYPED_TEST_SUITE_P(Name, MainQueueContract, testing::Types<SomeQueue>);
// Each queue type is default-constructible on the test's main thread. The suite drives a
// queue only through the interface (its nested pass), so the same cases hold on virtual time,
// where timers fire at their exact times, and on real time, where they may fire late but
// never early.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/MainQueue.h"

namespace lumaro::test {

template <class Queue>
class MainQueueContract : public testing::Test {
 protected:
  // Runs the queue until `condition` holds, for at most `bound` (virtual or real time).
  bool driveUntil(const std::function<bool()>& condition,
                  Duration bound = std::chrono::seconds(20)) {
    return queue.runUntil(queue.clock().uptime() + bound, condition);
  }
  // Runs whatever falls due within `span`.
  void driveFor(Duration span) {
    queue.runUntil(queue.clock().uptime() + span, [] { return false; });
  }
  Duration sinceStart() const { return queue.clock().uptime() - start; }

  Queue queue;
  const MonotonicTime start = queue.clock().uptime();
};

TYPED_TEST_SUITE_P(MainQueueContract);

using std::chrono::milliseconds;

TYPED_TEST_P(MainQueueContract, TimersFireInDeadlineOrderAndNeverEarly) {
  auto& queue = this->queue;
  // Each deadline counts from its own post, and on a busy machine real time moves between the
  // posts and even within one. So each timer's deadline is known to lie between the time read
  // just before its post and the time read just after, plus its delay; on virtual time the two
  // are one.
  struct Timer {
    std::string name;
    Duration earliest;
    Duration latest;
  };
  std::vector<Timer> posted;
  std::vector<std::pair<std::string, Duration>> fired;
  auto post = [&](std::string name, milliseconds delay) {
    const Duration before = this->sinceStart();
    queue.postAfter(delay, [this, &fired, name] { fired.emplace_back(name, this->sinceStart()); });
    posted.push_back({name, before + delay, this->sinceStart() + delay});
  };
  post("c", milliseconds(30));
  post("a", milliseconds(10));
  post("b1", milliseconds(20));
  post("b2", milliseconds(20));  // same delay: posting order
  ASSERT_TRUE(this->driveUntil([&] { return fired.size() == 4; }));
  auto timer = [&](const std::string& name) {
    return *std::find_if(posted.begin(), posted.end(),
                         [&](const Timer& t) { return t.name == name; });
  };
  for (std::size_t i = 0; i < fired.size(); ++i) {
    SCOPED_TRACE(fired[i].first);
    EXPECT_GE(fired[i].second, timer(fired[i].first).earliest);  // never early
    for (std::size_t later = i + 1; later < fired.size(); ++later) {
      // Whatever fired first can not have been due after what fired later.
      EXPECT_LE(timer(fired[i].first).earliest, timer(fired[later].first).latest)
          << fired[later].first << " fired after it";
    }
  }
  auto position = [&](const std::string& name) {
    return std::find_if(fired.begin(), fired.end(), [&](const auto& f) { return f.first == name; });
  };
  EXPECT_LT(position("b1"), position("b2"));
}

TYPED_TEST_P(MainQueueContract, PostedWorkRunsLaterInPostingOrderNeverInline) {
  auto& queue = this->queue;
  std::vector<std::string> order;
  queue.post([&] {
    order.push_back("outer");
    queue.postAfter(milliseconds(0), [&] { order.push_back("inner"); });
    order.push_back("outer-end");
  });
  queue.postAfter(milliseconds(-5), [&] { order.push_back("second"); });  // no delay at all
  EXPECT_TRUE(order.empty());
  ASSERT_TRUE(this->driveUntil([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<std::string>{"outer", "outer-end", "second", "inner"}));
}

TYPED_TEST_P(MainQueueContract, WorkPostedFromAnotherThreadRunsOnTheQueue) {
  auto& queue = this->queue;
  EXPECT_TRUE(queue.isCurrent());
  bool ran = false;
  bool ranOnQueue = false;
  bool currentElsewhere = true;
  std::thread poster([&] {
    currentElsewhere = queue.isCurrent();
    queue.post([&] {
      ranOnQueue = queue.isCurrent();
      ran = true;
    });
  });
  poster.join();
  ASSERT_TRUE(this->driveUntil([&] { return ran; }));
  EXPECT_TRUE(ranOnQueue);
  EXPECT_FALSE(currentElsewhere);
}

TYPED_TEST_P(MainQueueContract, CancelledWorkNeverRunsAndAReplacedTimerFiresOnce) {
  auto& queue = this->queue;
  bool cancelledRan = false;
  WorkItem cancelled = queue.postAfter(milliseconds(5), [&] { cancelledRan = true; });
  cancelled.cancel();
  EXPECT_TRUE(cancelled.isCancelled());

  TimerSlot slot;
  int fired = 0;
  int which = 0;
  for (int i = 1; i <= 3; ++i) {
    slot.replace(queue.postAfter(milliseconds(10 * i), [&, i] {
      ++fired;
      which = i;
    }));
  }
  // The first two would have fired before the third had they not been replaced.
  ASSERT_TRUE(this->driveUntil([&] { return which == 3; }));
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(cancelledRan);
  EXPECT_FALSE(slot.isPending());
}

TYPED_TEST_P(MainQueueContract, RepeatingTimerKeepsItsScheduleUntilItCancelsItself) {
  auto& queue = this->queue;
  std::vector<Duration> ticks;
  WorkItem timer;
  timer = queue.scheduleRepeating(milliseconds(15), milliseconds(10), [&] {
    ticks.push_back(this->sinceStart());
    if (ticks.size() == 3) {
      timer.cancel();
    }
  });
  ASSERT_TRUE(this->driveUntil([&] { return ticks.size() == 3; }));
  this->driveFor(milliseconds(40));
  ASSERT_EQ(ticks.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_GE(ticks[i], milliseconds(15 + 10 * static_cast<int>(i)));
  }
  EXPECT_FALSE(timer.isPending());
}

TYPED_TEST_P(MainQueueContract, FarFutureDelaysSaturateInsteadOfWrapping) {
  auto& queue = this->queue;
  bool ran = false;
  int repeats = 0;
  WorkItem far = queue.postAfter(Duration::max(), [&] { ran = true; });
  WorkItem repeating =
      queue.scheduleRepeating(milliseconds(1), Duration::max(), [&] { ++repeats; });
  ASSERT_TRUE(this->driveUntil([&] { return repeats == 1; }));
  this->driveFor(milliseconds(20));
  EXPECT_FALSE(ran);
  EXPECT_EQ(repeats, 1);
  EXPECT_TRUE(far.isPending());
  EXPECT_TRUE(repeating.isPending());
  far.cancel();
  repeating.cancel();
}

TYPED_TEST_P(MainQueueContract, NestedPassRunsDueWorkInsideAnItemUntilItsConditionHolds) {
  auto& queue = this->queue;
  std::vector<std::string> order;
  bool answered = false;
  queue.post([&] {
    order.push_back("waiter starts");
    queue.postAfter(milliseconds(10), [&] {
      order.push_back("answer");
      answered = true;
    });
    queue.postAfter(std::chrono::hours(1), [&] { order.push_back("late"); });
    const bool done =
        queue.runUntil(queue.clock().uptime() + std::chrono::seconds(20), [&] { return answered; });
    order.push_back(done ? "waiter done" : "waiter timed out");
  });
  ASSERT_TRUE(this->driveUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<std::string>{"waiter starts", "answer", "waiter done"}));
}

TYPED_TEST_P(MainQueueContract, NestedPassEndsAtItsDeadlineAndLeavesLaterWork) {
  auto& queue = this->queue;
  bool ran = false;
  queue.post([&] { ran = true; });
  // A deadline that has already come: nothing runs, not even work that is due.
  EXPECT_FALSE(queue.runUntil(queue.clock().uptime(), [] { return false; }));
  EXPECT_FALSE(ran);

  const MonotonicTime deadline = queue.clock().uptime() + milliseconds(20);
  EXPECT_FALSE(queue.runUntil(deadline, [] { return false; }));
  EXPECT_GE(queue.clock().uptime(), deadline);
  // Whatever the pass left stays queued for a later one.
  EXPECT_TRUE(this->driveUntil([&] { return ran; }));
}

// Work that keeps the queue busy (here it posts itself again) must not keep a nested pass
// running once its condition holds.
TYPED_TEST_P(MainQueueContract, NestedPassReturnsWhileWorkKeepsComing) {
  auto& queue = this->queue;
  constexpr int kLimit = 20000;
  int runs = 0;
  std::function<void()> busy = [&] {
    if (++runs < kLimit) {
      queue.post(busy);
    }
  };
  queue.post(busy);
  EXPECT_TRUE(this->driveUntil([&] { return runs >= 3; }));
  EXPECT_LT(runs, kLimit);
  runs = kLimit;  // the busy work ends at its next turn
  this->driveFor(milliseconds(1));
}

REGISTER_TYPED_TEST_SUITE_P(MainQueueContract, TimersFireInDeadlineOrderAndNeverEarly,
                            PostedWorkRunsLaterInPostingOrderNeverInline,
                            WorkPostedFromAnotherThreadRunsOnTheQueue,
                            CancelledWorkNeverRunsAndAReplacedTimerFiresOnce,
                            RepeatingTimerKeepsItsScheduleUntilItCancelsItself,
                            FarFutureDelaysSaturateInsteadOfWrapping,
                            NestedPassRunsDueWorkInsideAnItemUntilItsConditionHolds,
                            NestedPassEndsAtItsDeadlineAndLeavesLaterWork,
                            NestedPassReturnsWhileWorkKeepsComing);

}  // namespace lumaro::test
