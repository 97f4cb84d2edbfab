// The behaviour every work queue shares, as one typed suite run on the real serial queue and on
// the virtual one. Each backend knows only how to let time pass: the real one waits (with
// distant bounds, never to prove a duration), the virtual one moves its clock and runs what falls
// due, so the same cases hold where timers fire at their exact times and where they may fire
// late but never early.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Foundation/dispatch/WorkQueue.h"

namespace lumaro {
namespace {

using std::chrono::milliseconds;

// The host's time, as the backends with a real thread let it pass: driveUntil waits on the
// host's clock until the condition holds or the bound passes.
class HostTime {
 public:
  const Clock& clock() const { return clock_; }
  bool driveUntil(const std::function<bool()>& condition,
                  Duration bound = std::chrono::seconds(20)) {
    const MonotonicTime deadline = clock_.uptime() + bound;
    while (!condition()) {
      if (clock_.uptime() >= deadline) {
        return false;
      }
      std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
  }
  void driveFor(Duration span) { std::this_thread::sleep_for(span); }

 private:
  SystemClock clock_;
};

// A serial queue's thread under the interface; time is the host's.
class RealWorkQueueBackend : public HostTime {
 public:
  WorkQueue& queue() { return queue_; }

 private:
  SerialQueue thread_{"WorkQueueContract"};
  SerialWorkQueue queue_{thread_};
};

// A queue owning its thread, as the composition root makes one.
class ThreadWorkQueueBackend : public HostTime {
 public:
  WorkQueue& queue() { return queue_; }

 private:
  ThreadWorkQueue queue_{"WorkQueueContract.owned"};
};

// The virtual queue: nothing runs until time is moved, a millisecond at a time.
class VirtualWorkQueueBackend {
 public:
  WorkQueue& queue() { return queue_; }
  const Clock& clock() const { return main_.clock(); }
  bool driveUntil(const std::function<bool()>& condition,
                  Duration bound = std::chrono::seconds(20)) {
    const MonotonicTime deadline = clock().uptime() + bound;
    VirtualWorkQueue::settle(main_, {&queue_});
    while (!condition()) {
      if (clock().uptime() >= deadline) {
        return false;
      }
      VirtualWorkQueue::advanceAll(main_, {&queue_}, milliseconds(1));
    }
    return true;
  }
  void driveFor(Duration span) { VirtualWorkQueue::advanceAll(main_, {&queue_}, span); }

 private:
  VirtualMainQueue main_;
  VirtualWorkQueue queue_{main_.virtualClock()};
};

template <class Backend>
class WorkQueueContract : public testing::Test {
 protected:
  Duration sinceStart() const { return backend.clock().uptime() - start; }

  Backend backend;
  WorkQueue& queue = backend.queue();
  const MonotonicTime start = backend.clock().uptime();
  // What the work records, from the queue's thread; read once the queue is idle.
  std::mutex mutex;
  std::vector<std::string> order;
  void note(std::string what) {
    std::lock_guard lock(mutex);
    order.push_back(std::move(what));
  }
  std::size_t noted() {
    std::lock_guard lock(mutex);
    return order.size();
  }
};

using WorkQueueBackends =
    testing::Types<RealWorkQueueBackend, ThreadWorkQueueBackend, VirtualWorkQueueBackend>;
TYPED_TEST_SUITE(WorkQueueContract, WorkQueueBackends);

TYPED_TEST(WorkQueueContract, PostedWorkRunsOnTheQueueInOrderNeverInline) {
  auto& queue = this->queue;
  EXPECT_FALSE(queue.isCurrent());
  // The queue waits at a gate until everything is posted, so a real thread cannot start on the
  // first item before the second is in.
  std::atomic<bool> posted = false;
  queue.post([&] {
    while (!posted) {
      std::this_thread::yield();
    }
  });
  queue.post([&] {
    this->note(queue.isCurrent() ? "first, on the queue" : "first, elsewhere");
    queue.post([&] { this->note("posted from inside"); });
  });
  queue.post([&] { this->note("second"); });
  posted = true;
  ASSERT_TRUE(this->backend.driveUntil([&] { return this->noted() == 3; }));
  EXPECT_EQ(this->order,
            (std::vector<std::string>{"first, on the queue", "second", "posted from inside"}));
}

TYPED_TEST(WorkQueueContract, DelayedWorkFiresInDeadlineOrderNeverEarlyUnlessCancelled) {
  auto& queue = this->queue;
  std::vector<std::pair<std::string, Duration>> fired;
  std::mutex firedMutex;
  auto post = [&](std::string name, milliseconds delay) {
    return queue.postAfter(delay, [&, name] {
      std::lock_guard lock(firedMutex);
      fired.emplace_back(name, this->sinceStart());
    });
  };
  post("later", milliseconds(30));
  post("sooner", milliseconds(10));
  WorkItem dropped = post("dropped", milliseconds(20));
  dropped.cancel();
  ASSERT_TRUE(this->backend.driveUntil([&] {
    std::lock_guard lock(firedMutex);
    return fired.size() == 2;
  }));
  this->backend.driveFor(milliseconds(30));
  std::lock_guard lock(firedMutex);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].first, "sooner");
  EXPECT_GE(fired[0].second, milliseconds(10));
  EXPECT_EQ(fired[1].first, "later");
  EXPECT_GE(fired[1].second, milliseconds(30));
  EXPECT_TRUE(dropped.isCancelled());
}

TYPED_TEST(WorkQueueContract, RepeatingWorkKeepsItsScheduleUntilItCancelsItself) {
  auto& queue = this->queue;
  std::vector<Duration> ticks;
  std::mutex tickMutex;
  WorkItem timer;
  std::atomic<bool> armed = false;
  timer = queue.scheduleRepeating(milliseconds(15), milliseconds(10), [&] {
    while (!armed) {
      std::this_thread::yield();  // the item is stored before the first tick uses it
    }
    std::lock_guard lock(tickMutex);
    ticks.push_back(this->sinceStart());
    if (ticks.size() == 3) {
      timer.cancel();
    }
  });
  armed = true;
  ASSERT_TRUE(this->backend.driveUntil([&] {
    std::lock_guard lock(tickMutex);
    return ticks.size() == 3;
  }));
  this->backend.driveFor(milliseconds(40));
  std::lock_guard lock(tickMutex);
  ASSERT_EQ(ticks.size(), 3u);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_GE(ticks[i], milliseconds(15 + 10 * static_cast<int>(i)));
  }
  EXPECT_FALSE(timer.isPending());
}

TYPED_TEST(WorkQueueContract, SyncRunsAfterWhatWasPostedAndReturnsWhenItRan) {
  auto& queue = this->queue;
  queue.post([&] { this->note("posted before"); });
  bool ranInside = false;
  queue.sync([&] {
    this->note("synchronous");
    ranInside = queue.isCurrent();
    // From inside the queue's own work, a hand-over runs inline.
    queue.sync([&] { this->note("nested, inline"); });
  });
  // Everything is done by the time sync returns: no driving needed.
  EXPECT_EQ(this->noted(), 3u);
  EXPECT_EQ(this->order,
            (std::vector<std::string>{"posted before", "synchronous", "nested, inline"}));
  EXPECT_TRUE(ranInside);
  EXPECT_FALSE(queue.isCurrent());
}

TYPED_TEST(WorkQueueContract, SyncForRunsAfterWhatWasPostedAndSaysItRanInTime) {
  auto& queue = this->queue;
  queue.post([&] { this->note("posted before"); });
  bool nestedInTime = false;
  EXPECT_TRUE(queue.syncFor(std::chrono::seconds(60), [&] {
    this->note("bounded");
    // From inside the queue's own work it runs inline, whatever the time-out.
    nestedInTime = queue.syncFor(Duration::zero(), [&] { this->note("nested, inline"); });
  }));
  EXPECT_TRUE(nestedInTime);
  EXPECT_EQ(this->order, (std::vector<std::string>{"posted before", "bounded", "nested, inline"}));
}

TYPED_TEST(WorkQueueContract, SyncLeavesDelayedWorkForItsTime) {
  auto& queue = this->queue;
  queue.postAfter(std::chrono::hours(1), [&] { this->note("in an hour"); });
  queue.sync([&] { this->note("now"); });
  EXPECT_EQ(this->order, std::vector<std::string>{"now"});
}

}  // namespace
}  // namespace lumaro
