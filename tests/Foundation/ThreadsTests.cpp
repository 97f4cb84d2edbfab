#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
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

// How long a test waits for something that must happen. Under load a thread may be scheduled
// late, so the bound is far beyond any delay a test asks for; a passing test never waits it out.
// The short real time-outs below are only ever for operations that cannot finish in time.
constexpr std::chrono::seconds kPatience{60};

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

// An object that owns its queue may be released by the last work that holds it, on that
// queue's own thread: the queue then finishes the work already posted instead of joining itself.
TEST(SerialQueue, ReleasedByItsOwnWorkFinishesWhatWasPosted) {
  auto queue = std::make_shared<SerialQueue>("lumaro.test");
  std::promise<void> later;
  std::latch posted(1);
  queue->async([holder = queue, &posted, &later]() mutable {
    posted.wait();
    holder->async([&later] { later.set_value(); });
    holder.reset();  // the last reference: the queue is destroyed here, on its own thread
  });
  queue.reset();
  posted.count_down();
  EXPECT_EQ(later.get_future().wait_for(kPatience), std::future_status::ready);
}

TEST(SerialQueue, DelayedWorkRunsAfterItsDelayUnlessCancelled) {
  SerialQueue queue("lumaro.test");
  std::atomic<bool> cancelledRan{false};
  using std::chrono::steady_clock;
  std::promise<steady_clock::duration> ran;
  // The queue is kept busy until the cancel: however late this thread gets there, the
  // cancelled work cannot have had its turn before.
  std::latch release(1);
  queue.async([&] { release.wait(); });
  const steady_clock::time_point posted = steady_clock::now();
  auto cancelled = queue.asyncAfter(milliseconds(20), [&] { cancelledRan = true; });
  queue.asyncAfter(milliseconds(20), [&] { ran.set_value(steady_clock::now() - posted); });
  cancelled.cancel();
  release.count_down();
  auto waited = ran.get_future();
  ASSERT_EQ(waited.wait_for(kPatience), std::future_status::ready);
  EXPECT_GE(waited.get(), milliseconds(20));  // late under load, never early
  // Both fall due together and the cancelled one was posted first: its turn has passed.
  EXPECT_FALSE(cancelledRan);
}

// A bounded hand-over to a queue that stays busy: the caller goes on at the time-out, and the
// work still runs once the queue is free.
TEST(SerialQueue, SyncForGivesUpWaitingAtItsTimeOutButTheWorkStillRuns) {
  SerialQueue queue("lumaro.test");
  std::latch started(1);
  std::latch release(1);
  queue.async([&] {
    started.count_down();
    release.wait();  // keeps the queue busy
  });
  started.wait();

  std::atomic<bool> ran{false};
  EXPECT_FALSE(queue.syncFor(milliseconds(30), [&] { ran = true; }));
  EXPECT_FALSE(ran);
  release.count_down();
  queue.sync([] {});
  EXPECT_TRUE(ran);
}

TEST(LoopThread, TimedOutOperationNeverRunsLater) {
  LoopThread thread("lumaro.test.loop");
  ASSERT_TRUE(thread.start(kPatience));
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
  EXPECT_TRUE(thread.performAndWait(kPatience, [] {}));
  EXPECT_FALSE(lateRan);
}

TEST(LoopThread, CallOnItsOwnThreadRunsInline) {
  LoopThread thread("lumaro.test.loop");
  ASSERT_TRUE(thread.start(kPatience));
  bool innerRan = false;
  bool innerResult = false;
  ASSERT_TRUE(thread.performAndWait(kPatience, [&] {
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

  ASSERT_TRUE(thread.start(kPatience));
  EXPECT_TRUE(thread.start(kPatience));  // running: no new thread
  std::thread::id first;
  thread.performAndWait(kPatience, [&] { first = std::this_thread::get_id(); });
  EXPECT_TRUE(thread.stop(kPatience));
  EXPECT_FALSE(thread.isRunning());

  ASSERT_TRUE(thread.start(kPatience));
  std::thread::id second;
  thread.performAndWait(kPatience, [&] { second = std::this_thread::get_id(); });
  EXPECT_NE(first, std::thread::id());
  EXPECT_NE(second, std::thread::id());
}

TEST(LoopThread, StopThatTimesOutLeavesTheOldThreadHarmless) {
  LoopThread thread("lumaro.test.loop");
  ASSERT_TRUE(thread.start(kPatience));
  // Shared with the busy thread, which outlives this test's bounded stop.
  auto started = std::make_shared<std::latch>(1);
  auto release = std::make_shared<std::latch>(1);
  thread.post([started, release] {
    started->count_down();
    release->wait();
  });
  started->wait();
  EXPECT_FALSE(thread.stop(milliseconds(20)));  // the busy thread cannot end in time
  ASSERT_TRUE(thread.start(kPatience));         // a new thread, a new state block
  release->count_down();
  EXPECT_TRUE(thread.performAndWait(kPatience, [] {}));
  EXPECT_TRUE(thread.stop(kPatience));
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

// The condition runs unlocked before each item and may post work; what it adds must not disturb
// the pass's view of what is queued. The pass ends on its condition, never on its deadline.
TEST(EventLoopMainQueue, NestedRunUntilConditionMayPostWork) {
  EventLoopMainQueue queue;
  WorkItem later = queue.postAfter(std::chrono::hours(1), [] {});
  int ran = 0;
  int asked = 0;
  EXPECT_TRUE(queue.runUntil(queue.clock().uptime() + kPatience, [&] {
    ++asked;
    if (ran > 0) {
      return true;
    }
    for (int i = 0; i < 64; ++i) {
      queue.post([&] { ++ran; });
    }
    return false;
  }));
  EXPECT_EQ(ran, 1);  // asked again after the first item, and done
  EXPECT_GE(asked, 2);
  EXPECT_TRUE(later.isPending());
  queue.quit();
}

}  // namespace
}  // namespace lumaro
