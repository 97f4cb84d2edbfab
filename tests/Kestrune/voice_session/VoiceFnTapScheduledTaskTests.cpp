#include "Kestrune/voice_session/VoiceFnTapScheduledTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "Foundation/dispatch/VirtualMainQueue.h"

namespace kestrune {
namespace {

using std::chrono::milliseconds;

// Timers made as the voice session's components make them: a delay named in seconds, converted
// by voiceFnTapDelay, posted to the main queue.
class ScheduledTaskFixture : public ::testing::Test {
 protected:
  VoiceFnTapScheduledTask after(double seconds) {
    return queue.postAfter(voiceFnTapDelay(seconds), [this] { ++runs; });
  }

  lumaro::VirtualMainQueue queue;
  int runs = 0;
};

TEST_F(ScheduledTaskFixture, ADelayOfZeroRunsOnALaterTurnNeverInline) {
  after(0);
  EXPECT_EQ(runs, 0);
  queue.runDue();
  EXPECT_EQ(runs, 1);
  queue.advance(milliseconds(1000));
  EXPECT_EQ(runs, 1);
}

TEST_F(ScheduledTaskFixture, RunsOnceAtItsDeadlineNotBefore) {
  after(0.15);
  queue.advance(milliseconds(149));
  EXPECT_EQ(runs, 0);
  queue.advance(milliseconds(1));
  EXPECT_EQ(runs, 1);
  queue.advance(milliseconds(1000));
  EXPECT_EQ(runs, 1);
}

TEST_F(ScheduledTaskFixture, ACancelledTaskNeverRunsAndCopiesCancelTheSameOperation) {
  const VoiceFnTapScheduledTask task = after(0.12);
  const VoiceFnTapScheduledTask copy = task;
  queue.advance(milliseconds(100));
  copy.cancel();
  queue.advance(milliseconds(1000));
  EXPECT_EQ(runs, 0);
  task.cancel();  // again, through the other copy: nothing more happens
  EXPECT_EQ(queue.pendingCount(), 0u);

  after(0).cancel();  // cancelled on the turn that made it
  queue.runDue();
  EXPECT_EQ(runs, 0);
}

TEST_F(ScheduledTaskFixture, CancellingAfterTheRunOrFromInsideDoesNothingMore) {
  const VoiceFnTapScheduledTask ran = after(0.05);
  queue.advance(milliseconds(50));
  ran.cancel();
  ran.cancel();
  EXPECT_EQ(runs, 1);

  VoiceFnTapScheduledTask self;
  self = queue.postAfter(voiceFnTapDelay(0.01), [&] {
    ++runs;
    self.cancel();
  });
  queue.advance(milliseconds(10));
  EXPECT_EQ(runs, 2);
  VoiceFnTapScheduledTask{}.cancel();  // a task that was never scheduled is harmless
}

TEST_F(ScheduledTaskFixture, DelaysOutsideTheUsualRangeStayDefined) {
  after(-1);
  after(std::numeric_limits<double>::quiet_NaN());
  queue.runDue();
  EXPECT_EQ(runs, 2);  // as a delay of 0

  const auto now = queue.clock().uptime();
  after(std::numeric_limits<double>::infinity());
  after(1e300);
  queue.advance(std::chrono::hours(24 * 365 * 100));
  EXPECT_EQ(runs, 2);  // the far future, never an immediate timer
  ASSERT_TRUE(queue.nextDeadline());
  EXPECT_GT(*queue.nextDeadline() - now, std::chrono::hours(24 * 365 * 100));
}

}  // namespace
}  // namespace kestrune
