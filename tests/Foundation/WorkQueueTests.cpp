// The work queue: the adapter over a real serial queue runs posted work in order on its thread
// and drops cancelled delayed work; the virtual twin runs nothing until told, interleaves its
// work with the main queue's on their shared clock in deadline order, and knows when it runs.

#include "Foundation/dispatch/WorkQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"

namespace lumaro {
namespace {

using namespace std::chrono_literals;

TEST(SerialWorkQueueTest, RunsPostedWorkInOrderOnItsThreadAndSkipsCancelledWork) {
  SerialQueue thread("WorkQueueTest");
  SerialWorkQueue queue(thread);
  std::mutex mutex;
  std::vector<std::string> ran;
  std::promise<void> done;
  EXPECT_FALSE(queue.isCurrent());
  WorkItem cancelled = queue.postAfter(10ms, [&] {
    std::lock_guard lock(mutex);
    ran.emplace_back("cancelled");
  });
  cancelled.cancel();
  queue.post([&] {
    std::lock_guard lock(mutex);
    ran.push_back(queue.isCurrent() ? "first on queue" : "first elsewhere");
  });
  queue.post([&] {
    {
      std::lock_guard lock(mutex);
      ran.emplace_back("second");
    }
  });
  queue.postAfter(30ms, [&] { done.set_value(); });
  ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
  std::lock_guard lock(mutex);
  EXPECT_EQ(ran, (std::vector<std::string>{"first on queue", "second"}));
}

TEST(VirtualWorkQueueTest, InterleavesWithTheMainQueueInDeadlineOrder) {
  VirtualMainQueue main;
  VirtualWorkQueue work(main.virtualClock());
  std::vector<std::string> ran;
  const MonotonicTime start = main.clock().uptime();
  auto stamp = [&](const std::string& what) {
    ran.push_back(std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     main.clock().uptime() - start)
                                     .count()) +
                  " " + what);
  };
  work.postAfter(200ms, [&] { stamp("work 200"); });
  main.postAfter(100ms, [&] {
    stamp("main 100");
    work.post([&] { stamp(work.isCurrent() ? "work posted by main, current" : "not current"); });
  });
  WorkItem dropped = work.postAfter(150ms, [&] { stamp("dropped"); });
  dropped.cancel();
  work.post([&] { main.post([&] { stamp("main posted by work"); }); });

  EXPECT_EQ(work.runDue(), 1U);
  EXPECT_TRUE(ran.empty());
  VirtualWorkQueue::advanceAll(main, {&work}, 250ms);

  EXPECT_EQ(ran, (std::vector<std::string>{"0 main posted by work", "100 main 100",
                                           "100 work posted by main, current", "200 work 200"}));
  EXPECT_EQ(main.clock().uptime() - start, 250ms);
  EXPECT_FALSE(work.isCurrent());
  EXPECT_EQ(work.pendingCount(), 0U);
}

}  // namespace
}  // namespace lumaro
