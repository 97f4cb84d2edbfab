// The main queue over Qt's event loop: the main-queue contract, and what only a queue that
// shares its thread with Qt's own events must show.

#include "Kestrune/app/qt/QtMainQueue.h"

#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "Kestrune/app/qt/ScreenshotSession.h"
#include "tests/support/MainQueueContractTests.h"

namespace lumaro::test {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, MainQueueContract, testing::Types<kestrune::QtMainQueue>);

using std::chrono::milliseconds;
using std::chrono::seconds;

// A nested pass waiting on an idle queue wakes for work that another thread posts.
TEST(QtMainQueue, APassWakesForWorkPostedFromAnotherThread) {
  kestrune::QtMainQueue queue;
  std::atomic<bool> posting{false};
  bool ran = false;
  std::thread poster([&] {
    while (!posting) {
      std::this_thread::yield();
    }
    std::this_thread::sleep_for(milliseconds(20));
    queue.postAfter(milliseconds(5), [&] { ran = true; });
  });
  queue.post([&] { posting = true; });
  EXPECT_TRUE(queue.runUntil(queue.clock().uptime() + seconds(20), [&] { return ran; }));
  poster.join();
}

// Work that keeps the queue busy leaves Qt's own events their turns.
TEST(QtMainQueue, QtEventsRunBetweenTheQueuesItems) {
  kestrune::QtMainQueue queue;
  bool qtTimerFired = false;
  int runs = 0;
  std::function<void()> busy = [&] {
    ++runs;
    if (!qtTimerFired) {
      queue.post(busy);
    }
  };
  queue.post(busy);
  QTimer::singleShot(milliseconds(10), [&] { qtTimerFired = true; });
  EXPECT_TRUE(queue.runUntil(queue.clock().uptime() + seconds(20), [&] { return qtTimerFired; }));
  EXPECT_GT(runs, 1);
}

TEST(QtMainQueue, DestroyingTheQueueCancelsWhatIsQueued) {
  WorkItem later;
  {
    kestrune::QtMainQueue queue;
    later = queue.postAfter(milliseconds(1), [] {});
    EXPECT_TRUE(later.isPending());
  }
  EXPECT_FALSE(later.isPending());
}

// Work is due from its time until it has run; work due later is not.
TEST(QtMainQueue, WorkIsDueUntilItHasRun) {
  kestrune::QtMainQueue queue;
  WorkItem later = queue.postAfter(seconds(60), [] {});
  EXPECT_FALSE(queue.hasWorkDue());
  bool ran = false;
  queue.post([&] { ran = true; });
  EXPECT_TRUE(queue.hasWorkDue());
  EXPECT_TRUE(queue.runUntil(queue.clock().uptime() + seconds(20), [&] { return ran; }));
  EXPECT_FALSE(queue.hasWorkDue());
  later.cancel();
}

// Real uptime, pushed on by the test the way a busy machine stalls a step.
class SettleStallingClock final : public Clock {
 public:
  Date now() const override { return system_.now(); }
  MonotonicTime uptime() const override { return system_.uptime() + stalled_; }
  void stall(Duration duration) { stalled_ += duration; }

 private:
  SystemClock system_;
  Duration stalled_{};
};

// A page whose update is still queued when the settle time has passed (the machine stalled the
// step before it) is drawn after that update.
TEST(ScreenshotPageSettle, WaitsForWhatThePagePostedPastTheSettleTime) {
  SettleStallingClock clock;
  kestrune::QtMainQueue queue(clock);
  queue.post([&] { clock.stall(seconds(1)); });
  bool rebuilt = false;
  queue.post([&] { rebuilt = true; });
  kestrune::settleScreenshotPage(queue, milliseconds(50));
  EXPECT_TRUE(rebuilt);
}

}  // namespace
}  // namespace lumaro::test
