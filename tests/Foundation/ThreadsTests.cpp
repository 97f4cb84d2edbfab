#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Foundation/dispatch/EventLoopMainQueue.h"
#include "Foundation/dispatch/LoopThread.h"
#include "Foundation/dispatch/SerialQueue.h"

namespace lumaro {
namespace {

using std::chrono::milliseconds;

TEST(SerialQueue, RunsWorkInOrderOffTheCallingThread) {
  std::vector<int> order;
  std::thread::id worker;
  {
    SerialQueue queue("lumaro.test");
    for (int i = 0; i < 100; ++i) {
      queue.async([&, i] {
        order.push_back(i);
        worker = std::this_thread::get_id();
      });
    }
    queue.sync([] {});
    EXPECT_FALSE(queue.isCurrent());
  }
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i)
    EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
  EXPECT_NE(worker, std::this_thread::get_id());
}

TEST(SerialQueue, SyncFromAnotherThreadAndInlineOnItself) {
  SerialQueue queue("lumaro.test");
  std::atomic<int> value{0};
  std::thread other([&] { queue.sync([&] { value = 7; }); });
  other.join();
  EXPECT_EQ(value, 7);
  bool inlineRan = false;
  queue.sync([&] {
    EXPECT_TRUE(queue.isCurrent());
    queue.sync([&] { inlineRan = true; });  // would deadlock if it were queued
  });
  EXPECT_TRUE(inlineRan);
}

TEST(SerialQueue, DelayedWorkRunsAfterItsDelayUnlessCancelled) {
  SerialQueue queue("lumaro.test");
  std::atomic<bool> cancelledRan{false};
  std::atomic<bool> ran{false};
  auto cancelled = queue.asyncAfter(milliseconds(20), [&] { cancelledRan = true; });
  queue.asyncAfter(milliseconds(20), [&] { ran = true; });
  cancelled.cancel();
  std::this_thread::sleep_for(milliseconds(80));
  queue.sync([] {});
  EXPECT_TRUE(ran);
  EXPECT_FALSE(cancelledRan);
}

TEST(LoopThread, TimedOutOperationNeverRunsLater) {
  LoopThread thread("lumaro.test.loop");
  ASSERT_TRUE(thread.start(std::chrono::seconds(2)));
  std::latch started(1);
  std::latch release(1);
  ASSERT_TRUE(thread.post([&] {
    started.count_down();
    release.wait();  // keeps the thread busy
  }));
  started.wait();

  std::atomic<bool> lateRan{false};
  EXPECT_FALSE(thread.performAndWait(milliseconds(30), [&] { lateRan = true; }));
  release.count_down();
  // The thread is free again: a new operation runs, the withdrawn one did not.
  EXPECT_TRUE(thread.performAndWait(std::chrono::seconds(2), [] {}));
  EXPECT_FALSE(lateRan);
}

TEST(LoopThread, CallOnItsOwnThreadRunsInline) {
  LoopThread thread("lumaro.test.loop");
  ASSERT_TRUE(thread.start(std::chrono::seconds(2)));
  bool innerRan = false;
  bool innerResult = false;
  ASSERT_TRUE(thread.performAndWait(std::chrono::seconds(2), [&] {
    EXPECT_TRUE(thread.isCurrent());
    innerResult = thread.performAndWait(milliseconds(1), [&] { innerRan = true; });
  }));
  EXPECT_TRUE(innerRan);
  EXPECT_TRUE(innerResult);
}

TEST(LoopThread, StartStopAndRestart) {
  LoopThread thread("lumaro.test.loop");
  EXPECT_TRUE(thread.stop(milliseconds(10)));  // never started: true at once
  EXPECT_FALSE(thread.performAndWait(milliseconds(10), [] {}));
  EXPECT_FALSE(thread.post([] {}));

  ASSERT_TRUE(thread.start(std::chrono::seconds(2)));
  EXPECT_TRUE(thread.start(std::chrono::seconds(2)));  // running: no new thread
  std::thread::id first;
  thread.performAndWait(std::chrono::seconds(2), [&] { first = std::this_thread::get_id(); });
  EXPECT_TRUE(thread.stop(std::chrono::seconds(2)));
  EXPECT_FALSE(thread.isRunning());

  ASSERT_TRUE(thread.start(std::chrono::seconds(2)));
  std::thread::id second;
  thread.performAndWait(std::chrono::seconds(2), [&] { second = std::this_thread::get_id(); });
  EXPECT_NE(first, std::thread::id());
  EXPECT_NE(second, std::thread::id());
}

TEST(LoopThread, StopThatTimesOutLeavesTheOldThreadHarmless) {
  LoopThread thread("lumaro.test.loop");
  ASSERT_TRUE(thread.start(std::chrono::seconds(2)));
  // Shared with the busy thread, which outlives this test's bounded stop.
  auto started = std::make_shared<std::latch>(1);
  auto release = std::make_shared<std::latch>(1);
  thread.post([started, release] {
    started->count_down();
    release->wait();
  });
  started->wait();
  EXPECT_FALSE(thread.stop(milliseconds(20)));         // the busy thread cannot end in time
  ASSERT_TRUE(thread.start(std::chrono::seconds(2)));  // a new thread, a new state block
  release->count_down();
  EXPECT_TRUE(thread.performAndWait(std::chrono::seconds(2), [] {}));
  EXPECT_TRUE(thread.stop(std::chrono::seconds(2)));
}

TEST(EventLoopMainQueue, RunsPostedAndDelayedWorkUntilQuit) {
  EventLoopMainQueue queue;
  std::vector<std::string> order;
  std::thread poster([&] { queue.post([&] { order.push_back("from thread"); }); });
  poster.join();
  queue.postAfter(milliseconds(10), [&] {
    order.push_back("delayed");
    queue.quit();
  });
  queue.run();
  EXPECT_EQ(order, (std::vector<std::string>{"from thread", "delayed"}));
}

// The condition runs while the pass waits for later work; work it adds must not disturb the
// pass's view of what is queued.
TEST(EventLoopMainQueue, NestedRunUntilConditionMayPostWork) {
  EventLoopMainQueue queue;
  WorkItem later = queue.postAfter(std::chrono::hours(1), [] {});
  int ran = 0;
  EXPECT_FALSE(queue.runUntil(queue.clock().uptime() + milliseconds(20), [&] {
    for (int i = 0; i < 64; ++i) {
      queue.post([&] { ++ran; });
    }
    return false;
  }));
  EXPECT_GT(ran, 0);
  EXPECT_TRUE(later.isPending());
  queue.quit();
}

}  // namespace
}  // namespace lumaro
