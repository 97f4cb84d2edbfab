#include "Kestrune/keyboard_output/ShortcutSessionObservation.h"

#include <gtest/gtest.h>

#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::EventTapLocation;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;

// Shortcuts posted through the simulated session come back through a session-level tap that
// hands marked events to the observation, as the native key suppressor's tap does.
class ShortcutSessionObservationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tap =
        bench.events.createTap(EventTapLocation::session, lumaro::platform::EventTapOptions::active,
                               lumaro::platform::eventMaskBit(EventType::keyDown) |
                                   lumaro::platform::eventMaskBit(EventType::keyUp) |
                                   lumaro::platform::eventMaskBit(EventType::systemDefined),
                               [this](std::uint32_t, InputEvent& event) {
                                 if (isApplicationEvent(event)) {
                                   bench.observation.observe(event);
                                 }
                                 return lumaro::platform::EventTapVerdict::pass;
                               });
    source = tap->createLoopSource();
    ASSERT_TRUE(EventTapPort::activate(runLoop, *tap, *source));
  }
  void TearDown() override { EventTapPort::release(runLoop, tap.get(), source.get()); }

  // A marked key event stamped with the clock's uptime.
  InputEvent markedKey(std::uint32_t type, std::uint16_t key, std::uint64_t flags) {
    InputEvent event;
    event.type = type;
    event.flags = flags;
    event.timestamp =
        static_cast<std::uint64_t>(lumaro::sinceOrigin(bench.queue.clock().uptime()).count());
    event.setIntegerValue(lumaro::platform::EventField::keyboardKeycode, key);
    markAsApplicationEvent(event);
    return event;
  }

  void post(const InputEvent& event) {
    ASSERT_TRUE(bench.events.post(EventTapLocation::hid, event));
  }

  test::ShortcutSequenceBench bench;
  // The observation's lines; installed after the bench's own log, it hears every line.
  test::KeyboardTestLog observed{{"SHORTCUT OBSERVATION"}};
  EventTapRunLoop runLoop;
  std::unique_ptr<lumaro::platform::EventTap> tap;
  std::unique_ptr<lumaro::platform::EventTapLoopSource> source;
};

TEST_F(ShortcutSessionObservationTest, ShortcutKeysComeBackMatched) {
  ASSERT_TRUE(bench.send(8, 0x100000));
  const std::string head = std::string("SHORTCUT OBSERVATION operation_id=") +
                           test::kSequenceOperationID +
                           " phase=observed correlation=matched event_index=";
  const std::string tail =
      " event_timestamp_ns=1000000000000 event_kind=%s primary_kind=command_shortcut "
      "source=session_event_tap expected_flags=1048584 event_flags=1048584 flags_match=true "
      "result=passed_through user_visible_result=unknown";
  auto expected = [&](int index, const std::string& kind) {
    std::string rest = tail;
    rest.replace(rest.find("%s"), 2, kind);
    return head + std::to_string(index) + rest;
  };
  EXPECT_EQ(observed.lines(),
            (std::vector<std::string>{expected(2, "key_down"), expected(3, "key_up")}));
  EXPECT_EQ(bench.observation.pendingCount(), 0U);
}

TEST_F(ShortcutSessionObservationTest, FlagsChangedOnTheWayAreReported) {
  auto hidTap = bench.events.createTap(
      EventTapLocation::hid, lumaro::platform::EventTapOptions::active,
      lumaro::platform::eventMaskBit(EventType::keyDown), [](std::uint32_t, InputEvent& event) {
        event.flags |= 0x20002;
        return lumaro::platform::EventTapVerdict::pass;
      });
  auto hidSource = hidTap->createLoopSource();
  ASSERT_TRUE(EventTapPort::activate(runLoop, *hidTap, *hidSource));

  ASSERT_TRUE(bench.send(8, 0x100000));
  const auto lines = observed.lines();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[0].find("expected_flags=1048584 event_flags=1179658 flags_match=false"),
            std::string::npos)
      << lines[0];
  EXPECT_NE(lines[1].find("flags_match=true"), std::string::npos);
  EventTapPort::release(runLoop, hidTap.get(), hidSource.get());
}

TEST_F(ShortcutSessionObservationTest, AmbiguousOrLateEventsAreUnavailableWhenTheyHaveAKind) {
  const std::string unavailable =
      "SHORTCUT OBSERVATION operation_id=unknown phase=observed correlation=unavailable "
      "event_index=unknown event_timestamp_ns=1000000000000 event_kind=key_down "
      "primary_kind=command_shortcut source=session_event_tap event_flags=1048584 "
      "expected_flags=unknown flags_match=unknown result=passed_through "
      "user_visible_result=unknown";

  // Registered twice with the same timestamp and key: the second registration is ambiguous.
  const auto commandC = markedKey(EventType::keyDown, 8, 0x100008);
  bench.observation.registerEvent(commandC, "FIRST", 2, "command_shortcut");
  bench.observation.registerEvent(commandC, "SECOND", 2, "command_shortcut");
  post(commandC);
  // Its second arrival finds nothing.
  post(commandC);
  EXPECT_EQ(observed.lines(), (std::vector<std::string>{unavailable, unavailable}));

  // Two seconds after its registration an event is too late.
  observed.clear();
  bench.observation.registerEvent(commandC, "LATE", 2, "command_shortcut");
  bench.queue.advance(lumaro::fromMilliseconds(2000));
  post(commandC);
  EXPECT_EQ(observed.lines(), (std::vector<std::string>{unavailable}));

  // Late and without a kind (no command, an ordinary key): nothing is written.
  observed.clear();
  const auto plainA = markedKey(EventType::keyDown, 0, 0);
  bench.observation.registerEvent(plainA, "PLAIN", 2, "command_shortcut");
  bench.queue.advance(lumaro::fromMilliseconds(2500));
  post(plainA);
  EXPECT_TRUE(observed.lines().empty());
}

TEST_F(ShortcutSessionObservationTest, TheSixtyFifthRegistrationDropsTheOneExpiringFirst) {
  std::vector<InputEvent> events;
  for (int index = 0; index < 65; ++index) {
    events.push_back(markedKey(EventType::keyDown, 8, 0x100008));
    bench.observation.registerEvent(events.back(), "OP" + std::to_string(index), index,
                                    "command_shortcut");
    EXPECT_LE(bench.observation.pendingCount(), ShortcutSessionObservation::kMaximumRegistrations);
    bench.queue.advance(lumaro::fromMilliseconds(1));
  }
  EXPECT_EQ(bench.observation.pendingCount(), 64U);
  post(events[0]);
  post(events[1]);
  const auto lines = observed.lines();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[0].find("correlation=unavailable"), std::string::npos);
  EXPECT_NE(lines[1].find("operation_id=OP1 phase=observed correlation=matched event_index=1"),
            std::string::npos);
}

TEST_F(ShortcutSessionObservationTest, MediaKeysMatchByTheirDataAndUnregisteredOnesStaySilent) {
  auto mediaKey = [this](std::int64_t data1) {
    auto event = bench.events.createSystemDefinedEvent(0xa00, {8, data1, -1});
    event->timestamp =
        static_cast<std::uint64_t>(lumaro::sinceOrigin(bench.queue.clock().uptime()).count());
    markAsApplicationEvent(*event);
    return *event;
  };
  const auto playDown = mediaKey(0x100A00);
  bench.observation.registerEvent(playDown, "MEDIA", 1, "media_key");
  post(mediaKey(0x100B00));  // the key up was never registered
  post(playDown);
  // Marked events without a kind, and events that are not the application's own.
  post(markedKey(EventType::keyDown, 0, 0));
  auto foreign = markedKey(EventType::keyDown, 8, 0x100008);
  foreign.setIntegerValue(lumaro::platform::EventField::sourceUserData, 0);
  post(foreign);

  const auto lines = observed.lines();
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("operation_id=MEDIA phase=observed correlation=matched event_index=1"),
            std::string::npos);
  EXPECT_NE(lines[0].find("event_kind=system_key_down primary_kind=media_key"), std::string::npos);
}

TEST_F(ShortcutSessionObservationTest, DiscardForgetsOnlyThatEventOfThatOperation) {
  const auto down = markedKey(EventType::keyDown, 8, 0x100008);
  const auto up = markedKey(EventType::keyUp, 8, 0x100008);
  bench.observation.registerEvent(down, "OP", 2, "command_shortcut");
  bench.observation.registerEvent(up, "OP", 3, "command_shortcut");
  bench.observation.discard("OP", 3);
  bench.observation.discard("OTHER", 2);
  EXPECT_EQ(bench.observation.pendingCount(), 1U);

  // Events without a timestamp cannot be matched and are not registered.
  auto unstamped = down;
  unstamped.timestamp = 0;
  bench.observation.registerEvent(unstamped, "OP", 4, "command_shortcut");
  EXPECT_EQ(bench.observation.pendingCount(), 1U);
}

}  // namespace
}  // namespace kestrune
