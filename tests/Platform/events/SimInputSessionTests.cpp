#include "Platform/events/sim/SimInputSession.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Foundation/dispatch/LoopThread.h"

namespace lumaro::platform {
namespace {

using namespace std::chrono_literals;

// A loop thread for the taps and a record of what each tap saw, in order.
class SimInputSessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(loop.start(1s)); }

  // A tap that records "<name> <type> <key>" and answers `verdict`, attached to the loop.
  std::unique_ptr<EventTap> installTap(const std::string& name, EventTapLocation location,
                                       EventTapVerdict verdict,
                                       EventTapOptions options = EventTapOptions::active,
                                       std::uint64_t mask = eventMaskBit(EventType::keyDown) |
                                                            eventMaskBit(EventType::keyUp)) {
    auto tap = session.createTap(
        location, options, mask, [this, name, verdict](std::uint32_t type, InputEvent& event) {
          record(name + " " + std::to_string(type) + " " + std::to_string(event.keyCode()));
          event.flags |= 0x1;
          return verdict;
        });
    auto source = tap->createLoopSource();
    EXPECT_TRUE(loop.performAndWait(1s, [&] { source->attach(loop); }));
    sources.push_back(std::move(source));
    return tap;
  }

  void record(const std::string& line) {
    std::lock_guard lock(mutex);
    seen.push_back(line);
  }
  std::vector<std::string> seenLines() {
    std::lock_guard lock(mutex);
    return seen;
  }

  InputEvent keyDown(std::uint16_t key) {
    auto source = session.createSource(EventSourceState::hidSystemState);
    return *session.createKeyboardEvent(&*source, key, true);
  }

  LoopThread loop{"sim-taps"};
  SimInputSession session;
  std::vector<std::unique_ptr<EventTapLoopSource>> sources;
  std::mutex mutex;
  std::vector<std::string> seen;
};

TEST_F(SimInputSessionTest, PostedEventsPassHidTapsThenSessionTapsNewestFirst) {
  auto sessionTap = installTap("session", EventTapLocation::session, EventTapVerdict::pass);
  auto olderHid = installTap("older-hid", EventTapLocation::hid, EventTapVerdict::pass);
  auto newerHid = installTap("newer-hid", EventTapLocation::hid, EventTapVerdict::pass);
  auto listener = installTap("listener", EventTapLocation::session, EventTapVerdict::swallow,
                             EventTapOptions::listenOnly);

  ASSERT_TRUE(session.post(EventTapLocation::hid, keyDown(8)));
  EXPECT_EQ(seenLines(), (std::vector<std::string>{"newer-hid 10 8", "older-hid 10 8",
                                                   "listener 10 8", "session 10 8"}));
  ASSERT_EQ(session.deliveredEvents().size(), 1U);
  // Active taps changed the flags on the way; the listener's change and verdict do not count.
  EXPECT_EQ(session.deliveredEvents()[0].flags, 0x1U);

  {
    std::lock_guard lock(mutex);
    seen.clear();
  }
  ASSERT_TRUE(session.post(EventTapLocation::session, keyDown(9)));
  EXPECT_EQ(seenLines(), (std::vector<std::string>{"listener 10 9", "session 10 9"}));
}

TEST_F(SimInputSessionTest, SwallowingTapStopsTheEventAndMaskedOrDetachedTapsSeeNothing) {
  auto swallower = installTap("swallower", EventTapLocation::hid, EventTapVerdict::swallow);
  auto later = installTap("session", EventTapLocation::session, EventTapVerdict::pass);
  auto flagsOnly = installTap("flags-only", EventTapLocation::session, EventTapVerdict::pass,
                              EventTapOptions::active, eventMaskBit(EventType::flagsChanged));
  auto detached =
      session.createTap(EventTapLocation::session, EventTapOptions::active,
                        eventMaskBit(EventType::keyDown), [this](std::uint32_t, InputEvent&) {
                          record("detached");
                          return EventTapVerdict::pass;
                        });

  EXPECT_FALSE(session.injectNativeEvent(keyDown(8)));
  EXPECT_EQ(seenLines(), (std::vector<std::string>{"swallower 10 8"}));
  EXPECT_TRUE(session.deliveredEvents().empty());

  swallower->enable(false);
  EXPECT_TRUE(session.injectNativeEvent(keyDown(8)));
  EXPECT_EQ(seenLines(), (std::vector<std::string>{"swallower 10 8", "session 10 8"}));

  later->invalidate();
  EXPECT_FALSE(later->isEnabled());
  EXPECT_EQ(later->createLoopSource(), nullptr);
  EXPECT_EQ(session.validTapCount(), 3U);
}

TEST_F(SimInputSessionTest, FailureVerbsRefuseTheChosenStep) {
  session.failSourceCreation(true);
  EXPECT_EQ(session.createSource(EventSourceState::hidSystemState), std::nullopt);
  session.failSourceCreation(false);
  auto source = session.createSource(EventSourceState::hidSystemState);
  ASSERT_TRUE(source);

  session.failEventCreationNumber(session.eventCreationCount() + 2);
  EXPECT_TRUE(session.createKeyboardEvent(&*source, 8, true));
  EXPECT_FALSE(session.createKeyboardEvent(&*source, 8, false));
  EXPECT_TRUE(session.createKeyboardEvent(&*source, 8, false));

  session.failPostNumber(session.postAttemptCount() + 1);
  EXPECT_FALSE(session.post(EventTapLocation::hid, keyDown(8)));
  EXPECT_TRUE(session.post(EventTapLocation::hid, keyDown(8)));
  EXPECT_EQ(session.posts().size(), 1U);
  EXPECT_EQ(session.postAttemptCount(), 2U);

  session.failTapCreation(EventTapLocation::hid, true);
  const auto passing = [](std::uint32_t, InputEvent&) { return EventTapVerdict::pass; };
  EXPECT_EQ(session.createTap(EventTapLocation::hid, EventTapOptions::active, 0, passing), nullptr);
  auto sessionTap =
      session.createTap(EventTapLocation::session, EventTapOptions::active, 0, passing);
  ASSERT_NE(sessionTap, nullptr);

  session.failLoopSourceCreation(true);
  EXPECT_EQ(sessionTap->createLoopSource(), nullptr);
  session.failLoopSourceCreation(false);
  EXPECT_NE(sessionTap->createLoopSource(), nullptr);
}

TEST_F(SimInputSessionTest, CopiesAndKeyReadingsFailOnlyWhileTold) {
  InputEvent shortcut = keyDown(8);
  shortcut.flags = 0x100008;
  EXPECT_EQ(session.copyEvent(shortcut), shortcut);
  EXPECT_EQ(session.readKeyEvent(shortcut), (KeyEventReading{8, "c", 0x100008}));
  EXPECT_EQ(session.readKeyEvent(keyDown(36)), (KeyEventReading{36, "", 0}));
  InputEvent media;
  media.type = EventType::systemDefined;
  EXPECT_EQ(session.readKeyEvent(media), std::nullopt);

  session.failEventCopies(true);
  session.failKeyEventReading(true);
  EXPECT_EQ(session.copyEvent(shortcut), std::nullopt);
  EXPECT_EQ(session.readKeyEvent(shortcut), std::nullopt);
  session.failEventCopies(false);
  session.failKeyEventReading(false);
  EXPECT_TRUE(session.copyEvent(shortcut));
  EXPECT_TRUE(session.readKeyEvent(shortcut));
}

TEST_F(SimInputSessionTest, DisabledTapsAreToldWhyOnTheirThread) {
  auto tap = installTap("tap", EventTapLocation::session, EventTapVerdict::pass);
  session.disableTaps(EventType::tapDisabledByUserInput);
  EXPECT_FALSE(tap->isEnabled());
  // The notice was queued on the loop; a wait on the loop runs after it.
  ASSERT_TRUE(loop.performAndWait(1s, [] {}));
  EXPECT_EQ(seenLines(), (std::vector<std::string>{"tap 4294967295 0"}));

  session.injectNativeEvent(keyDown(8));
  EXPECT_EQ(seenLines().size(), 1U);
}

TEST_F(SimInputSessionTest, HardwareStateIsWhatTheTestSet) {
  session.setHardwareFlags(0x100008);
  session.setPointerLocation({120, 45});
  EXPECT_EQ(session.flagsState(EventSourceState::hidSystemState), 0x100008U);
  EXPECT_EQ(session.pointerLocation(), (ScreenPoint{120, 45}));

  auto source = session.createSource(EventSourceState::hidSystemState);
  auto click = session.createMouseEvent(&*source, EventType::leftMouseDown, {3, 4}, 0);
  ASSERT_TRUE(click);
  EXPECT_EQ(click->location, (ScreenPoint{3, 4}));
  auto media = session.createSystemDefinedEvent(0xa00, {8, 0x000A0A00, -1});
  ASSERT_TRUE(media);
  EXPECT_EQ(media->type, EventType::systemDefined);
  EXPECT_EQ(media->timestamp, 0U);
  auto wheel = session.createScrollWheelEvent(&*source, ScrollUnit::line, -3, 0);
  ASSERT_TRUE(wheel);
  EXPECT_EQ(wheel->integerValue(EventField::scrollWheelDeltaAxis1), -3);
}

TEST(SimInputSessionReactions, TheDesktopReactsToTakenPostsOnly) {
  SimInputSession session;
  std::vector<std::int64_t> deltas;
  session.whenPosted([&](const InputEvent& event) {
    deltas.push_back(event.integerValue(EventField::scrollWheelDeltaAxis1));
    // The reaction may use the session again.
    EXPECT_EQ(session.posts().size(), deltas.size());
  });
  auto source = session.createSource(EventSourceState::hidSystemState);
  auto wheel = session.createScrollWheelEvent(&*source, ScrollUnit::line, -20, 0);
  ASSERT_TRUE(wheel);
  session.failPostNumber(2);
  EXPECT_TRUE(session.post(EventTapLocation::hid, *wheel));
  EXPECT_FALSE(session.post(EventTapLocation::hid, *wheel));
  session.whenPosted({});
  EXPECT_TRUE(session.post(EventTapLocation::hid, *wheel));
  EXPECT_EQ(deltas, std::vector<std::int64_t>{-20});
}

}  // namespace
}  // namespace lumaro::platform
