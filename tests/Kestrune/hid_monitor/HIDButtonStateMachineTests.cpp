#include <gtest/gtest.h>

#include "tests/Kestrune/hid_monitor/HIDButtonFixture.h"

namespace kestrune {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using T = ButtonTrigger;
using Timeline = std::vector<std::string>;
using test::kOtherApplication;
using test::kThisApplication;
using test::usage::f5;
using test::usage::left;
using test::usage::ok;

class HIDButtonStateMachineTest : public test::HIDButtonFixture {};

// The closing line of the test's one interaction identifier.
std::string completed(const std::string& reason, int count = 1) {
  return "BUTTON HOLD operation_id=" + test::profileUuid(99).uuidString() +
         " phase=completed reason=" + reason + " count=" + std::to_string(count) +
         " external_result=unknown";
}

TEST_F(HIDButtonStateMachineTest, EdgesLogTheirTimingAndTheVoiceKeyIsObservedOnly) {
  report(0, {ok});
  report(120, {ok});  // the same usages: no edge
  report(150, {});
  report(450, {ok});
  report(500, {ok, f5});
  report(560, {});

  EXPECT_EQ(linesStartingWith("HID EDGE"),
            (Timeline{"0 HID EDGE pressed=ok released=none",
                      "150 HID EDGE pressed=none released=ok hold_ms=ok:150",
                      "450 HID EDGE pressed=ok released=none since_release_ms=ok:300",
                      "500 HID EDGE pressed=none released=none",
                      "560 HID EDGE pressed=none released=ok hold_ms=ok:110"}));
  const std::string observed = " phase=observed correlation=timing_only system_fn_delivery=unknown";
  EXPECT_EQ(linesStartingWith("HID VOICE_USAGE"),
            (Timeline{"500 HID VOICE_USAGE source_kind=f5 edge=down" + observed,
                      "560 HID VOICE_USAGE source_kind=f5 edge=up" + observed}));
  // Every report tells the coordinator what is down, edges or not.
  EXPECT_EQ(activeButtonCalls, 6);
  EXPECT_TRUE(activeButtons.empty());
}

TEST_F(HIDButtonStateMachineTest, ALatchedOnceButtonWaitsSixHundredMillisecondsAfterItsRelease) {
  bind(B::ok, A::commandCopy);
  report(0, {ok});
  report(100, {});
  report(400, {ok});
  report(500, {});
  report(1200, {ok});

  EXPECT_EQ(timeline,
            (Timeline{
                "0 HID EDGE pressed=ok released=none",
                "0 arm down ok",
                "0 HID GESTURE button=ok path=raw mode=once external_result=unknown",
                "0 perform ok singleClick commandCopy",
                "0 log: HID BUTTON button=ok trigger=singleClick action=commandCopy",
                "100 HID EDGE pressed=none released=ok hold_ms=ok:100",
                "100 arm up ok",
                "100 log: " + completed("released"),
                "400 HID EDGE pressed=ok released=none since_release_ms=ok:300",
                "400 arm down ok",
                "400 HID PRESS rejected button=ok action=commandCopy "
                "reason=awaiting_stable_release stable_release_ms=600 since_release_ms=300 "
                "latch_remaining_ms=300",
                "500 HID EDGE pressed=none released=ok hold_ms=ok:100",
                "500 arm up ok",
                "1200 HID EDGE pressed=ok released=none since_release_ms=ok:700",
                "1200 arm down ok",
                "1200 HID GESTURE button=ok path=raw mode=once external_result=unknown",
                "1200 perform ok singleClick commandCopy",
                "1200 log: HID BUTTON button=ok trigger=singleClick action=commandCopy",
            }));
}

TEST_F(HIDButtonStateMachineTest, SomeBindingsLetAQuickSecondPressThrough) {
  CustomKeyboardShortcut deleteKey{.keyCode = 51, .modifierFlagsRawValue = 0, .keyLabel = "Del"};
  CustomKeyboardShortcut copyKeys{.keyCode = 8, .modifierFlagsRawValue = 0x100000, .keyLabel = "C"};
  struct Case {
    const char* name;
    ConfiguredButtonAction single;
    bool rapidPress;
    bool overrideDouble;
    bool secondPerformed;
  };
  auto shortcut = [](CustomKeyboardShortcut keys) {
    auto action = test::configured(A::customShortcut);
    action.shortcut = keys;
    return action;
  };
  const Case cases[] = {
      {"one-shot action", test::configured(A::commandCopy), false, false, false},
      {"one-shot shortcut", shortcut(copyKeys), false, false, false},
      {"rapid presses allowed", test::configured(A::commandCopy), true, false, true},
      {"repeatable action", test::configured(A::returnKey), false, false, true},
      {"Delete shortcut", shortcut(deleteKey), false, false, true},
      {"override answers for the double click", test::configured(A::commandCopy), false, true,
       true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    bind(B::ok, T::singleClick, row.single);
    settings->profiles().buttonRapidPressEnabled =
        std::map<RemoteButton, bool>{{B::ok, row.rapidPress}};
    if (row.overrideDouble) {
      settings->profiles().setButtonOverrides(&overrides);
      overrides.configuredActionAnswer =
          [](auto, RemoteButton, ButtonTrigger trigger) -> std::optional<ConfiguredButtonAction> {
        if (trigger == T::doubleClick) {
          return ConfiguredButtonAction::disabled();
        }
        return std::nullopt;
      };
    } else {
      settings->profiles().setButtonOverrides(nullptr);
    }
    monitor = makeMonitor(test::profileUuid(1));
    actions.performed.clear();
    const auto begin = elapsed() + 1000;
    report(begin, {ok});
    report(begin + 50, {});
    report(begin + 300, {ok});
    report(begin + 350, {});
    EXPECT_EQ(actions.performed.size(), row.secondPerformed ? 2U : 1U);
  }
}

TEST_F(HIDButtonStateMachineTest,
       ARepeatableSingleSkipsTheLatchButNotAnArrowInsideThisApplication) {
  for (bool inside : {false, true}) {
    SCOPED_TRACE(inside ? "this application frontmost" : "another application frontmost");
    monitor = makeMonitor(test::profileUuid(1));
    system.frontmost = kOtherApplication;
    bind(B::ok, A::commandCopy);
    const auto begin = elapsed() + 1000;
    report(begin, {ok});
    report(begin + 50, {});
    ASSERT_TRUE(monitor->buttonState().nonRepeatablePressedButtons.contains(B::ok));

    bind(B::ok, A::arrowUp);
    system.frontmost = inside ? kThisApplication : kOtherApplication;
    report(begin + 100, {ok});
    // Inside this application the arrow goes through the latch, which lets it pass and forgets
    // the button; elsewhere the latch is not consulted and keeps it until its release runs out.
    EXPECT_EQ(monitor->buttonState().nonRepeatablePressedButtons.contains(B::ok), !inside);
    EXPECT_EQ(monitor->buttonState().nonRepeatableReleaseTimers.contains(B::ok), !inside);
    EXPECT_EQ(actions.performed.back().action, A::arrowUp);
    report(begin + 150, {});
    at(begin + 1000);
    EXPECT_TRUE(monitor->buttonState().nonRepeatablePressedButtons.empty());
  }
}

TEST_F(HIDButtonStateMachineTest, AReleaseTheCoordinatorTakesKeepsTheLatch) {
  bind(B::ok, A::commandCopy);
  report(0, {ok});
  consumedEdges = {"ok release"};
  report(100, {});
  at(1000);
  EXPECT_TRUE(monitor->buttonState().nonRepeatablePressedButtons.contains(B::ok));
  report(1100, {ok});
  EXPECT_EQ(actions.performed.size(), 1U);  // still latched: rejected

  consumedEdges.clear();
  report(1200, {});
  at(1800);
  EXPECT_TRUE(monitor->buttonState().nonRepeatablePressedButtons.empty());
  report(1900, {ok});
  EXPECT_EQ(actions.performed.size(), 2U);
}

TEST_F(HIDButtonStateMachineTest, WithoutAProfileAPressOnlyUpdatesTimingButtonsAndSuppression) {
  monitor = makeMonitor(std::nullopt);
  report(0, {ok});
  EXPECT_EQ(timeline, (Timeline{"0 HID EDGE pressed=ok released=none", "0 arm down ok"}));
  EXPECT_EQ(activeButtons, std::set<RemoteButton>{B::ok});
  EXPECT_EQ(monitor->buttonState().physicalPressStartedAt.size(), 1U);
  EXPECT_TRUE(actions.performed.empty());
}

TEST_F(HIDButtonStateMachineTest, PressesOfOneReportGoInAscendingUsageOrder) {
  bind(B::ok, A::commandCopy);
  bind(B::left, A::commandPaste);
  report(0, {left, ok});
  EXPECT_EQ(linesStartingWith("HID GESTURE"),
            (Timeline{"0 HID GESTURE button=ok path=raw mode=once external_result=unknown",
                      "0 HID GESTURE button=left path=raw mode=once external_result=unknown"}));
  EXPECT_EQ(linesStartingWith("HID EDGE"), Timeline{"0 HID EDGE pressed=left,ok released=none"});
}

TEST_F(HIDButtonStateMachineTest, TheVolumeKeysDownIsLeftToTheReportPathButItsUpIsArmedHere) {
  report(0, {test::usage::volumeUp});
  report(100, {});
  EXPECT_EQ(linesStartingWith("arm"), Timeline{"100 arm up volume_up"});
  EXPECT_EQ(actions.performed.back().action, A::volumeUp);
}

TEST_F(HIDButtonStateMachineTest, TheCoordinatorMayTakeAPressEdge) {
  consumedEdges = {"ok press"};
  report(0, {ok});
  report(100, {});
  EXPECT_TRUE(actions.performed.empty());
  EXPECT_EQ(linesStartingWith("HID GESTURE"), Timeline{});
}

TEST_F(HIDButtonStateMachineTest, ASingleClickOverrideIsRoutedAndPerformed) {
  settings->profiles().setButtonOverrides(&overrides);
  overrides.configuredActionAnswer =
      [](auto, RemoteButton button,
         ButtonTrigger trigger) -> std::optional<ConfiguredButtonAction> {
    if (button == B::ok && trigger == T::singleClick) {
      return test::configured(A::commandPaste);
    }
    return std::nullopt;
  };
  report(0, {ok});
  EXPECT_EQ(linesStartingWith("HID ROUTE"),
            Timeline{"0 HID ROUTE button=ok trigger=singleClick path=configured "
                     "reason=single_click_override override_present=true"});
  EXPECT_EQ(linesStartingWith("perform"), Timeline{"0 perform ok singleClick commandPaste"});
}

TEST_F(HIDButtonStateMachineTest, ABindingOfAButtonProfileRunsInsteadOfTheConfiguredAction) {
  actions.overrideBinding = true;
  actions.overridePerforms = true;
  report(0, {ok});
  report(50, {});
  at(1000);
  // The binding is opaque, so the double click is waited for.
  EXPECT_EQ(linesStartingWith("HID ROUTE").size(), 1U);
  EXPECT_EQ(linesStartingWith("log: HID BUTTON"),
            Timeline{"350 log: HID BUTTON button=ok trigger=singleClick action=private_feature"});
  EXPECT_TRUE(actions.performed.empty());
}

TEST_F(HIDButtonStateMachineTest, RepeatLongTakesItsRepeatRuleFromTheLongAction) {
  for (bool inside : {false, true}) {
    SCOPED_TRACE(inside ? "this application frontmost" : "another application frontmost");
    monitor = makeMonitor(test::profileUuid(1));
    system.frontmost = inside ? kThisApplication : kOtherApplication;
    bind(B::up, T::longPress, test::configured(A::arrowUp));
    bind(B::up, A::commandCopy);  // would never repeat
    settings->interaction().setHoldMode(RemoteButtonHoldMode::repeatLong, B::up);
    actions.performed.clear();
    const auto begin = elapsed() + 1000;
    report(begin, {test::usage::up});
    report(begin + 2000, {});
    const auto arrows = std::ranges::count_if(
        actions.performed, [](const auto& action) { return action.action == A::arrowUp; });
    // Inside this application an arrow does not repeat.
    if (inside) {
      EXPECT_EQ(arrows, 1);
    } else {
      EXPECT_GT(arrows, 3);
    }
  }
}

TEST_F(HIDButtonStateMachineTest, AResetSwallowsTheUpOfKeysOnlyWhereTheSystemMissedTheirDown) {
  report(0, {left, ok});
  ASSERT_EQ(monitor->buttonState().nativePassthroughUsages, std::set<std::uint16_t>{left});
  timeline.clear();
  monitor->resetInputState();
  EXPECT_EQ(linesStartingWith("inputReset"), Timeline{"0 inputReset"});
  EXPECT_EQ(linesStartingWith("arm"), Timeline{"0 arm up ok"});
  EXPECT_TRUE(monitor->buttonState().nativePassthroughUsages.empty());
}

// Left held with the hold mode a button profile asks for, over a one-shot single binding.
class HIDHoldTargetTest : public test::HIDButtonFixture {
 public:
  HIDHoldTargetTest() {
    settings->profiles().setButtonOverrides(&overrides);
    holdLeftByOverride();
    bind(B::left, A::commandCopy);
  }
  void holdLeftByOverride() {
    overrides.interactionModeAnswer = [](auto, RemoteButton button) {
      return button == B::left ? std::optional<std::string>("singleHold") : std::nullopt;
    };
  }
  void resolveLeftArrow() {
    actions.holdTargetAnswer = HoldTargetActions{.single = test::configured(A::arrowLeft),
                                                 .longPress = ConfiguredButtonAction::disabled()};
  }
};

TEST_F(HIDHoldTargetTest, AResolvedHoldTargetRunsTheHoldAndAnUnholdableOneFallsBackToOnce) {
  report(0, {left});
  EXPECT_EQ(linesStartingWith("HID GESTURE"),
            Timeline{"0 HID GESTURE button=left path=raw mode=once external_result=unknown"});
  EXPECT_EQ(linesStartingWith("perform"), Timeline{"0 perform left singleClick commandCopy"});
  report(100, {});

  resolveLeftArrow();
  timeline.clear();
  report(1000, {left});
  at(1300);
  EXPECT_EQ(
      linesStartingWith("HID GESTURE"),
      Timeline{"1000 HID GESTURE button=left path=raw mode=singleHold external_result=unknown"});
  EXPECT_EQ(linesStartingWith("beginHold"), Timeline{"1000 beginHold arrowLeft"});
  EXPECT_EQ(linesStartingWith("perform"), Timeline{});
}

// The binding also changes without any setting being assigned: through the answers of the
// features' overrides and of the coordinator's button profiles and hold targets.
TEST_F(HIDHoldTargetTest, AHeldKeyEndsWhenTheFrontmostApplicationOrTheBindingChanges) {
  const std::function<void()> changes[] = {
      [this] { system.frontmost = "com.example.other"; },
      [this] { bind(B::left, A::commandPaste); },
      [this] { actions.holdTargetAnswer->single = test::configured(A::arrowRight); },
      [this] { actions.overrideBinding = true; },
      [this] {
        overrides.interactionModeAnswer = [](auto, RemoteButton) {
          return std::optional<std::string>("once");
        };
      },
  };
  for (const auto& change : changes) {
    resolveLeftArrow();
    actions.overrideBinding = false;
    holdLeftByOverride();
    monitor = makeMonitor(test::profileUuid(1));
    system.frontmost = kOtherApplication;
    bind(B::left, A::commandCopy);
    timeline.clear();
    const auto begin = elapsed() + 1000;
    report(begin, {left});
    at(begin + 250);
    change();
    at(begin + 400);
    const auto ended = linesStartingWith("endHold");
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_EQ(ended[0], std::to_string(begin + 300) + " endHold context_changed");
    EXPECT_EQ(linesStartingWith("log: BUTTON HOLD").size(), 1U);
    report(begin + 500, {});
  }
}

// A setting assigned while the key is held has the binding looked at again: one that binds the
// button as before keeps the hold, and the next change of the binding still ends it at the
// guard's next tick.
TEST_F(HIDHoldTargetTest, AHeldKeyOutlastsAnAssignmentThatKeepsItsBinding) {
  resolveLeftArrow();
  report(0, {left});
  at(250);
  settings->voiceAudio().outputVolumePercent = 40;
  bind(B::ok, A::commandPaste);
  at(650);
  EXPECT_EQ(linesStartingWith("endHold"), Timeline{});
  actions.holdTargetAnswer->single = test::configured(A::arrowRight);
  at(750);
  EXPECT_EQ(linesStartingWith("endHold"), Timeline{"700 endHold context_changed"});
  report(800, {});
}

TEST_F(HIDHoldTargetTest, ResettingTheInputLeavesNothingPressedLatchedOrScheduled) {
  resolveLeftArrow();
  bind(B::ok, A::commandCopy);
  report(0, {left});
  report(10, {left, ok});
  timeline.clear();
  at(50);
  monitor->resetInputState();

  EXPECT_EQ(timeline, (Timeline{"50 inputReset", "50 arm up ok", "50 arm up left",
                                "50 endHold input_reset", "50 log: " + completed("input_reset"),
                                "50 log: " + completed("input_reset")}));
  const auto& state = monitor->buttonState();
  EXPECT_TRUE(state.activeUsages.empty());
  EXPECT_TRUE(state.nonRepeatablePressedButtons.empty());
  EXPECT_TRUE(state.nonRepeatableReleaseTimers.empty());
  EXPECT_TRUE(state.physicalPressStartedAt.empty());
  EXPECT_TRUE(monitor->buttonInteractions().buttonsWithInteraction().empty());
  EXPECT_TRUE(activeButtons.empty());
  EXPECT_EQ(queue.pendingCount(), 0U);

  // The next report starts from nothing down.
  report(100, {left});
  EXPECT_EQ(linesStartingWith("100 HID EDGE").size(), 0U);
  EXPECT_EQ(linesStartingWith("HID EDGE"), Timeline{"100 HID EDGE pressed=left released=none"});
}

TEST_F(HIDHoldTargetTest, CancellingPendingActionsKeepsHeldKeysAndWhatIsDown) {
  timeline.clear();
  monitor->cancelPendingButtonActions();
  EXPECT_EQ(timeline, Timeline{});
  EXPECT_EQ(activeButtonCalls, 0);

  resolveLeftArrow();
  bind(B::ok, A::commandCopy);
  report(0, {left, ok});
  report(100, {left});
  ASSERT_TRUE(monitor->buttonState().nonRepeatableReleaseTimers.contains(B::ok));
  timeline.clear();

  monitor->cancelPendingButtonActions();
  EXPECT_EQ(timeline, Timeline{});
  EXPECT_TRUE(monitor->buttonState().nonRepeatablePressedButtons.empty());
  EXPECT_TRUE(monitor->buttonState().nonRepeatableReleaseTimers.empty());
  EXPECT_EQ(monitor->buttonState().activeUsages, std::set<std::uint16_t>{left});
  EXPECT_TRUE(monitor->buttonInteractions().hasInteraction(B::left));
  // Released again at once: the latch let go.
  report(200, {left, ok});
  EXPECT_EQ(linesStartingWith("perform"), Timeline{"200 perform ok singleClick commandCopy"});
}

// Whether a press of left, bound to the left arrow, reaches the system as the remote's own key.
struct PassthroughCase {
  const char* name;
  std::function<void(test::HIDButtonFixture&)> arrange;
  bool passthrough;
};

class HIDPassthroughTest : public test::HIDButtonFixture,
                           public ::testing::WithParamInterface<PassthroughCase> {};

TEST_P(HIDPassthroughTest, TheRemotesOwnArrowKeyPassesThroughWhenNothingElseWantsIt) {
  GetParam().arrange(*this);
  monitor = makeMonitor(test::profileUuid(1));
  report(0, {left});
  report(100, {});
  if (GetParam().passthrough) {
    EXPECT_EQ(timeline, (Timeline{"0 HID EDGE pressed=left released=none",
                                  "0 HID NATIVE PASSTHROUGH button=left action=arrowLeft",
                                  "100 HID EDGE pressed=none released=left hold_ms=left:100"}))
        << "nothing armed, nothing performed";
  } else {
    EXPECT_EQ(linesStartingWith("HID NATIVE PASSTHROUGH"), Timeline{});
    EXPECT_EQ(linesStartingWith("arm down left").size(), 1U);
    EXPECT_EQ(linesStartingWith("arm up left").size(), 1U);
  }
}

using Fixture = test::HIDButtonFixture;
INSTANTIATE_TEST_SUITE_P(
    Bindings, HIDPassthroughTest,
    ::testing::Values(PassthroughCase{"plain", [](Fixture&) {}, true},
                      PassthroughCase{"no_frontmost_application",
                                      [](Fixture& f) { f.system.frontmost.reset(); }, true},
                      PassthroughCase{
                          "this_application_frontmost",
                          [](Fixture& f) { f.system.frontmost = test::kThisApplication; }, false},
                      PassthroughCase{"double_click_bound",
                                      [](Fixture& f) {
                                        f.bind(B::left, T::doubleClick,
                                               test::configured(A::commandCopy));
                                      },
                                      false},
                      PassthroughCase{"bound_by_a_button_profile",
                                      [](Fixture& f) { f.actions.overrideBinding = true; }, false},
                      PassthroughCase{"hold_mode_stored",
                                      [](Fixture& f) {
                                        f.settings->interaction().setHoldMode(
                                            RemoteButtonHoldMode::singleHold, B::left);
                                      },
                                      false},
                      PassthroughCase{"hold_mode_overridden",
                                      [](Fixture& f) {
                                        f.settings->profiles().setButtonOverrides(&f.overrides);
                                        f.overrides.interactionModeAnswer = [](auto, RemoteButton) {
                                          return std::optional<std::string>("once");
                                        };
                                      },
                                      false},
                      PassthroughCase{"claimed_by_the_coordinator",
                                      [](Fixture& f) { f.claimsButtons = true; }, false},
                      PassthroughCase{"bound_to_another_action",
                                      [](Fixture& f) { f.bind(B::left, A::arrowRight); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestrune
