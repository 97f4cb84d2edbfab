#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"

namespace kestrune {
namespace {

using A = ButtonAction;
using M = RemoteButtonHoldMode;
using Phase = RemoteButtonPhase;
using Snapshot = RemoteButtonInteractionSnapshot;
using Timeline = std::vector<std::string>;

ConfiguredButtonAction act(ButtonAction action) {
  ConfiguredButtonAction configured;
  configured.action = action;
  return configured;
}

// The identifier of the n-th interaction of a test.
lumaro::Uuid identifier(int n) {
  lumaro::Uuid::Bytes bytes{};
  bytes[15] = static_cast<std::uint8_t>(n);
  return lumaro::Uuid(bytes);
}

// A log line of the n-th interaction.
std::string hold(int n, const std::string& rest) {
  return "BUTTON HOLD operation_id=" + identifier(n).uuidString() + " " + rest;
}

std::string completed(int n, const std::string& reason, int count) {
  return hold(n, "phase=completed reason=" + reason + " count=" + std::to_string(count) +
                     " external_result=unknown");
}

// A controller on the virtual main queue, fed by callbacks that write what they are asked to
// do, with the log lines, into one timeline stamped with milliseconds since the start.
class InteractionFixture : public ::testing::Test, public lumaro::LogSink {
 protected:
  InteractionFixture() {
    snapshot.single = act(A::arrowRight);
    controller = std::make_unique<RemoteButtonInteractionController>(
        queue, [this] { return identifier(++interactions); });
  }

  void write(std::string line) override { timeline.push_back(stamp(line)); }

  std::string stamp(const std::string& what) const {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(queue.clock().uptime() - start)
            .count();
    return std::to_string(elapsed) + " " + what;
  }

  // Moves the virtual clock to the given milliseconds since the start, running due timers.
  void at(std::int64_t milliseconds) {
    queue.advance(start + std::chrono::milliseconds(milliseconds) - queue.clock().uptime());
  }

  void edge(Phase phase, RemoteButton button = RemoteButton::right) {
    controller->handle(
        phase, button,
        [this] {
          ++snapshotEvaluations;
          return snapshot;
        },
        [this] { return bindingValid; },
        [this](ButtonTrigger trigger, const ConfiguredButtonAction& action) {
          timeline.push_back(stamp("perform " + std::string(lumaro::toRaw(trigger)) + " " +
                                   std::string(lumaro::toRaw(action.action))));
          return performSucceeds;
        },
        offerBeginHold ? RemoteButtonInteractionController::HoldStarter(
                             [this](const ConfiguredButtonAction& action) {
                               timeline.push_back(
                                   stamp("beginHold " + std::string(lumaro::toRaw(action.action))));
                               return holdSucceeds;
                             })
                       : nullptr,
        [this](const std::string& reason) { timeline.push_back(stamp("endHold " + reason)); });
  }
  void press(std::int64_t milliseconds, RemoteButton button = RemoteButton::right) {
    at(milliseconds);
    edge(Phase::press, button);
  }
  void release(std::int64_t milliseconds, RemoteButton button = RemoteButton::right) {
    at(milliseconds);
    edge(Phase::release, button);
  }

  // Left or right arrow held down by a hold-down mode.
  void holdDownMode(M mode) {
    snapshot.mode = mode;
    snapshot.allowsKeyHold = true;
    snapshot.holdableSingle = snapshot.single;
    if (mode == M::longHold) {
      snapshot.longPress = act(A::arrowDown);
      snapshot.holdableLong = snapshot.longPress;
    }
  }

  lumaro::VirtualMainQueue queue;
  lumaro::MonotonicTime start = queue.clock().uptime();
  lumaro::ScopedLogSink logGuard{*this};
  Snapshot snapshot;
  bool bindingValid = true;
  bool performSucceeds = true;
  bool holdSucceeds = true;
  bool offerBeginHold = true;
  int interactions = 0;
  int snapshotEvaluations = 0;
  Timeline timeline;
  std::unique_ptr<RemoteButtonInteractionController> controller;
};

TEST_F(InteractionFixture, OnceWithOnlyASingleClickActsOnThePress) {
  press(0);
  release(80);
  at(2000);
  EXPECT_EQ(timeline,
            (Timeline{"0 perform singleClick arrowRight", "80 " + completed(1, "released", 1)}));
}

TEST_F(InteractionFixture, OnceWithADoubleClickWaitsForTheWindow) {
  snapshot.doubleClick = act(A::escape);
  press(0);
  release(100);
  at(399);
  EXPECT_TRUE(timeline.empty());
  at(400);
  EXPECT_EQ(timeline, (Timeline{"400 perform singleClick arrowRight",
                                "400 " + completed(1, "single_completed", 1)}));

  // A second press inside the window makes a double click on its release.
  timeline.clear();
  press(1000);
  release(1080);
  press(1250);
  release(1330);
  at(3000);
  EXPECT_EQ(timeline, (Timeline{"1330 perform doubleClick escape",
                                "1330 " + completed(2, "double_completed", 1)}));

  // A press after the window starts a new interaction of its own.
  timeline.clear();
  press(4000);
  release(4050);
  press(4400);
  release(4450);
  at(6000);
  EXPECT_EQ(timeline, (Timeline{"4350 perform singleClick arrowRight",
                                "4350 " + completed(3, "single_completed", 1),
                                "4750 perform singleClick arrowRight",
                                "4750 " + completed(4, "single_completed", 1)}));
}

TEST_F(InteractionFixture, ProfileOwnedDoubleClickCountsAsBound) {
  snapshot.opaqueDouble = true;
  snapshot.hasOpaqueBinding = true;
  press(0);
  release(50);
  press(200);
  release(260);
  EXPECT_EQ(timeline, (Timeline{"260 perform doubleClick disabled",
                                "260 " + completed(1, "double_completed", 1)}));
}

TEST_F(InteractionFixture, OnceWithALongPressFiresItWhileDown) {
  snapshot.longPress = act(A::missionControl);
  press(0);
  release(200);  // short: the single click fires on the release
  press(1000);
  release(1800);
  EXPECT_EQ(
      timeline,
      (Timeline{"200 perform singleClick arrowRight", "200 " + completed(1, "single_completed", 1),
                "1550 perform longPress missionControl", "1800 " + completed(2, "released", 1)}));
}

TEST_F(InteractionFixture, RepeatLongRepeatsTheLongPressEveryIntervalWhileHeld) {
  snapshot.mode = M::repeatLong;
  snapshot.longPress = act(A::volumeUp);
  snapshot.repeatInterval = 100;
  press(0);
  release(1000);
  at(3000);
  EXPECT_EQ(timeline,
            (Timeline{"550 perform longPress volumeUp", "650 perform longPress volumeUp",
                      "750 perform longPress volumeUp", "850 perform longPress volumeUp",
                      "950 perform longPress volumeUp", "1000 " + completed(1, "released", 5)}));
}

TEST_F(InteractionFixture, RepeatAllowedFalseArmsNoRepeatTimer) {
  snapshot.repeatAllowed = false;
  snapshot.mode = M::repeatLong;
  snapshot.longPress = act(A::volumeUp);
  press(0);
  release(1000);
  snapshot.mode = M::repeatSingle;
  snapshot.longPress = act(A::disabled);
  press(2000);
  release(3000);
  EXPECT_EQ(
      timeline,
      (Timeline{"550 perform longPress volumeUp", "1000 " + completed(1, "released", 1),
                "2000 perform singleClick arrowRight", "3000 " + completed(2, "released", 1)}));
}

TEST_F(InteractionFixture, RepeatSingleWithoutADoubleClickRepeatsAfterTheFirstWait) {
  struct Case {
    std::optional<std::int64_t> start;
    Timeline expected;
  };
  const Case cases[] = {
      {std::nullopt,
       {"0 perform singleClick arrowRight", "350 perform singleClick arrowRight",
        "450 perform singleClick arrowRight", "550 perform singleClick arrowRight",
        "600 " + completed(1, "released", 4)}},
      {600,
       {"0 perform singleClick arrowRight", "600 perform singleClick arrowRight",
        "700 perform singleClick arrowRight", "750 " + completed(1, "released", 3)}},
      // A start below 350 does not bring the first repeat forward.
      {100,
       {"0 perform singleClick arrowRight", "350 perform singleClick arrowRight",
        "400 " + completed(1, "released", 2)}},
  };
  const std::int64_t releases[] = {600, 750, 400};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    timeline.clear();
    interactions = 0;
    snapshot.mode = M::repeatSingle;
    snapshot.repeatSingleStartMilliseconds = cases[i].start;
    start = queue.clock().uptime();
    press(0);
    release(releases[i]);
    at(2000);
    EXPECT_EQ(timeline, cases[i].expected);
  }
}

TEST_F(InteractionFixture, RepeatSingleWithADoubleClickWaitsForTheWindowBeforeRepeating) {
  snapshot.mode = M::repeatSingle;
  snapshot.doubleClick = act(A::escape);
  press(0);
  release(550);
  EXPECT_EQ(timeline,
            (Timeline{"0 " + hold(1, "phase=waiting repeat_start_ms=300 double_ms=300"),
                      "300 perform singleClick arrowRight", "400 perform singleClick arrowRight",
                      "500 perform singleClick arrowRight", "550 " + completed(1, "released", 3)}));

  // A quick double tap gives the double click and no repeat.
  timeline.clear();
  press(1000);
  release(1100);
  press(1200);
  at(1900);  // held: no long press on the second press of repeatSingle, no repeat
  release(1950);
  EXPECT_EQ(
      timeline,
      (Timeline{"1000 " + hold(2, "phase=waiting repeat_start_ms=300 double_ms=300"),
                "1950 perform doubleClick escape", "1950 " + completed(2, "double_completed", 1)}));

  // A later repeat start and a shorter window: the wait is the larger of the two.
  timeline.clear();
  snapshot.repeatSingleStartMilliseconds = 450;
  snapshot.settings.doubleClickMilliseconds = 250;
  press(3000);
  release(3500);
  EXPECT_EQ(
      timeline,
      (Timeline{"3000 " + hold(3, "phase=waiting repeat_start_ms=450 double_ms=250"),
                "3450 perform singleClick arrowRight", "3500 " + completed(3, "released", 1)}));
}

TEST_F(InteractionFixture, SingleHoldKeepsTheKeyDownUntilTheRelease) {
  holdDownMode(M::singleHold);
  press(0);
  release(700);
  EXPECT_EQ(timeline, (Timeline{"0 beginHold arrowRight", "700 endHold released",
                                "700 " + completed(1, "released", 1)}));

  // With a double click bound, the hold waits for the window.
  timeline.clear();
  snapshot.doubleClick = act(A::escape);
  press(1000);
  release(1800);
  EXPECT_EQ(timeline, (Timeline{"1000 " + hold(2, "phase=hold_waiting start_ms=300 double_ms=300"),
                                "1300 beginHold arrowRight", "1800 endHold released",
                                "1800 " + completed(2, "released", 1)}));
}

TEST_F(InteractionFixture, LongHoldPressesTheLongKeyPastTheLongPressTime) {
  holdDownMode(M::longHold);
  press(0);
  release(300);  // short: a single click
  press(1000);
  release(2000);
  EXPECT_EQ(timeline,
            (Timeline{"300 perform singleClick arrowRight",
                      "300 " + completed(1, "single_completed", 1), "1550 beginHold arrowDown",
                      "2000 endHold released", "2000 " + completed(2, "released", 1)}));
}

TEST_F(InteractionFixture, HoldWithoutAStarterOrWithAFailingStarter) {
  holdDownMode(M::singleHold);
  offerBeginHold = false;
  press(0);
  release(500);
  offerBeginHold = true;
  holdSucceeds = false;
  press(1000);
  release(1500);
  // No endHold for either: no key went down.
  EXPECT_EQ(timeline,
            (Timeline{"0 " + completed(1, "hold_unavailable", 0), "1000 beginHold arrowRight",
                      "1000 " + completed(2, "hold_failed", 1)}));
}

TEST_F(InteractionFixture, GuardEndsAHeldKeyWhenTheBindingChanges) {
  holdDownMode(M::singleHold);
  press(0);
  at(230);
  bindingValid = false;  // the binding was edited
  at(299);
  EXPECT_EQ(timeline.size(), 1u);
  at(300);
  release(800);
  at(2000);
  EXPECT_EQ(timeline, (Timeline{"0 beginHold arrowRight", "300 endHold context_changed",
                                "300 " + completed(1, "context_changed", 1)}));
}

TEST_F(InteractionFixture, ActionsAreCheckedBeforeTheyRun) {
  snapshot.doubleClick = act(A::escape);
  press(0);
  release(50);
  at(320);
  bindingValid = false;  // between two guard ticks, before the window ends at 350
  at(2000);
  EXPECT_EQ(timeline, (Timeline{"350 " + completed(1, "context_changed", 0)}));
}

TEST_F(InteractionFixture, RefusedPressesPerformNothing) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
  };
  const Case cases[] = {
      {"invalid timing", [this] { snapshot.settings.longPressMilliseconds = 1100; }},
      {"no mode", [this] { snapshot.mode.reset(); }},
      {"mode that cannot run", [this] { snapshot.mode = M::repeatLong; }},
      {"binding no longer current", [this] { bindingValid = false; }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    snapshot = Snapshot{};
    snapshot.single = act(A::arrowRight);
    bindingValid = true;
    timeline.clear();
    c.setUp();
    ++n;
    press(1000 * n);
    press(1000 * n + 100);  // a press while refused is ignored
    release(1000 * n + 400);
    EXPECT_EQ(timeline,
              (Timeline{std::to_string(1000 * n) + " " +
                            hold(n, "phase=blocked result=unsupported button=right"),
                        std::to_string(1000 * n + 400) + " " + completed(n, "released", 0)}));
  }
}

TEST_F(InteractionFixture, FailedActionEndsTheInteraction) {
  snapshot.mode = M::repeatSingle;
  performSucceeds = false;
  press(0);
  release(1000);
  at(2000);
  EXPECT_EQ(timeline, (Timeline{"0 perform singleClick arrowRight",
                                "0 " + completed(1, "action_failed", 1)}));
}

TEST_F(InteractionFixture, SnapshotIsTakenOnlyWhenAnInteractionStarts) {
  snapshot.doubleClick = act(A::escape);
  press(0);
  snapshot.doubleClick = act(A::disabled);  // later changes are not seen by this interaction
  release(50);
  press(100);
  release(150);
  EXPECT_EQ(snapshotEvaluations, 1);
  EXPECT_EQ(timeline, (Timeline{"150 perform doubleClick escape",
                                "150 " + completed(1, "double_completed", 1)}));
  release(200);  // a release without an interaction
  EXPECT_EQ(snapshotEvaluations, 1);
}

TEST_F(InteractionFixture, ExternalCancelAndDisposal) {
  holdDownMode(M::singleHold);
  controller->cancel(RemoteButton::right, "monitor_stopped");  // nothing to end: no line
  press(0);
  at(100);
  controller->cancel(RemoteButton::right, "input_reset");
  release(200);
  press(300, RemoteButton::left);
  press(310);
  at(400);
  controller.reset();
  at(2000);
  EXPECT_EQ(timeline, (Timeline{"0 beginHold arrowRight", "100 endHold input_reset",
                                "100 " + completed(1, "input_reset", 1), "300 beginHold arrowRight",
                                "310 beginHold arrowRight", "400 endHold disposed",
                                "400 " + completed(2, "disposed", 1), "400 endHold disposed",
                                "400 " + completed(3, "disposed", 1)}));
  EXPECT_EQ(queue.pendingCount(), 0u);
}

}  // namespace
}  // namespace kestrune
