// The descriptor-waiting thread on real threads: what its body hears, work run on it, and how it
// ends: by its body, by a stop in time, by a stop that gives up on a stuck body, and from its
// own thread. Time-outs are short only where the operation cannot finish in time.

#include "Platform/poll/PollThread.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/support/SocketPair.h"

namespace lumaro::platform {
namespace {

using std::chrono::milliseconds;

// How long a test waits for what must happen; a passing test never waits it out.
constexpr std::chrono::seconds kPatience{60};
constexpr Duration kShortBound = milliseconds(50);

using test::SocketPair;

// What a body saw, kept apart from the body so that a test can read it after the body is gone.
// The body can be made to end the thread, to hold up its dispatch until released, or to stop
// its own thread.
class BodyLog {
 public:
  // Waits until `done` holds of the log.
  bool waitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, done);
  }
  void endOnNextPass() {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  void hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    changed_.notify_all();
  }
  void stopFromDispatch(PollThread& thread) {
    std::lock_guard lock(mutex_);
    stopOwnThread_ = &thread;
  }

  // Read under the lock, or inside waitUntil's predicate.
  std::string received;
  int prepares = 0;
  int dispatches = 0;
  std::optional<bool> ownStopAnswer;

  std::string receivedNow() {
    std::lock_guard lock(mutex_);
    return received;
  }
  int preparesNow() {
    std::lock_guard lock(mutex_);
    return prepares;
  }
  int dispatchesNow() {
    std::lock_guard lock(mutex_);
    return dispatches;
  }

 private:
  friend class RecordingBody;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ending_ = false;
  bool holding_ = false;
  PollThread* stopOwnThread_ = nullptr;
};

// A body that waits on one descriptor and reads what comes.
class RecordingBody final : public PollThread::Body {
 public:
  RecordingBody(int fd, std::shared_ptr<BodyLog> log,
                std::optional<Duration> timeout = std::nullopt)
      : fd_(fd), log_(std::move(log)), timeout_(timeout) {}

  bool prepare(std::vector<pollfd>& waits, std::optional<Duration>& timeout) override {
    std::lock_guard lock(log_->mutex_);
    ++log_->prepares;
    waits.push_back({fd_, POLLIN, 0});
    timeout = timeout_;
    return !log_->ending_;
  }

  bool dispatch(std::span<const pollfd> ready) override {
    BodyLog& log = *log_;
    std::unique_lock lock(log.mutex_);
    EXPECT_EQ(ready.size(), 1U);
    ++log.dispatches;
    if ((ready[0].revents & POLLIN) != 0) {
      char byte = 0;
      while (::read(fd_, &byte, 1) == 1) {
        log.received.push_back(byte);
      }
    }
    log.changed_.notify_all();
    log.changed_.wait(lock, [&] { return !log.holding_; });
    if (log.stopOwnThread_ != nullptr) {
      log.ownStopAnswer = log.stopOwnThread_->stop(kPatience);
      log.changed_.notify_all();
    }
    return true;
  }

 private:
  const int fd_;
  const std::shared_ptr<BodyLog> log_;
  const std::optional<Duration> timeout_;
};

TEST(PollThreadTest, theBodyReadsWhatBecomesReadyAndPostedWorkRunsOnTheThreadInOrder) {
  SocketPair pipe;
  auto log = std::make_shared<BodyLog>();
  auto body = std::make_shared<RecordingBody>(pipe.read.get(), log);
  PollThread thread("lumaro.test.poll");
  ASSERT_TRUE(thread.start(body));
  EXPECT_FALSE(thread.start(body)) << "a second start";
  EXPECT_TRUE(thread.isRunning());
  EXPECT_FALSE(thread.isCurrent());

  pipe.send('a');
  pipe.send('b');
  EXPECT_TRUE(log->waitUntil([&] { return log->received == "ab"; }));

  std::vector<int> order;
  std::promise<bool> onThread;
  for (int index = 0; index < 3; ++index) {
    EXPECT_TRUE(thread.post([&order, index] { order.push_back(index); }));
  }
  EXPECT_TRUE(thread.post([&] { onThread.set_value(thread.isCurrent()); }));
  auto answered = onThread.get_future();
  ASSERT_EQ(answered.wait_for(kPatience), std::future_status::ready);
  EXPECT_TRUE(answered.get());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

  // A wake-up makes a pass in which nothing is ready.
  const int before = log->dispatchesNow();
  thread.wake();
  EXPECT_TRUE(log->waitUntil([&] { return log->dispatches > before; }));
  EXPECT_EQ(log->receivedNow(), "ab");

  int value = 0;
  EXPECT_TRUE(thread.performAndWait(kPatience, [&] { value = 7; }));
  EXPECT_EQ(value, 7);
  EXPECT_TRUE(thread.stop(kPatience));
  EXPECT_FALSE(thread.isRunning());
  EXPECT_FALSE(thread.post([] { ADD_FAILURE() << "work posted after the stop ran"; }));
  EXPECT_FALSE(thread.performAndWait(kPatience, [] { ADD_FAILURE() << "ran after the stop"; }));
}

TEST(PollThreadTest, theBodysTimeOutEndsAWaitThatNothingEnds) {
  SocketPair pipe;
  auto log = std::make_shared<BodyLog>();
  PollThread thread("lumaro.test.poll");
  ASSERT_TRUE(thread.start(std::make_shared<RecordingBody>(pipe.read.get(), log, milliseconds(5))));
  EXPECT_TRUE(log->waitUntil([&] { return log->dispatches >= 3; }));
  EXPECT_EQ(log->receivedNow(), "");
}

TEST(PollThreadTest, aBodyThatEndsTheThreadLeavesItStoppedAndIsLetGo) {
  SocketPair pipe;
  auto log = std::make_shared<BodyLog>();
  auto body = std::make_shared<RecordingBody>(pipe.read.get(), log);
  std::weak_ptr<RecordingBody> watched = body;
  PollThread thread("lumaro.test.poll");
  ASSERT_TRUE(thread.start(std::move(body)));
  log->endOnNextPass();
  thread.wake();
  // The thread lets go of its body as it ends, before a stop hears that it has.
  EXPECT_TRUE(thread.stop(kPatience));
  EXPECT_TRUE(watched.expired());
  EXPECT_FALSE(thread.isRunning());
  EXPECT_FALSE(thread.post([] {}));
}

TEST(PollThreadTest, aStopThatGivesUpLeavesTheStuckBodyAliveAndRunsNothingMore) {
  SocketPair pipe;
  auto log = std::make_shared<BodyLog>();
  auto body = std::make_shared<RecordingBody>(pipe.read.get(), log);
  std::weak_ptr<RecordingBody> watched = body;
  std::atomic<bool> withdrawnRan{false};
  auto thread = std::make_unique<PollThread>("lumaro.test.poll");
  ASSERT_TRUE(thread->start(std::move(body)));
  log->hold();
  pipe.send('x');
  ASSERT_TRUE(log->waitUntil([&] { return log->received == "x"; }));

  // Work the stuck thread cannot reach in time is withdrawn.
  EXPECT_FALSE(thread->performAndWait(kShortBound, [&] { withdrawnRan = true; }));
  EXPECT_FALSE(thread->stop(kShortBound));
  thread.reset();  // the owner goes; the thread still holds its body
  ASSERT_FALSE(watched.expired());
  const int prepares = log->preparesNow();
  pipe.send('y');
  log->release();

  // Released, the thread ends without another pass and lets go of the body.
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!watched.expired() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(watched.expired());
  EXPECT_FALSE(withdrawnRan);
  EXPECT_EQ(log->preparesNow(), prepares);
  EXPECT_EQ(log->receivedNow(), "x");
}

TEST(PollThreadTest, aStopFromTheThreadItselfEndsItWithoutWaiting) {
  SocketPair pipe;
  auto log = std::make_shared<BodyLog>();
  PollThread thread("lumaro.test.poll");
  log->stopFromDispatch(thread);
  ASSERT_TRUE(thread.start(std::make_shared<RecordingBody>(pipe.read.get(), log)));
  pipe.send('s');
  ASSERT_TRUE(log->waitUntil([&] { return log->ownStopAnswer.has_value(); }));
  EXPECT_EQ(log->ownStopAnswer, false);
  thread.stopAndWait();
  EXPECT_FALSE(thread.isRunning());
}

TEST(PollThreadTest, aThreadNeverStartedStopsAtOnceAndTakesNoWork) {
  PollThread thread("lumaro.test.poll");
  thread.wake();
  EXPECT_FALSE(thread.post([] {}));
  EXPECT_TRUE(thread.stop(kShortBound));
  EXPECT_FALSE(thread.start(nullptr));
}

}  // namespace
}  // namespace lumaro::platform
