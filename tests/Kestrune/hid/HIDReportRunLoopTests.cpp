// The report thread's start and stop, and their races, driven by holds in the thread body
// rather than by sleeps. Also run under ThreadSanitizer.

#include "Kestrune/hid/HIDReportRunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrune {
namespace {

using lumaro::platform::HidRunLoop;

// Generous for a loaded machine; every wait ends as soon as what it waits for happens.
constexpr auto kBound = std::chrono::seconds(30);
const lumaro::Duration kStartTimeout = std::chrono::seconds(30);

// A one-way flag a thread can wait for.
class Latch {
 public:
  // Notifies under the lock: the waiter may destroy the latch as soon as it sees it open.
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool waitOpen() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBound, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Whether work posted on the loop runs there.
bool runsWork(const HidRunLoop& loop) {
  Latch ran;
  std::atomic<bool> onLoop{false};
  if (!loop.post([&] {
        onLoop = loop.isCurrent();
        ran.open();
      })) {
    return false;
  }
  return ran.waitOpen() && onLoop;
}

// A thread body of the given generation held before publishing until released; tells when it
// arrives there and when it is about to signal its exit.
struct HeldBeforePublishing {
  std::uint64_t generation = 1;
  Latch arrived;
  Latch release;
  Latch exited;

  HIDReportRunLoop::ThreadHooks hooks() {
    HIDReportRunLoop::ThreadHooks hooks;
    hooks.beforePublish = [this](std::uint64_t thread) {
      if (thread == generation) {
        arrived.open();
        release.waitOpen();
      }
    };
    hooks.beforeExitSignal = [this](std::uint64_t thread) {
      if (thread == generation) {
        exited.open();
      }
    };
    return hooks;
  }
};

TEST(HIDReportRunLoopTest, StartsOneNamedThreadAndReusesItUntilStopped) {
  std::atomic<int> threads{0};
  HIDReportRunLoop::ThreadHooks hooks;
  hooks.beforePublish = [&](std::uint64_t) { ++threads; };
  HIDReportRunLoop reports(hooks);

  const auto loop = reports.start(kStartTimeout);
  ASSERT_TRUE(loop.has_value());
  EXPECT_FALSE(loop->isMainQueue());
  EXPECT_FALSE(loop->isCurrent());
  EXPECT_TRUE(runsWork(*loop));
  std::string name;
  Latch named;
  loop->post([&] {
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    named.open();
  });
  ASSERT_TRUE(named.waitOpen());
  EXPECT_EQ(name, "lumaro.hid.repo") << "the first 15 bytes of " << HIDReportRunLoop::kThreadName;

  EXPECT_EQ(reports.start(kStartTimeout), loop);
  EXPECT_EQ(threads, 1);

  EXPECT_TRUE(reports.stop(kStartTimeout));
  EXPECT_FALSE(loop->post([] {})) << "the stopped loop takes no work";
  const auto next = reports.start(kStartTimeout);
  ASSERT_TRUE(next.has_value());
  EXPECT_NE(next, loop);
  EXPECT_EQ(threads, 2);
  EXPECT_TRUE(runsWork(*next));
}

TEST(HIDReportRunLoopTest, StopWithoutAThreadAnswersTrueAtOnce) {
  HIDReportRunLoop reports;
  EXPECT_TRUE(reports.stop(lumaro::Duration::zero()));
  EXPECT_TRUE(reports.stop(lumaro::Duration::zero()));
}

TEST(HIDReportRunLoopTest, StartWithoutTimeGivesOnlyARunningLoop) {
  std::atomic<int> threads{0};
  HIDReportRunLoop::ThreadHooks hooks;
  hooks.beforePublish = [&](std::uint64_t) { ++threads; };
  HIDReportRunLoop reports(hooks);
  EXPECT_EQ(reports.start(lumaro::Duration::zero()), std::nullopt);
  EXPECT_EQ(threads, 0) << "no thread is made without time to wait for it";

  const auto loop = reports.start(kStartTimeout);
  ASSERT_TRUE(loop.has_value());
  EXPECT_EQ(reports.start(lumaro::Duration::zero()), loop);
  EXPECT_TRUE(reports.stop(kStartTimeout));
  EXPECT_EQ(reports.start(-kStartTimeout), std::nullopt);
  EXPECT_EQ(threads, 1);
}

TEST(HIDReportRunLoopTest, NoThreadToGiveMeansNoneAndNoThreadBegun) {
  std::atomic<int> begun{0};
  bool threadAvailable = false;
  HIDReportRunLoop::ThreadHooks hooks;
  hooks.threadAvailable = [&] { return threadAvailable; };
  hooks.loopAvailable = [&](std::uint64_t) {
    ++begun;
    return true;
  };
  HIDReportRunLoop reports(hooks);
  EXPECT_EQ(reports.start(kStartTimeout), std::nullopt);
  EXPECT_EQ(begun, 0);
  EXPECT_TRUE(reports.stop(lumaro::Duration::zero()));

  threadAvailable = true;
  const auto loop = reports.start(kStartTimeout);
  ASSERT_TRUE(loop.has_value());
  EXPECT_EQ(begun, 1);
  // A running loop is kept whatever the system could give now.
  threadAvailable = false;
  EXPECT_EQ(reports.start(kStartTimeout), loop);
  EXPECT_TRUE(reports.stop(kStartTimeout));
}

TEST(HIDReportRunLoopTest, AThreadWithoutALoopGivesNoneAndEnds) {
  Latch exited;
  HIDReportRunLoop::ThreadHooks hooks;
  hooks.loopAvailable = [](std::uint64_t) { return false; };
  hooks.beforeExitSignal = [&](std::uint64_t) { exited.open(); };
  HIDReportRunLoop reports(hooks);
  EXPECT_EQ(reports.start(kStartTimeout), std::nullopt);
  EXPECT_TRUE(exited.waitOpen());
}

TEST(HIDReportRunLoopTest, StopBeforePublishMakesTheStartGiveNoneAndTheThreadEndsByItself) {
  HeldBeforePublishing held;
  HIDReportRunLoop reports(held.hooks());

  std::optional<HidRunLoop> started = HidRunLoop::onThread(nullptr);
  std::thread starter([&] { started = reports.start(kStartTimeout); });
  ASSERT_TRUE(held.arrived.waitOpen());
  // The thread has not ended: the stop cannot know it did.
  EXPECT_FALSE(reports.stop(lumaro::Duration::zero()));
  held.release.open();
  starter.join();
  EXPECT_EQ(started, std::nullopt) << "publishing was refused";
  EXPECT_TRUE(held.exited.waitOpen());
  EXPECT_TRUE(reports.stop(lumaro::Duration::zero()));
}

TEST(HIDReportRunLoopTest, AStartThatGaveUpOnReadyGivesNoneAndItsThreadPublishesNothing) {
  HeldBeforePublishing held;
  HIDReportRunLoop reports(held.hooks());

  // A short real time-out: the start waits for it, then stops what it began (half a second's
  // wait for a thread that is still held) and gives up.
  EXPECT_EQ(reports.start(lumaro::fromMilliseconds(20)), std::nullopt);
  ASSERT_TRUE(held.arrived.waitOpen());
  held.release.open();
  EXPECT_TRUE(held.exited.waitOpen());

  const auto loop = reports.start(kStartTimeout);
  ASSERT_TRUE(loop.has_value()) << "a later start makes a new thread";
  EXPECT_TRUE(runsWork(*loop));
}

TEST(HIDReportRunLoopTest, AnOldThreadEndingLateLeavesTheNewLoopAlone) {
  Latch oldExited;
  HIDReportRunLoop::ThreadHooks hooks;
  hooks.beforeExitSignal = [&](std::uint64_t generation) {
    if (generation == 1) {
      oldExited.open();
    }
  };
  HIDReportRunLoop reports(hooks);
  const auto oldLoop = reports.start(kStartTimeout);
  ASSERT_TRUE(oldLoop.has_value());

  // Keep the old thread busy so that it cannot end within the stop's wait.
  Latch busy;
  Latch release;
  oldLoop->post([&] {
    busy.open();
    release.waitOpen();
  });
  ASSERT_TRUE(busy.waitOpen());
  EXPECT_FALSE(reports.stop(lumaro::Duration::zero()));

  const auto newLoop = reports.start(kStartTimeout);
  ASSERT_TRUE(newLoop.has_value());
  EXPECT_NE(newLoop, oldLoop);
  // The old loop ends now and its thread clears what it published: nothing of the new one.
  release.open();
  ASSERT_TRUE(oldExited.waitOpen());
  EXPECT_EQ(reports.start(kStartTimeout), newLoop);
  EXPECT_TRUE(runsWork(*newLoop));
}

TEST(HIDReportRunLoopTest, AThreadOutlivingItsOwnerPublishesNothing) {
  HeldBeforePublishing held;
  auto reports = std::make_unique<HIDReportRunLoop>(held.hooks());
  EXPECT_EQ(reports->start(lumaro::fromMilliseconds(20)), std::nullopt);
  ASSERT_TRUE(held.arrived.waitOpen());
  // The owner goes away while its thread is held before publishing; the thread then finds no
  // owner, publishes nothing and ends.
  reports.reset();
  held.release.open();
  EXPECT_TRUE(held.exited.waitOpen());
}

}  // namespace
}  // namespace kestrune
