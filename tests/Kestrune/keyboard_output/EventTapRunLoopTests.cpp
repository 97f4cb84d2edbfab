#include "Kestrune/keyboard_output/EventTapRunLoop.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <future>

#include "Foundation/Log.h"
#include "Platform/events/sim/SimInputSession.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using lumaro::platform::EventTapLocation;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;

// The tap thread with a simulated session whose taps it hosts, and a way to keep the thread
// busy (as a slow tap callback would) until the test lets it go.
class EventTapRunLoopTest : public ::testing::Test {
 protected:
  void TearDown() override { unblock(); }

  void blockThread() {
    ASSERT_TRUE(
        runLoop.thread().post([released = released.get_future().share()] { released.wait(); }));
  }
  void unblock() {
    if (!unblocked.exchange(true)) {
      released.set_value();
    }
  }

  std::unique_ptr<lumaro::platform::EventTap> keyTap(std::function<void()> onEvent) {
    return session.createTap(EventTapLocation::session, lumaro::platform::EventTapOptions::active,
                             lumaro::platform::eventMaskBit(EventType::keyDown),
                             [onEvent](std::uint32_t, InputEvent&) {
                               onEvent();
                               return lumaro::platform::EventTapVerdict::pass;
                             });
  }

  static InputEvent keyDown() {
    InputEvent event;
    event.type = EventType::keyDown;
    return event;
  }

  EventTapRunLoop runLoop;
  lumaro::platform::SimInputSession session;
  std::promise<void> released;
  std::atomic<bool> unblocked{false};
};

TEST_F(EventTapRunLoopTest, RunsWorkOnItsNamedThreadAndInlineWhenAlreadyThere) {
  std::string name;
  bool nestedRanInline = false;
  ASSERT_TRUE(runLoop.performAndWait([&] {
    char buffer[32] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    name = buffer;
    bool ran = false;
    // From inside work (or a tap callback) on the thread itself: no scheduling, no waiting.
    nestedRanInline = runLoop.performAndWait(0ms, [&] { ran = true; }) && ran;
  }));
  EXPECT_EQ(name, EventTapRunLoop::kThreadName);
  EXPECT_TRUE(nestedRanInline);
}

TEST_F(EventTapRunLoopTest, WorkThatTimedOutNeverRunsLater) {
  blockThread();
  std::atomic<bool> ran{false};
  EXPECT_FALSE(runLoop.performAndWait(50ms, [&] { ran = true; }));
  unblock();
  ASSERT_TRUE(runLoop.performAndWait(1s, [] {}));
  EXPECT_FALSE(ran);
}

TEST_F(EventTapRunLoopTest, ActivatedTapsDeliverOnTheThreadUntilReleased) {
  std::atomic<int> calls{0};
  std::atomic<bool> onTapThread{false};
  auto tap = keyTap([&] {
    ++calls;
    onTapThread = runLoop.isCurrent();
  });
  auto source = tap->createLoopSource();
  ASSERT_TRUE(EventTapPort::activate(runLoop, *tap, *source));
  EXPECT_TRUE(tap->isEnabled());
  session.injectNativeEvent(keyDown());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(onTapThread);

  lumaro::ScopedLogCapture log;
  EventTapPort::release(runLoop, tap.get(), source.get());
  EXPECT_FALSE(tap->isEnabled());
  EXPECT_FALSE(tap->isValid());
  session.injectNativeEvent(keyDown());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(EventTapRunLoopTest, ActivationThatTimesOutLeavesTheTapDisabledInvalidatedAndDetached) {
  std::atomic<int> calls{0};
  auto tap = keyTap([&] { ++calls; });
  auto source = tap->createLoopSource();
  lumaro::ScopedLogCapture log;

  blockThread();
  EXPECT_FALSE(EventTapPort::activate(runLoop, *tap, *source));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{
                "EVENT TAP phase=failed action=activate result=failed reason=run_loop_timeout",
                "EVENT TAP phase=timed_out action=release result=fallback "
                "reason=run_loop_timeout"}));
  unblock();
  ASSERT_TRUE(runLoop.performAndWait(1s, [] {}));

  EXPECT_FALSE(tap->isEnabled());
  EXPECT_FALSE(tap->isValid());
  // The withdrawn attach never ran, and the invalidated source cannot attach any more.
  ASSERT_TRUE(runLoop.performAndWait(1s, [&] { source->attach(runLoop.thread()); }));
  tap->enable(true);
  session.injectNativeEvent(keyDown());
  EXPECT_EQ(calls, 0);
}

TEST_F(EventTapRunLoopTest, ReleaseWithoutSourceInvalidatesThePort) {
  auto tap = keyTap([] {});
  EventTapPort::release(runLoop, tap.get(), nullptr);
  EXPECT_FALSE(tap->isValid());
  EventTapPort::release(runLoop, nullptr, nullptr);
}

// An owner of a tap's callback that answers as told and records what reached it.
struct RecordingTapOwner {
  bool swallow = false;
  std::vector<std::uint32_t> handled;

  bool handle(std::uint32_t type, const InputEvent&) {
    handled.push_back(type);
    return swallow;
  }
};

// An owner whose last outside reference goes while its handle() runs, as it does when a release
// on another thread gives the owner up during a call.
struct SelfReleasingTapOwner {
  std::shared_ptr<SelfReleasingTapOwner>& lastOutsideReference;
  bool& destroyed;
  bool& destroyedDuringCall;
  int calls = 0;

  ~SelfReleasingTapOwner() { destroyed = true; }
  bool handle(std::uint32_t, const InputEvent&) {
    lastOutsideReference.reset();
    destroyedDuringCall = destroyed;
    ++calls;  // under AddressSanitizer, a use after free if the call did not hold the owner
    return true;
  }
};

TEST(EventTapPortCallbackTest, AnswersWithTheOwnerWhileItLivesAndPassesOnceItIsGone) {
  using lumaro::platform::EventTapVerdict;
  auto owner = std::make_shared<RecordingTapOwner>();
  const auto callback = EventTapPort::callbackFor(owner);
  InputEvent event;
  EXPECT_EQ(callback(EventType::keyDown, event), EventTapVerdict::pass);
  owner->swallow = true;
  EXPECT_EQ(callback(EventType::keyUp, event), EventTapVerdict::swallow);
  EXPECT_EQ(owner->handled, (std::vector<std::uint32_t>{EventType::keyDown, EventType::keyUp}));

  // The callback holds no share of its owner.
  const std::weak_ptr<RecordingTapOwner> watched = owner;
  owner.reset();
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(callback(EventType::keyDown, event), EventTapVerdict::pass);
}

TEST(EventTapPortCallbackTest, KeepsTheOwnerAliveUntilTheCallReturns) {
  bool destroyed = false;
  bool destroyedDuringCall = true;
  std::shared_ptr<SelfReleasingTapOwner> owner;
  owner = std::make_shared<SelfReleasingTapOwner>(owner, destroyed, destroyedDuringCall);
  const auto callback = EventTapPort::callbackFor(owner);
  InputEvent event;
  EXPECT_EQ(callback(EventType::keyDown, event), lumaro::platform::EventTapVerdict::swallow);
  EXPECT_FALSE(destroyedDuringCall);
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace kestrune
