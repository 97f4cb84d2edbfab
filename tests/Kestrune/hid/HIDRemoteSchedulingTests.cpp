#include "Kestrune/hid/HIDRemoteScheduling.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

// A scheduler on a virtual main queue that records when (in milliseconds since the start of
// the test) each of its operations ran.
class SchedulerFixture : public ::testing::Test {
 protected:
  std::int64_t elapsedMilliseconds() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(queue.clock().uptime() - start)
        .count();
  }
  std::function<void()> recorder(std::vector<std::int64_t>& into) {
    return [this, &into] { into.push_back(elapsedMilliseconds()); };
  }

  lumaro::VirtualMainQueue queue;
  lumaro::MonotonicTime start = queue.clock().uptime();
  DispatchHIDRemoteScheduler scheduler{queue};
};

TEST_F(SchedulerFixture, ZeroDelayRunsOnTheNextTurnOfTheQueueNeverInline) {
  std::vector<std::int64_t> fired;
  auto task = scheduler.schedule(0, std::nullopt, recorder(fired));
  EXPECT_TRUE(fired.empty());
  queue.runDue();
  EXPECT_EQ(fired, (std::vector<std::int64_t>{0}));
  queue.advance(10s);
  EXPECT_EQ(fired.size(), 1u);
}

TEST_F(SchedulerFixture, OneShotFiresOnceAtItsDeadline) {
  std::vector<std::int64_t> fired;
  auto task = scheduler.schedule(300, std::nullopt, recorder(fired));
  queue.advance(299ms);
  EXPECT_TRUE(fired.empty());
  queue.advance(1ms);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{300}));
  queue.advance(10s);
  EXPECT_EQ(fired.size(), 1u);
  // Cancelling after the timer fired, and twice, changes nothing.
  task.cancel();
  task.cancel();
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(SchedulerFixture, CancelledOneShotNeverRuns) {
  std::vector<std::int64_t> fired;
  auto task = scheduler.schedule(550, std::nullopt, recorder(fired));
  queue.advance(549ms);
  task.cancel();
  queue.advance(10s);
  EXPECT_TRUE(fired.empty());
}

TEST_F(SchedulerFixture, RepeatingTaskRunsAfterTheDelayThenEveryIntervalUntilCancelled) {
  std::vector<std::int64_t> fired;
  auto task = scheduler.schedule(100, 100, recorder(fired));
  queue.advance(450ms);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{100, 200, 300, 400}));
  task.cancel();
  queue.advance(10s);
  EXPECT_EQ(fired.size(), 4u);
}

TEST_F(SchedulerFixture, RepeatingTaskCancelledFromInsideItsOwnOperation) {
  std::vector<std::int64_t> fired;
  HIDRemoteScheduledTask task;
  task = scheduler.schedule(550, 100, [&] {
    fired.push_back(elapsedMilliseconds());
    if (fired.size() == 3) {
      task.cancel();
    }
  });
  queue.advance(10s);
  EXPECT_EQ(fired, (std::vector<std::int64_t>{550, 650, 750}));
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(SchedulerFixture, ReleasingATaskDoesNotStopItsTimer) {
  std::vector<std::int64_t> once;
  std::vector<std::int64_t> repeating;
  scheduler.schedule(300, std::nullopt, recorder(once));  // the task is dropped at once
  auto task = scheduler.schedule(50, 50, recorder(repeating));
  task = {};
  queue.advance(200ms);
  queue.advance(100ms);
  EXPECT_EQ(once, (std::vector<std::int64_t>{300}));
  EXPECT_EQ(repeating, (std::vector<std::int64_t>{50, 100, 150, 200, 250, 300}));
}

TEST_F(SchedulerFixture, LargestDelaysAreClampedAndNeverWrapToAnImmediateTimer) {
  constexpr auto kLargestUnsigned = std::numeric_limits<std::uint64_t>::max();
  constexpr auto kLargestSigned =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (std::uint64_t delay : {kLargestUnsigned, kLargestSigned + 1, kLargestSigned}) {
    SCOPED_TRACE(delay);
    std::vector<std::int64_t> fired;
    auto task = scheduler.schedule(delay, std::nullopt, recorder(fired));
    queue.runDue();
    queue.advance(std::chrono::hours(24 * 366 * 10));
    EXPECT_TRUE(fired.empty());
    ASSERT_TRUE(queue.nextDeadline().has_value());
    EXPECT_GT(*queue.nextDeadline(), queue.clock().uptime());
    task.cancel();
  }
}

TEST_F(SchedulerFixture, LargestIntervalFiresOnceAndThenWaitsAlmostForever) {
  std::vector<std::int64_t> fired;
  auto task = scheduler.schedule(10, std::numeric_limits<std::uint64_t>::max(), recorder(fired));
  queue.advance(std::chrono::hours(24 * 366));
  EXPECT_EQ(fired, (std::vector<std::int64_t>{10}));
  task.cancel();
}

}  // namespace
}  // namespace kestrune
