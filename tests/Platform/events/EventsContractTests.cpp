// One contract for every backend of the events family: a listen-only tap on its loop thread hears
// the session's own posts with their marker and the user's input without one, the modifier-flags
// monitor reads a modifier key's flags with its side, the mouse-down monitor hears clicks until it
// is removed, and key events read as the layout types them. Run against the simulated backend and
// against an X11 session on the run's private X server (where the user's input is the test's own
// XTEST input, which the session did not post).

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "Foundation/dispatch/LoopThread.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/events/linux/EvdevKeyCodes.h"
#include "Platform/events/linux/X11GlobalEventMonitor.h"
#include "Platform/events/linux/X11InputSession.h"
#include "Platform/events/sim/SimGlobalEventMonitor.h"
#include "Platform/events/sim/SimInputSession.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/X11TestDisplay.h"
#include "tests/support/x11/X11TestClient.h"

namespace lumaro::platform {
namespace {

using test::PulseAudioTestServer;

constexpr std::int64_t kOwnMarker = 0x4C554D41;
constexpr std::uint16_t kKeyA = 0;
constexpr std::uint16_t kKeyQ = 12;
constexpr std::uint16_t kRightOption = 61;

struct SimEventsBackend {
  explicit SimEventsBackend(MainQueue& queue) : monitor(queue) {}
  bool ready(std::string&) { return true; }
  InputSession& events() { return session; }
  GlobalEventMonitor& monitors() { return monitor; }
  // The user's keyboard: the event arrives as the devices' own, and a modifier changes the
  // flags the monitors read.
  void userKey(std::uint16_t keyCode, bool down, std::uint64_t flagsAfter) {
    InputEvent event;
    event.setIntegerValue(EventField::keyboardKeycode, keyCode);
    event.flags = flagsAfter;
    if (evdev::modifierKeyFor(keyCode) != nullptr) {
      event.type = EventType::flagsChanged;
      monitor.changeModifierFlags(flagsAfter);
    } else {
      event.type = down ? EventType::keyDown : EventType::keyUp;
    }
    session.injectNativeEvent(event);
  }
  void userClick() { monitor.clickMouse(); }

  SimInputSession session;
  SimGlobalEventMonitor monitor;
};

struct X11EventsBackend {
  explicit X11EventsBackend(MainQueue& queue) : queue(queue) {}
  bool ready(std::string& reason) {
    if (!display.available()) {
      reason = display.skipReason();
      return false;
    }
    session = X11InputSession::open(display.name());
    monitor = std::make_unique<X11GlobalEventMonitor>(queue, display.name());
    user = std::make_unique<test::X11TestClient>(display.name());
    return session != nullptr && user->connected();
  }
  InputSession& events() { return *session; }
  GlobalEventMonitor& monitors() { return *monitor; }
  void userKey(std::uint16_t keyCode, bool down, std::uint64_t) {
    user->key(static_cast<std::uint8_t>(*evdev::keyForVirtualKey(keyCode) + 8), down);
  }
  void userClick() {
    user->button(1, true);
    user->button(1, false);
  }

  MainQueue& queue;
  test::X11TestDisplay display;
  std::unique_ptr<X11InputSession> session;
  std::unique_ptr<X11GlobalEventMonitor> monitor;
  std::unique_ptr<test::X11TestClient> user;
};

// What a tap heard, kept across its loop thread.
struct HeardEvents {
  std::mutex mutex;
  std::vector<InputEvent> events;

  std::vector<InputEvent> snapshot() {
    std::lock_guard lock(mutex);
    return events;
  }
};

template <typename Backend>
class EventsContractTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!backend_.ready(reason)) {
      if (std::is_same_v<Backend, X11EventsBackend> && !reason.empty()) {
        if (test::X11TestDisplay::underContinuousIntegration()) {
          FAIL() << reason;
        }
        GTEST_SKIP() << reason;
      }
      FAIL() << "the backend did not start";
    }
    ASSERT_TRUE(loop_.start(std::chrono::seconds(2)));
  }

  // A listen-only tap for the mask, attached to the test's loop thread.
  std::unique_ptr<EventTap> listen(std::uint64_t mask, std::shared_ptr<HeardEvents> heard) {
    auto tap = backend_.events().createTap(EventTapLocation::session, EventTapOptions::listenOnly,
                                           mask, [heard](std::uint32_t, InputEvent& event) {
                                             std::lock_guard lock(heard->mutex);
                                             heard->events.push_back(event);
                                             return EventTapVerdict::pass;
                                           });
    if (tap) {
      source_ = tap->createLoopSource();
      loop_.performAndWait(std::chrono::seconds(1), [this] { source_->attach(loop_); });
    }
    return tap;
  }

  bool eventually(const std::function<bool()>& done) {
    return PulseAudioTestServer::eventually(
        [&] {
          queue_.runDue();
          return done();
        },
        std::chrono::seconds(3));
  }

  void TearDown() override {
    if (source_) {
      loop_.performAndWait(std::chrono::seconds(1), [this] { source_->invalidate(); });
    }
  }

  VirtualMainQueue queue_;
  Backend backend_{queue_};
  LoopThread loop_{"contract.tap"};
  std::unique_ptr<EventTapLoopSource> source_;
};

using EventsBackends = testing::Types<SimEventsBackend, X11EventsBackend>;
TYPED_TEST_SUITE(EventsContractTest, EventsBackends);

TYPED_TEST(EventsContractTest, aListenOnlyTapHearsOwnPostsMarkedAndTheUsersKeysUnmarked) {
  auto heard = std::make_shared<HeardEvents>();
  auto tap = this->listen(eventMaskBit(EventType::keyDown) | eventMaskBit(EventType::keyUp), heard);
  ASSERT_NE(tap, nullptr);
  InputSession& session = this->backend_.events();
  for (const bool down : {true, false}) {
    auto event = session.createKeyboardEvent(nullptr, kKeyA, down);
    ASSERT_TRUE(event.has_value());
    event->setIntegerValue(EventField::sourceUserData, kOwnMarker);
    EXPECT_TRUE(session.post(EventTapLocation::hid, *event));
  }
  this->backend_.userKey(kKeyQ, true, 0);
  this->backend_.userKey(kKeyQ, false, 0);
  ASSERT_TRUE(this->eventually([&] { return heard->snapshot().size() >= 4; }));
  const auto events = heard->snapshot();
  ASSERT_EQ(events.size(), 4U);
  const struct {
    std::uint32_t type;
    std::int64_t key;
    std::int64_t marker;
  } expected[] = {{EventType::keyDown, kKeyA, kOwnMarker},
                  {EventType::keyUp, kKeyA, kOwnMarker},
                  {EventType::keyDown, kKeyQ, 0},
                  {EventType::keyUp, kKeyQ, 0}};
  for (std::size_t index = 0; index < events.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ(events[index].type, expected[index].type);
    EXPECT_EQ(events[index].keyCode(), expected[index].key);
    EXPECT_EQ(events[index].integerValue(EventField::sourceUserData), expected[index].marker);
  }
}

TYPED_TEST(EventsContractTest, theFlagsMonitorReadsRightOptionWithItsSide) {
  std::vector<std::uint64_t> flags;
  const auto token = this->backend_.monitors().addModifierFlagsMonitor(
      [&flags](std::uint64_t value) { flags.push_back(value); });
  ASSERT_TRUE(token.has_value());
  this->backend_.userKey(kRightOption, true, 0x80040);
  ASSERT_TRUE(this->eventually([&] { return flags.size() >= 1; }));
  this->backend_.userKey(kRightOption, false, 0);
  ASSERT_TRUE(this->eventually([&] { return flags.size() >= 2; }));
  EXPECT_EQ(flags, (std::vector<std::uint64_t>{0x80040, 0}));
  this->backend_.monitors().removeMonitor(*token);
}

TYPED_TEST(EventsContractTest, theMouseDownMonitorHearsClicksUntilItIsRemoved) {
  int kept = 0;
  int removed = 0;
  const auto keptToken = this->backend_.monitors().addMouseDownMonitor([&kept] { ++kept; });
  const auto removedToken =
      this->backend_.monitors().addMouseDownMonitor([&removed] { ++removed; });
  int left = 0;
  const auto leftToken = this->backend_.monitors().addLeftMouseDownMonitor([&left] { ++left; });
  ASSERT_TRUE(keptToken && removedToken && leftToken);
  this->backend_.monitors().removeMonitor(*removedToken);
  this->backend_.userClick();
  ASSERT_TRUE(this->eventually([&] { return kept == 1 && left == 1; }));
  EXPECT_EQ(removed, 0);
  this->backend_.monitors().removeMonitor(*keptToken);
  this->backend_.monitors().removeMonitor(*leftToken);
}

TYPED_TEST(EventsContractTest, keyEventsReadAsTheLayoutTypesThem) {
  InputSession& session = this->backend_.events();
  const auto a = session.readKeyEvent(*session.createKeyboardEvent(nullptr, kKeyA, true));
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->keyCode, kKeyA);
  EXPECT_EQ(a->charactersIgnoringModifiers, "a");
  const auto q = session.readKeyEvent(*session.createKeyboardEvent(nullptr, kKeyQ, false));
  ASSERT_TRUE(q.has_value());
  EXPECT_EQ(q->charactersIgnoringModifiers, "q");
  EXPECT_EQ(
      session.readKeyEvent(*session.createMouseEvent(nullptr, EventType::leftMouseDown, {1, 1}, 0)),
      std::nullopt);
}

}  // namespace
}  // namespace lumaro::platform
