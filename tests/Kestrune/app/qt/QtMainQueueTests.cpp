// The main queue over Qt's event loop: the main-queue contract, and what only a queue that
// shares its thread with Qt's own events must show.

#include "Kestrune/app/qt/QtMainQueue.h"

#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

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

}  // namespace
}  // namespace lumaro::test
