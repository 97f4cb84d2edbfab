// The holder of a dedicated thread on real threads: its body's descriptors and its timed work in
// one wait, a stop in time and the work it refuses afterwards, a body that overruns the stop's
// wait, a wait for work that the ending thread drops, and a holder let go on its own thread.
// Time-outs are short only where the operation cannot finish in time. Also run under
// ThreadSanitizer.

#include "Foundation/dispatch/DedicatedThread.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Foundation/dispatch/TaskLoop.h"
#include "tests/support/SocketPair.h"

namespace lumaro {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// How long a test waits for what must happen; a passing test never waits it out.
constexpr std::chrono::seconds kPatience{60};
constexpr Duration kShortBound = milliseconds(50);

using test::SocketPair;

// What a body saw and how it is to behave, apart from the body so that a test can read it after
// the thread has let the body go.
struct BodyScript {
  std::mutex mutex;
  std::condition_variable changed;
  // Read under the lock, or inside waitUntil's predicate.
  std::string received;
  int prepares = 0;
  int ends = 0;
  std::thread::id thread;
  // Set by the test.
  bool refuseToBegin = false;
  bool holdInDispatch = false;
  bool endOnNextPass = false;
  bool endWhenWokenIdle = false;  // on a pass in which nothing became ready
  bool holderGone = false;

  bool waitUntil(const std::function<bool()>& done) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, kPatience, done);
  }
  int preparesNow() {
    std::lock_guard lock(mutex);
    return prepares;
  }
  int endsNow() {
    std::lock_guard lock(mutex);
    return ends;
  }
  std::thread::id threadNow() {
    std::lock_guard lock(mutex);
    return thread;
  }
  std::string receivedNow() {
    std::lock_guard lock(mutex);
    return received;
  }
  template <typename Change>
  void set(Change change) {
    {
      std::lock_guard lock(mutex);
      change(*this);
    }
    changed.notify_all();
  }
};

// Watches one descriptor, with no time-out of its own, and reads what comes.
class ScriptedBody : public DedicatedThread::Body {
 public:
  ScriptedBody(int fd, std::shared_ptr<BodyScript> script) : fd_(fd), script_(std::move(script)) {}

  bool begin() override {
    std::lock_guard lock(script_->mutex);
    script_->thread = std::this_thread::get_id();
    return !script_->refuseToBegin;
  }

  bool prepare(std::vector<pollfd>& waits, std::optional<Duration>&) override {
    std::lock_guard lock(script_->mutex);
    ++script_->prepares;
    script_->changed.notify_all();
    waits.push_back({fd_, POLLIN, 0});
    return !script_->endOnNextPass;
  }

  bool dispatch(std::span<const pollfd> ready) override {
    std::unique_lock lock(script_->mutex);
    if ((ready[0].revents & POLLIN) == 0) {
      return !script_->endWhenWokenIdle;
    }
    char byte = 0;
    while (::read(fd_, &byte, 1) == 1) {
      script_->received.push_back(byte);
    }
    script_->changed.notify_all();
    script_->changed.wait(lock, [&] { return !script_->holdInDispatch; });
    return true;
  }

  void end() override {
    std::lock_guard lock(script_->mutex);
    ++script_->ends;
    script_->changed.notify_all();
  }

 private:
  const int fd_;
  const std::shared_ptr<BodyScript> script_;
};

// Held by queued work: tells on which thread the work let go of what it held.
struct DropWitness {
  std::promise<std::thread::id> droppedOn;
  ~DropWitness() { droppedOn.set_value(std::this_thread::get_id()); }
};

TEST(DedicatedThreadTest, watchesItsBodysDescriptorAndRunsTimedWorkInTheSameWait) {
  SocketPair pair;
  auto script = std::make_shared<BodyScript>();
  DedicatedThread thread("lumaro.test.dedicated");
  ASSERT_TRUE(thread.start(std::make_shared<ScriptedBody>(pair.read.get(), script)));
  ASSERT_TRUE(thread.waitUntilRunning(kPatience));
  EXPECT_FALSE(thread.start()) << "a second start";

  pair.send('a');
  EXPECT_TRUE(script->waitUntil([&] { return script->received == "a"; }));

  // The body waits with no end of its own: the timed work's time ends the wait.
  std::promise<bool> timedOnThread;
  const auto posted = steady_clock::now();
  ASSERT_TRUE(
      thread.postAfter(milliseconds(20), [&] { timedOnThread.set_value(thread.isCurrent()); })
          .isPending());
  auto timed = timedOnThread.get_future();
  ASSERT_EQ(timed.wait_for(kPatience), std::future_status::ready);
  EXPECT_GE(steady_clock::now() - posted, milliseconds(20));
  EXPECT_TRUE(timed.get());

  // Work handed in through the loop wakes the wait as well.
  std::promise<void> throughLoop;
  EXPECT_FALSE(thread.loop()
                   ->add(Duration::zero(), std::nullopt, [&] { throughLoop.set_value(); })
                   .isCancelled());
  EXPECT_EQ(throughLoop.get_future().wait_for(kPatience), std::future_status::ready);
  pair.send('b');
  EXPECT_TRUE(script->waitUntil([&] { return script->received == "ab"; }));

  EXPECT_TRUE(thread.stop(kPatience));
  EXPECT_FALSE(thread.isRunning());
  EXPECT_EQ(script->endsNow(), 1);
  // Once stopped it takes nothing more, by any road.
  EXPECT_FALSE(thread.post([] { ADD_FAILURE() << "posted after the stop"; }));
  EXPECT_FALSE(thread.postAfter(Duration::zero(), [] {}).isPending());
  EXPECT_TRUE(thread.loop()->add(Duration::zero(), std::nullopt, [] {}).isCancelled());
  EXPECT_FALSE(thread.performAndWait(kPatience, [] { ADD_FAILURE() << "ran after the stop"; }));
  EXPECT_FALSE(thread.waitUntilRunning(kShortBound));
}

TEST(DedicatedThreadTest, aBodyOverrunningTheStopKeepsItsStateAndTheQueuedWorkGoesOnTheThread) {
  SocketPair pair;
  auto script = std::make_shared<BodyScript>();
  auto body = std::make_shared<ScriptedBody>(pair.read.get(), script);
  std::weak_ptr<ScriptedBody> watched = body;
  auto thread = std::make_unique<DedicatedThread>("lumaro.test.dedicated");
  ASSERT_TRUE(thread->start(std::move(body)));
  script->set([](BodyScript& s) { s.holdInDispatch = true; });
  pair.send('x');
  ASSERT_TRUE(script->waitUntil([&] { return script->received == "x"; }));

  // Queued behind the stuck body: work that holds something.
  auto witness = std::make_shared<DropWitness>();
  auto droppedOn = witness->droppedOn.get_future();
  ASSERT_TRUE(thread->post([witness] { ADD_FAILURE() << "queued work ran after the stop"; }));
  witness.reset();

  EXPECT_FALSE(thread->stop(kShortBound)) << "the body cannot end in time";
  EXPECT_FALSE(thread->isRunning());
  thread.reset();  // a stopped holder does not wait again
  ASSERT_FALSE(watched.expired()) << "the stuck thread still holds its body";
  const int prepares = script->preparesNow();
  pair.send('y');
  script->set([](BodyScript& s) { s.holdInDispatch = false; });

  ASSERT_EQ(droppedOn.wait_for(kPatience), std::future_status::ready);
  EXPECT_EQ(droppedOn.get(), script->threadNow()) << "what the queued work held went there";
  ASSERT_TRUE(script->waitUntil([&] { return script->ends == 1; }));
  const auto deadline = steady_clock::now() + kPatience;
  while (!watched.expired() && steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(script->preparesNow(), prepares) << "no pass after the stop";
  EXPECT_EQ(script->receivedNow(), "x");
}

TEST(DedicatedThreadTest, aWaitForWorkEndsAsSoonAsTheEndingThreadDropsIt) {
  SocketPair pair;
  auto script = std::make_shared<BodyScript>();
  DedicatedThread thread("lumaro.test.dedicated");
  ASSERT_TRUE(thread.start(std::make_shared<ScriptedBody>(pair.read.get(), script)));
  // Once the body has been asked what to wait on, the work's turn is after the next wait. The
  // wake-up that posting the work gives makes a pass in which nothing is ready; the body ends
  // the thread in it, before the work's turn comes.
  ASSERT_TRUE(script->waitUntil([&] { return script->prepares > 0; }));
  script->set([](BodyScript& s) { s.endWhenWokenIdle = true; });
  const auto asked = steady_clock::now();
  EXPECT_FALSE(thread.performAndWait(2 * kPatience, [] { ADD_FAILURE() << "ran"; }));
  EXPECT_LT(steady_clock::now() - asked, kPatience) << "waited out its bound";
  EXPECT_TRUE(thread.stop(kPatience));
  EXPECT_EQ(script->endsNow(), 1);
}

// A body that owns its holder, as a backend's state owns the thread that reads for it.
class OwningBody final : public ScriptedBody {
 public:
  OwningBody(int fd, std::shared_ptr<BodyScript> script)
      : ScriptedBody(fd, script), script_(std::move(script)) {}
  ~OwningBody() override {
    holder.reset();
    script_->set([](BodyScript& s) { s.holderGone = true; });
  }

  std::unique_ptr<DedicatedThread> holder;

 private:
  const std::shared_ptr<BodyScript> script_;
};

TEST(DedicatedThreadTest, aHolderLetGoOnItsOwnThreadLeavesTheThreadToEnd) {
  SocketPair pair;
  auto script = std::make_shared<BodyScript>();
  auto body = std::make_shared<OwningBody>(pair.read.get(), script);
  body->holder = std::make_unique<DedicatedThread>("lumaro.test.dedicated");
  DedicatedThread& thread = *body->holder;
  ASSERT_TRUE(thread.start(body));
  ASSERT_TRUE(thread.waitUntilRunning(kPatience));
  body.reset();  // from here the thread alone holds its body, and through it the holder

  script->set([](BodyScript& s) { s.endOnNextPass = true; });
  pair.send('e');
  // The thread lets go of the body, whose holder then stops and goes on the thread itself.
  EXPECT_TRUE(script->waitUntil([&] { return script->holderGone; }));
  EXPECT_EQ(script->endsNow(), 1);
}

TEST(DedicatedThreadTest, aBodyThatRefusesToBeginEndsTheThreadBeforeAnyPass) {
  SocketPair pair;
  auto script = std::make_shared<BodyScript>();
  script->refuseToBegin = true;
  DedicatedThread thread("lumaro.test.dedicated");
  ASSERT_TRUE(thread.start(std::make_shared<ScriptedBody>(pair.read.get(), script)));
  EXPECT_FALSE(thread.waitUntilRunning(kPatience)) << "ended, not timed out";
  EXPECT_TRUE(thread.stop(kPatience));
  EXPECT_EQ(script->preparesNow(), 0);
  EXPECT_EQ(script->endsNow(), 1);

  DedicatedThread neverStarted("lumaro.test.dedicated");
  EXPECT_TRUE(neverStarted.stop(kShortBound));
  EXPECT_FALSE(neverStarted.start()) << "a stopped holder starts no thread";
  EXPECT_FALSE(neverStarted.post([] {}));
}

}  // namespace
}  // namespace lumaro
