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

constexpr auto kLargestUnsigned = std::numeric_limits<std::uint64_t>::max();
constexpr auto kLargestSigned =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
// The whole milliseconds of the longest delay, the first count that is clamped to it.
constexpr auto kLongestMilliseconds = static_cast<std::uint64_t>(
    std::chrono::duration_cast<std::chrono::milliseconds>(kLongestHIDDelay).count());

TEST(HIDDelay, WholeMillisecondsAreExactAndTheLargestAreClampedToTheLongestDelay) {
  struct Case {
    std::uint64_t milliseconds;
    lumaro::Duration delay;
  };
  for (const Case& row : {
           Case{0, 0ms},
           Case{1, 1ms},
           Case{550, 550ms},
           Case{kLongestMilliseconds - 1,
                std::chrono::milliseconds(static_cast<std::int64_t>(kLongestMilliseconds - 1))},
           Case{kLongestMilliseconds, kLongestHIDDelay},
           Case{kLargestSigned, kLongestHIDDelay},
           Case{kLargestSigned + 1, kLongestHIDDelay},
           Case{kLargestUnsigned, kLongestHIDDelay},
       }) {
    SCOPED_TRACE(row.milliseconds);
    EXPECT_EQ(hidDelay(row.milliseconds), row.delay);
  }
}

// Timers of the HID path on a virtual main queue, recording when (in milliseconds since the
// start of the test) each of their operations ran.
class HIDTimerFixture : public ::testing::Test {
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
};

TEST_F(HIDTimerFixture, OneShotAndRepeatingTimersFireAtTheirWholeMilliseconds) {
  std::vector<std::int64_t> once;
  std::vector<std::int64_t> repeating;
  HIDRemoteScheduledTask oneShot = queue.postAfter(hidDelay(300), recorder(once));
  HIDRemoteScheduledTask repeat =
      queue.scheduleRepeating(hidDelay(100), hidDelay(100), recorder(repeating));
  queue.advance(299ms);
  EXPECT_TRUE(once.empty());
  queue.advance(151ms);
  EXPECT_EQ(once, (std::vector<std::int64_t>{300}));
  EXPECT_EQ(repeating, (std::vector<std::int64_t>{100, 200, 300, 400}));
  repeat.cancel();
  queue.advance(10s);
  EXPECT_EQ(once.size(), 1u);
  EXPECT_EQ(repeating.size(), 4u);
}

TEST_F(HIDTimerFixture, ReleasingATaskDoesNotStopItsTimer) {
  std::vector<std::int64_t> once;
  std::vector<std::int64_t> repeating;
  queue.postAfter(hidDelay(300), recorder(once));  // the task is dropped at once
  auto task = queue.scheduleRepeating(hidDelay(50), hidDelay(50), recorder(repeating));
  task = {};
  queue.advance(200ms);
  queue.advance(100ms);
  EXPECT_EQ(once, (std::vector<std::int64_t>{300}));
  EXPECT_EQ(repeating, (std::vector<std::int64_t>{50, 100, 150, 200, 250, 300}));
}

TEST_F(HIDTimerFixture, LargestDelaysAreClampedAndNeverWrapToAnImmediateTimer) {
  for (std::uint64_t delay : {kLargestUnsigned, kLargestSigned + 1, kLargestSigned}) {
    SCOPED_TRACE(delay);
    std::vector<std::int64_t> fired;
    auto task = queue.postAfter(hidDelay(delay), recorder(fired));
    queue.runDue();
    queue.advance(std::chrono::hours(24 * 366 * 10));
    EXPECT_TRUE(fired.empty());
    ASSERT_TRUE(queue.nextDeadline().has_value());
    EXPECT_GT(*queue.nextDeadline(), queue.clock().uptime());
    task.cancel();
  }
}

TEST_F(HIDTimerFixture, LargestIntervalFiresOnceAndThenWaitsAlmostForever) {
  std::vector<std::int64_t> fired;
  auto task = queue.scheduleRepeating(hidDelay(10), hidDelay(kLargestUnsigned), recorder(fired));
  queue.advance(std::chrono::hours(24 * 366));
  EXPECT_EQ(fired, (std::vector<std::int64_t>{10}));
  task.cancel();
}

}  // namespace
}  // namespace kestrune
