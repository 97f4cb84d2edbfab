#include "Kestrune/keyboard_output/KeyboardEventTapSuppressor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Kestrune/keyboard_output/ShortcutHardwareModifierState.h"
#include "Kestrune/keyboard_output/ShortcutSessionObservation.h"
#include "Platform/events/sim/SimInputSession.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"
#include "tests/support/ScopedLogForwarding.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using lumaro::platform::EventField;
using lumaro::platform::EventTapLocation;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;
using lumaro::platform::SystemDefinedData;
using Lines = std::vector<std::string>;

constexpr KeyboardNativeEvent kReturnKey{36};
constexpr KeyboardNativeEvent kUpArrow{126};
constexpr SystemKeyNativeEvent kSoundUp{0};

InputEvent suppressorKey(std::uint16_t keyCode, bool down, bool autorepeat = false) {
  InputEvent event;
  event.type = down ? EventType::keyDown : EventType::keyUp;
  event.setIntegerValue(EventField::keyboardKeycode, keyCode);
  if (autorepeat) {
    event.setIntegerValue(EventField::keyboardAutorepeat, 1);
  }
  return event;
}

InputEvent suppressorMediaKey(std::int32_t keyType, std::int64_t state, std::int16_t subtype = 8) {
  InputEvent event;
  event.type = EventType::systemDefined;
  event.systemDefined = SystemDefinedData{subtype, (std::int64_t{keyType} << 16) | (state << 8)};
  return event;
}

InputEvent suppressorFlagsChanged(std::uint16_t keyCode, std::uint64_t flags) {
  InputEvent event;
  event.type = EventType::flagsChanged;
  event.flags = flags;
  event.setIntegerValue(EventField::keyboardKeycode, keyCode);
  return event;
}

// A running suppressor on the simulated session, timed on a virtual uptime that a test sets
// in milliseconds from the start of its timeline; native events go through the session's
// taps on the real event-tap thread.
class KeyboardEventTapSuppressorTest : public ::testing::Test {
 protected:
  KeyboardEventTapSuppressorTest() { clock.setUptime(kOrigin); }

  std::unique_ptr<KeyboardEventTapSuppressor> makeSuppressor() {
    return std::make_unique<KeyboardEventTapSuppressor>(
        KeyboardEventTapSuppressor::Dependencies{.events = session,
                                                 .eventTapRunLoop = runLoop,
                                                 .hardwareModifierState = modifierState,
                                                 .observation = observation,
                                                 .clock = clock});
  }
  void startSuppressor() {
    ASSERT_TRUE(suppressor->start());
    log.clear();
  }

  void at(int milliseconds) { clock.setUptime(kOrigin + std::chrono::milliseconds(milliseconds)); }
  // True when the event reached the session, false when the tap swallowed it.
  bool passes(const InputEvent& event) { return session.injectNativeEvent(event); }
  Lines takeLines() {
    Lines lines = log.lines();
    log.clear();
    return lines;
  }

  static constexpr lumaro::MonotonicTime kOrigin = lumaro::uptimeAt(std::chrono::seconds(1000));
  lumaro::VirtualClock clock;
  lumaro::platform::SimInputSession session;
  EventTapRunLoop runLoop;
  ShortcutHardwareModifierState modifierState{clock};
  ShortcutSessionObservation observation{clock};
  // The suppressor's lines, and the observation's of this application's own events.
  test::KeyboardTestLog log{{"HID FILTER", "SHORTCUT OBSERVATION"}};
  std::unique_ptr<KeyboardEventTapSuppressor> suppressor = makeSuppressor();
};

TEST_F(KeyboardEventTapSuppressorTest, NativeReturnBeforeItsArmEscapesWithItsRelease) {
  startSuppressor();
  at(0);
  EXPECT_TRUE(passes(suppressorKey(36, true)));
  EXPECT_EQ(takeLines(), Lines{});

  at(20);
  suppressor->arm({kReturnKey}, RemoteEventEdge::down);
  EXPECT_EQ(takeLines(), (Lines{"HID FILTER arm events=key36 edge=down",
                                "HID FILTER phase=arm result=passthrough event=key36 edge=down "
                                "reason=held_same_key",
                                "HID FILTER phase=arm_order event=key36 edge=down "
                                "preceding_unclaimed_ms=20 source_correlation=timing_only "
                                "result=already_passed_through"}));

  at(100);
  EXPECT_TRUE(passes(suppressorKey(36, false)));
  EXPECT_EQ(takeLines(),
            Lines{"HID FILTER passed_through event=key36 edge=up reason=escaped_native_pair"});

  at(120);
  suppressor->arm({kReturnKey}, RemoteEventEdge::up);
  EXPECT_EQ(takeLines(), (Lines{"HID FILTER arm events=key36 edge=up",
                                "HID FILTER phase=arm result=passthrough event=key36 edge=up "
                                "reason=escaped_native_pair source_correlation=timing_only"}));
  // The release arm added no expectation: a further native up passes as a miss.
  at(130);
  EXPECT_TRUE(passes(suppressorKey(36, false)));
  EXPECT_EQ(takeLines(), Lines{"HID FILTER miss type=11 event=key36 edge=up armed=true pending=0"});
}

TEST_F(KeyboardEventTapSuppressorTest, SwallowsAnArmedPressAndBothOrdersOfItsRelease) {
  startSuppressor();
  // Release armed before its native up.
  at(0);
  suppressor->arm({kUpArrow}, RemoteEventEdge::down);
  at(30);
  EXPECT_FALSE(passes(suppressorKey(126, true)));
  at(200);
  suppressor->arm({kUpArrow}, RemoteEventEdge::up);
  at(240);
  EXPECT_FALSE(passes(suppressorKey(126, false)));
  EXPECT_EQ(
      takeLines(),
      (Lines{"HID FILTER arm events=key126 edge=down",
             "HID FILTER suppressed event=key126 edge=down type=10 latency_ms=30 armed_by=arm",
             "HID FILTER arm events=key126 edge=up",
             "HID FILTER suppressed event=key126 edge=up type=11 latency_ms=40 armed_by=arm"}));

  // The native up before the release arm is swallowed as the pair of the swallowed down, and
  // the release arm then expects nothing.
  at(2000);
  suppressor->arm({kUpArrow}, RemoteEventEdge::down);
  at(2010);
  EXPECT_FALSE(passes(suppressorKey(126, true)));
  at(2050);
  EXPECT_FALSE(passes(suppressorKey(126, false)));
  at(2080);
  suppressor->arm({kUpArrow}, RemoteEventEdge::up);
  at(2090);
  EXPECT_TRUE(passes(suppressorKey(126, false)));
  EXPECT_EQ(
      takeLines(),
      (Lines{"HID FILTER arm events=key126 edge=down",
             "HID FILTER suppressed event=key126 edge=down type=10 latency_ms=10 armed_by=arm",
             "HID FILTER suppressed event=key126 edge=up type=11 via=owned_native_pair "
             "raw_release=pending",
             "HID FILTER arm events=key126 edge=up",
             "HID FILTER miss type=11 event=key126 edge=up armed=true pending=0"}));
}

TEST_F(KeyboardEventTapSuppressorTest, NativeDownAfterBothArmsPassesAndItsUpEscapes) {
  startSuppressor();
  at(0);
  suppressor->arm({kReturnKey}, RemoteEventEdge::down);
  at(100);
  suppressor->arm({kReturnKey}, RemoteEventEdge::up);
  log.clear();
  at(700);
  EXPECT_TRUE(passes(suppressorKey(36, true)));
  at(750);
  EXPECT_TRUE(passes(suppressorKey(36, false)));
  EXPECT_EQ(takeLines(),
            (Lines{"HID FILTER miss type=10 event=key36 edge=down armed=true pending=0",
                   "HID FILTER passed_through event=key36 edge=up reason=escaped_native_pair"}));
}

TEST_F(KeyboardEventTapSuppressorTest, PrearmClaimIsConsumedByTheArmOrDroppedWhenOld) {
  startSuppressor();
  at(0);
  suppressor->prearm({kReturnKey});
  at(10);
  EXPECT_FALSE(passes(suppressorKey(36, true)));
  at(20);
  suppressor->arm({kReturnKey}, RemoteEventEdge::down);
  // The claim stood for this arm's down: no expectation was added, so a fresh keyboard press
  // of the held key passes and ends the hold.
  at(30);
  EXPECT_TRUE(passes(suppressorKey(36, true)));
  EXPECT_EQ(takeLines(), (Lines{"HID FILTER suppressed event=key36 edge=down type=10 latency_ms=10 "
                                "armed_by=prearm",
                                "HID FILTER arm events=key36 edge=down",
                                "HID FILTER passed_through event=key36 edge=down type=10 "
                                "reason=new_keyboard_press"}));

  // A claim older than half a second is gone by the next arm, which then expects its down.
  at(5000);
  suppressor->prearm({kUpArrow});
  at(5010);
  EXPECT_FALSE(passes(suppressorKey(126, true)));
  at(5600);
  suppressor->arm({kUpArrow}, RemoteEventEdge::down);
  at(5650);
  EXPECT_FALSE(passes(suppressorKey(126, true)));
  EXPECT_EQ(takeLines(),
            (Lines{"HID FILTER suppressed event=key126 edge=down type=10 latency_ms=10 "
                   "armed_by=prearm",
                   "HID FILTER arm events=key126 edge=down",
                   "HID FILTER suppressed event=key126 edge=down type=10 latency_ms=50 "
                   "armed_by=arm"}));
}

TEST_F(KeyboardEventTapSuppressorTest, ArmConfirmsAPendingPrearmAndPrearmSkipsWhatIsExpected) {
  startSuppressor();
  at(0);
  suppressor->prearm({kReturnKey});
  at(5);
  suppressor->prearm({kReturnKey});  // already expected: no second expectation
  at(40);
  suppressor->arm({kReturnKey}, RemoteEventEdge::down);
  at(60);
  EXPECT_FALSE(passes(suppressorKey(36, true)));
  at(70);
  EXPECT_FALSE(passes(suppressorKey(36, true, /*autorepeat=*/true)));
  EXPECT_EQ(takeLines(), (Lines{"HID FILTER arm events=key36 edge=down",
                                "HID FILTER suppressed event=key36 edge=down type=10 latency_ms=60 "
                                "armed_by=arm"}));
}

TEST_F(KeyboardEventTapSuppressorTest, TheThirtyThirdExpectationPushesOutTheOldest) {
  startSuppressor();
  at(0);
  for (std::uint16_t keyCode = 0; keyCode <= 32; ++keyCode) {
    suppressor->arm({KeyboardNativeEvent{keyCode}}, RemoteEventEdge::down);
  }
  at(100);
  EXPECT_TRUE(passes(suppressorKey(0, true)));
  EXPECT_FALSE(passes(suppressorKey(1, true)));
  EXPECT_FALSE(passes(suppressorKey(32, true)));
}

TEST_F(KeyboardEventTapSuppressorTest, HeldRemoteKeySwallowsRepeatsUntilANewKeyboardPress) {
  startSuppressor();
  at(0);
  suppressor->arm({kUpArrow, KeyboardNativeEvent{36}}, RemoteEventEdge::down);
  suppressor->arm({kSoundUp}, RemoteEventEdge::down);
  at(10);
  EXPECT_FALSE(passes(suppressorKey(126, true)));
  EXPECT_FALSE(passes(suppressorMediaKey(0, 0x0A)));
  log.clear();

  at(300);
  EXPECT_FALSE(passes(suppressorKey(126, true, /*autorepeat=*/true)));
  // A system-key down of a held button is swallowed also long after its arm.
  at(600);
  EXPECT_FALSE(passes(suppressorMediaKey(0, 0x0A)));
  EXPECT_EQ(takeLines(), Lines{});

  at(700);
  EXPECT_TRUE(passes(suppressorKey(126, true)));
  EXPECT_EQ(takeLines(), Lines{"HID FILTER passed_through event=key126 edge=down type=10 "
                               "reason=new_keyboard_press"});
  // The hold ended: the next repeat is no longer the remote's.
  at(710);
  EXPECT_TRUE(passes(suppressorKey(126, true, /*autorepeat=*/true)));
}

TEST_F(KeyboardEventTapSuppressorTest, MarkedEventPassesToTheObservationAndKeepsItsExpectation) {
  startSuppressor();
  at(0);
  suppressor->arm({kReturnKey}, RemoteEventEdge::down);
  log.clear();
  InputEvent own = suppressorKey(36, true);
  own.timestamp = 42;
  markAsApplicationEvent(own);
  observation.registerEvent(own, "OP", 0, "key");
  EXPECT_TRUE(passes(own));
  const Lines lines = takeLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("SHORTCUT OBSERVATION operation_id=OP phase=observed"));

  at(50);
  EXPECT_FALSE(passes(suppressorKey(36, true)));
}

TEST_F(KeyboardEventTapSuppressorTest, FlagChangesAndOtherSubtypesPassButFeedTheFunctionState) {
  startSuppressor();
  at(0);
  suppressor->arm({kSoundUp}, RemoteEventEdge::down);
  log.clear();
  EXPECT_TRUE(passes(suppressorFlagsChanged(63, ModifierFlags::function.rawValue)));
  EXPECT_EQ(modifierState.snapshot(0).functionState, "pressed");
  EXPECT_TRUE(passes(suppressorMediaKey(0, 0x0A, /*subtype=*/7)));
  EXPECT_EQ(takeLines(), Lines{});
  // The expectation is still there for the real media key.
  EXPECT_FALSE(passes(suppressorMediaKey(0, 0x0A)));
}

TEST_F(KeyboardEventTapSuppressorTest, DisabledTapIsReenabledAndForgetsTheFunctionKey) {
  startSuppressor();
  EXPECT_TRUE(passes(suppressorFlagsChanged(63, ModifierFlags::function.rawValue)));
  session.disableTaps(EventType::tapDisabledByUserInput);
  ASSERT_TRUE(runLoop.performAndWait(2s, [] {}));
  EXPECT_EQ(takeLines(),
            (Lines{"HID FILTER phase=disabled reason=user_input tap=session",
                   "HID FILTER phase=reenable_requested result=submitted tap=session"}));
  EXPECT_EQ(modifierState.snapshot(0).functionState, "unobserved");
  suppressor->arm({kReturnKey}, RemoteEventEdge::down);
  EXPECT_FALSE(passes(suppressorKey(36, true)));

  suppressor->stop();
  log.clear();
  EXPECT_FALSE(suppressor->handle(EventType::tapDisabledByTimeout, InputEvent{}));
  EXPECT_EQ(takeLines(),
            (Lines{"HID FILTER phase=disabled reason=timeout tap=session",
                   "HID FILTER phase=reenable_requested result=unavailable tap=session"}));
}

TEST_F(KeyboardEventTapSuppressorTest, StartFailuresLeaveNothingInstalled) {
  session.failTapCreation(EventTapLocation::session, true);
  EXPECT_FALSE(suppressor->start());
  session.failTapCreation(EventTapLocation::session, false);
  session.failLoopSourceCreation(true);
  EXPECT_FALSE(suppressor->start());
  session.failLoopSourceCreation(false);
  EXPECT_EQ(takeLines(),
            (Lines{"HID FILTER phase=start_failed reason=tap_create_failed tap=session",
                   "HID FILTER phase=start_failed reason=run_loop_source_failed tap=session"}));
  EXPECT_FALSE(suppressor->isRunning());
  EXPECT_FALSE(suppressor->prearmEnabled());
  EXPECT_EQ(session.validTapCount(), 0u);
}

TEST_F(KeyboardEventTapSuppressorTest, ActivationThatTimesOutReportsItsOwnFailure) {
  std::promise<void> release;
  ASSERT_TRUE(runLoop.thread().post([gate = release.get_future().share()] { gate.wait(); }));
  EXPECT_FALSE(suppressor->start());
  release.set_value();
  EXPECT_EQ(log.linesStartingWith("EVENT TAP phase=failed action=activate").size(), 1u);
  EXPECT_EQ(takeLines(),
            Lines{"HID FILTER phase=start_failed reason=tap_activation_failed tap=session"});
  EXPECT_FALSE(suppressor->isRunning());
  EXPECT_EQ(session.validTapCount(), 0u);
}

TEST_F(KeyboardEventTapSuppressorTest, StartAndStopAreIdempotent) {
  suppressor->stop();
  EXPECT_EQ(takeLines(), Lines{});
  EXPECT_TRUE(suppressor->start());
  EXPECT_TRUE(suppressor->start());
  EXPECT_EQ(session.validTapCount(), 1u);
  EXPECT_TRUE(suppressor->prearmEnabled());
  suppressor->stop();
  suppressor->stop();
  EXPECT_EQ(takeLines(), (Lines{"HID FILTER phase=started result=active tap=session",
                                "HID FILTER phase=stopped result=inactive tap=session"}));
  EXPECT_EQ(session.validTapCount(), 0u);
  EXPECT_FALSE(suppressor->prearmEnabled());
}

TEST_F(KeyboardEventTapSuppressorTest, EmptySetsAndStoppedPrearmChangeNothing) {
  suppressor->prearm({kReturnKey});  // before start
  startSuppressor();
  suppressor->arm({}, RemoteEventEdge::down);
  suppressor->prearm({});
  EXPECT_EQ(takeLines(), Lines{});
  EXPECT_TRUE(passes(suppressorKey(36, true)));
  EXPECT_TRUE(passes(suppressorKey(36, false)));

  suppressor->stop();
  suppressor->prearm({kUpArrow});  // after stop
  startSuppressor();
  EXPECT_TRUE(passes(suppressorKey(126, true)));
}

TEST_F(KeyboardEventTapSuppressorTest, StopForgetsEverythingArmed) {
  startSuppressor();
  suppressor->arm({kReturnKey}, RemoteEventEdge::down);
  suppressor->stop();
  startSuppressor();
  EXPECT_TRUE(passes(suppressorKey(36, true)));
  EXPECT_EQ(takeLines(), Lines{});
}

TEST_F(KeyboardEventTapSuppressorTest, MissesOfTypedKeysAreWrittenOnlyForRemoteKeys) {
  startSuppressor();
  EXPECT_TRUE(passes(suppressorMediaKey(2, 0x0A)));
  EXPECT_EQ(takeLines(),
            Lines{"HID FILTER miss type=14 event=sys2 edge=down armed=false pending=0"});

  at(0);
  suppressor->arm({kReturnKey}, RemoteEventEdge::down);
  log.clear();
  at(100);
  EXPECT_TRUE(passes(suppressorKey(0, true)));
  EXPECT_TRUE(passes(suppressorKey(0, false)));
  EXPECT_EQ(takeLines(), Lines{});
  EXPECT_TRUE(passes(suppressorKey(126, true)));
  EXPECT_EQ(takeLines(),
            Lines{"HID FILTER miss type=10 event=key126 edge=down armed=false pending=1"});
}

TEST_F(KeyboardEventTapSuppressorTest, ArmLineSortsItsTokensAsText) {
  startSuppressor();
  suppressor->arm({KeyboardNativeEvent{50}, KeyboardNativeEvent{123}, kSoundUp},
                  RemoteEventEdge::up);
  EXPECT_EQ(takeLines(), Lines{"HID FILTER arm events=key123+key50+sys0 edge=up"});
}

TEST(KeyboardEventTapSuppressorVocabularyTest, KnownEventsAreTheRemoteButtonsNativeEvents) {
  std::set<RemoteNativeEvent> expected;
  for (RemoteButton button : lumaro::allCases<RemoteButton>()) {
    expected.merge(nativeEvents(button));
  }
  EXPECT_EQ(KeyboardEventTapSuppressor::knownNativeEvents(), expected);
  EXPECT_TRUE(KeyboardEventTapSuppressor::knownNativeEvents().contains(SystemKeyNativeEvent{16}));
  EXPECT_FALSE(KeyboardEventTapSuppressor::knownNativeEvents().contains(SystemKeyNativeEvent{2}));
  EXPECT_EQ(KeyboardEventTapSuppressor::logToken(SystemKeyNativeEvent{7}), "sys7");
  EXPECT_EQ(KeyboardEventTapSuppressor::logToken(kUpArrow), "key126");
}

TEST(KeyboardEventTapSuppressorVocabularyTest, DescriptorReadsKeysAndAuxiliaryMediaKeysOnly) {
  using Described = std::optional<std::pair<RemoteNativeEvent, RemoteEventEdge>>;
  InputEvent retyped = suppressorMediaKey(0, 0x0A);
  retyped.type = EventType::keyDown;
  const struct {
    const char* name;
    std::uint32_t type;
    InputEvent event;
    Described expected;
  } cases[] = {
      {"key down", EventType::keyDown, suppressorKey(36, true),
       std::pair{RemoteNativeEvent{kReturnKey}, RemoteEventEdge::down}},
      {"key up", EventType::keyUp, suppressorKey(36, false),
       std::pair{RemoteNativeEvent{kReturnKey}, RemoteEventEdge::up}},
      {"media down", EventType::systemDefined, suppressorMediaKey(16, 0x0A),
       std::pair{RemoteNativeEvent{SystemKeyNativeEvent{16}}, RemoteEventEdge::down}},
      {"media up", EventType::systemDefined, suppressorMediaKey(1, 0x0B),
       std::pair{RemoteNativeEvent{SystemKeyNativeEvent{1}}, RemoteEventEdge::up}},
      {"media other state", EventType::systemDefined, suppressorMediaKey(1, 0x0C), std::nullopt},
      {"other subtype", EventType::systemDefined, suppressorMediaKey(1, 0x0A, 7), std::nullopt},
      {"event of another type", EventType::systemDefined, retyped, std::nullopt},
      {"flags changed", EventType::flagsChanged, suppressorFlagsChanged(63, 0), std::nullopt},
  };
  for (const auto& entry : cases) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(KeyboardEventTapSuppressor::descriptor(entry.type, entry.event), entry.expected);
  }
}

// A callback still running when a fallback release gives up on the tap thread must not reach
// the destroyed suppressor when it finishes, nor may any later event.
TEST(KeyboardEventTapSuppressorLifetimeTest, CallbackOutlivingTheSuppressorTouchesNothingOfIt) {
  lumaro::VirtualClock clock;
  lumaro::platform::SimInputSession session;
  EventTapRunLoop runLoop;
  ShortcutHardwareModifierState modifierState{clock};
  ShortcutSessionObservation observation{clock};
  std::promise<void> entered;
  std::promise<void> release;
  auto gate = release.get_future().share();
  std::atomic<int> lines{0};
  std::mutex releaseLinesLock;
  int releaseTimeouts = 0;
  // Holds the tap thread in the middle of the suppressor's first miss line.
  const lumaro::test::ScopedLogForwarding log{[&, gate](std::string line) {
    if (line.starts_with("HID FILTER miss") && lines++ == 0) {
      entered.set_value();
      gate.wait();
    } else if (line.starts_with("EVENT TAP phase=timed_out action=release")) {
      const std::lock_guard lock(releaseLinesLock);
      ++releaseTimeouts;
    }
  }};
  auto suppressor = std::make_unique<KeyboardEventTapSuppressor>(
      KeyboardEventTapSuppressor::Dependencies{.events = session,
                                               .eventTapRunLoop = runLoop,
                                               .hardwareModifierState = modifierState,
                                               .observation = observation,
                                               .clock = clock});
  ASSERT_TRUE(suppressor->start());
  suppressor->arm({kUpArrow}, RemoteEventEdge::down);
  std::thread typing([&session] { session.injectNativeEvent(suppressorKey(36, true)); });
  entered.get_future().wait();
  suppressor.reset();  // the release times out and falls back on this thread
  release.set_value();
  typing.join();
  {
    const std::lock_guard lock(releaseLinesLock);
    EXPECT_EQ(releaseTimeouts, 1);
  }
  EXPECT_TRUE(session.injectNativeEvent(suppressorKey(126, true)));
  EXPECT_EQ(session.validTapCount(), 0u);
}

}  // namespace
}  // namespace kestrune
