#include <gtest/gtest.h>

#include "Kestrune/hid_monitor/HIDFallbackGestures.h"
#include "tests/Kestrune/hid_monitor/HIDButtonFixture.h"

namespace kestrune {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using T = ButtonTrigger;
using Command = RemoteButtonGestureRecognizer::Command;
using Timeline = std::vector<std::string>;

class HIDConfiguredActionTest : public test::HIDButtonFixture {};

TEST_F(HIDConfiguredActionTest, AButtonProfilesActionReplacesTheConfiguredOne) {
  actions.overridePerforms = true;
  EXPECT_TRUE(monitor->performConfiguredAction(B::ok, T::doubleClick, std::nullopt));
  EXPECT_EQ(timeline,
            Timeline{"0 log: HID BUTTON button=ok trigger=doubleClick action=private_feature"});
  EXPECT_TRUE(actions.performed.empty());
}

TEST_F(HIDConfiguredActionTest, ACapturedBindingIsPerformedAsCapturedAndAResolvedOneNormalised) {
  auto bare = test::configured(A::customShortcut);  // no shortcut recorded
  bind(B::ok, T::longPress, bare);

  EXPECT_TRUE(monitor->performConfiguredAction(B::ok, T::longPress, bare));
  EXPECT_TRUE(monitor->performConfiguredAction(B::ok, T::longPress, std::nullopt));
  EXPECT_EQ(linesStartingWith("perform"),
            (Timeline{"0 perform ok longPress customShortcut", "0 perform ok longPress disabled"}));
  EXPECT_EQ(linesStartingWith("log: HID BUTTON"),
            (Timeline{"0 log: HID BUTTON button=ok trigger=longPress action=customShortcut",
                      "0 log: HID BUTTON button=ok trigger=longPress action=disabled"}));
}

TEST_F(HIDConfiguredActionTest, InternalActionsGoToTheCoordinator) {
  for (A action : {A::openCommonPhrases, A::toggleLongRecording}) {
    bind(B::menu, action);
    EXPECT_TRUE(monitor->performConfiguredAction(B::menu, T::singleClick, std::nullopt));
  }
  EXPECT_EQ(timeline,
            (Timeline{
                "0 internal openCommonPhrases",
                "0 log: HID BUTTON button=menu trigger=singleClick action=openCommonPhrases",
                "0 internal toggleLongRecording",
                "0 log: HID BUTTON button=menu trigger=singleClick "
                "action=toggleLongRecording",
            }));
  EXPECT_TRUE(actions.performed.empty());
}

TEST_F(HIDConfiguredActionTest, TheSwitcherBindingFailsWhenItsKeysCannotBePosted) {
  // TV opens the switcher by default; this monitor's switcher keys refuse every edge.
  EXPECT_FALSE(monitor->performConfiguredAction(B::tv, T::singleClick, std::nullopt));
  EXPECT_TRUE(actions.performed.empty());
  EXPECT_EQ(timeline, (Timeline{"0 HID APP SWITCHER EVENT role=command key_code=55 edge=down "
                                "command=true success=false",
                                "0 HID APP SWITCHER button=tv trigger=singleClick phase=start "
                                "success=false"}));
  EXPECT_FALSE(monitor->isAppSwitcherActive());
}

TEST_F(HIDConfiguredActionTest, AFailedActionIsLoggedOnceAndTheMonitorKeepsRunning) {
  settings->preferences().customMappingEnabled = true;
  monitor->start(true, std::nullopt, false);
  ASSERT_TRUE(monitor->isRunning());
  bind(B::ok, A::commandCopy);
  actions.performSucceeds = false;
  timeline.clear();
  report(0, {test::usage::ok});
  EXPECT_EQ(linesStartingWith("HID ACTION"),
            Timeline{"0 HID ACTION failed button=ok trigger=singleClick action=commandCopy "
                     "path=button monitor_retained=true"});
  EXPECT_EQ(linesStartingWith("log: HID"), Timeline{});
  EXPECT_TRUE(monitor->isRunning());
  monitor->stop();
}

TEST_F(HIDConfiguredActionTest, WithdrawnPermissionsReleaseTheMonitorAndDropTheAction) {
  settings->preferences().customMappingEnabled = true;
  monitor->start(true, std::nullopt, false);
  ASSERT_TRUE(monitor->isRunning());
  timeline.clear();
  system.permitted = false;
  EXPECT_FALSE(monitor->performConfiguredAction(B::ok, T::singleClick, std::nullopt));
  EXPECT_FALSE(monitor->isRunning());
  EXPECT_EQ(monitor->status().key, "button_mapping.permission.system_expired");
  EXPECT_EQ(linesStartingWith("log: HID RELEASED"),
            Timeline{"0 log: HID RELEASED permission_revoked"});
  EXPECT_TRUE(actions.performed.empty());
}

// The fallback recognition with a recognizer put in state by the test, triggering the
// monitor's configured actions.
class HIDFallbackGesturesTest : public test::HIDButtonFixture {
 public:
  std::unique_ptr<HIDFallbackGestures> makeFallback(RemoteButtonGestureRecognizer recognizer) {
    return std::make_unique<HIDFallbackGestures>(
        queue, std::move(recognizer), [this](RemoteButton button, ButtonTrigger trigger) {
          return monitor->performConfiguredAction(button, trigger, std::nullopt);
        });
  }
};

TEST_F(HIDFallbackGesturesTest, AWaitingButtonGetsItsSingleClickAfterThreeHundredMilliseconds) {
  bind(B::ok, A::commandCopy);
  RemoteButtonGestureRecognizer recognizer;
  recognizer.press(B::ok, true, false);
  auto fallback = makeFallback(recognizer);

  EXPECT_TRUE(fallback->release(B::ok));
  EXPECT_TRUE(fallback->hasDoubleClickTimer(B::ok));
  at(299);
  EXPECT_TRUE(timeline.empty());
  at(300);
  EXPECT_EQ(timeline,
            (Timeline{"300 HID GESTURE button=ok trigger=singleClick path=recognizer",
                      "300 perform ok singleClick commandCopy",
                      "300 log: HID BUTTON button=ok trigger=singleClick action=commandCopy"}));
  EXPECT_FALSE(fallback->hasDoubleClickTimer(B::ok));
  EXPECT_TRUE(fallback->recognizer().states.empty());
}

TEST_F(HIDFallbackGesturesTest, ALongPressFiresAfterFiveHundredFiftyMilliseconds) {
  bind(B::ok, T::longPress, test::configured(A::commandPaste));
  RemoteButtonGestureRecognizer recognizer;
  const auto commands = recognizer.press(B::ok, false, true);
  auto fallback = makeFallback(recognizer);
  EXPECT_TRUE(fallback->processGestureCommands(commands));
  at(549);
  EXPECT_TRUE(timeline.empty());
  at(550);
  EXPECT_EQ(linesStartingWith("perform"), Timeline{"550 perform ok longPress commandPaste"});
  // The release after the long press triggers nothing more.
  EXPECT_TRUE(fallback->release(B::ok));
  EXPECT_EQ(linesStartingWith("perform").size(), 1U);
}

TEST_F(HIDFallbackGesturesTest, AFailedTriggerStopsTheRestOfTheCommands) {
  auto fallback = makeFallback({});
  // The switcher binding of TV answers false (no key poster): OK's click is never reached.
  EXPECT_FALSE(fallback->processGestureCommands(
      {Command::trigger(B::tv, T::singleClick), Command::trigger(B::ok, T::singleClick)}));
  EXPECT_EQ(linesStartingWith("HID GESTURE"),
            Timeline{"0 HID GESTURE button=tv trigger=singleClick path=recognizer"});
  EXPECT_TRUE(linesStartingWith("perform").empty());

  bind(B::ok, A::commandCopy);
  actions.performSucceeds = false;
  EXPECT_TRUE(fallback->processGestureCommands({Command::scheduleLongPressTimeout(B::ok)}));
  EXPECT_FALSE(fallback->processGestureCommands(
      {Command::cancelLongPressTimeout(B::ok), Command::trigger(B::ok, T::singleClick)}));
  EXPECT_FALSE(fallback->hasLongPressTimer(B::ok));
  EXPECT_EQ(queue.pendingCount(), 0U);
}

TEST_F(HIDFallbackGesturesTest, AResetOrTheOwnersEndLeavesNoTimerToFire) {
  bind(B::ok, A::commandCopy);
  RemoteButtonGestureRecognizer recognizer;
  recognizer.press(B::ok, true, true);
  auto fallback = makeFallback(recognizer);
  EXPECT_TRUE(fallback->processGestureCommands({Command::scheduleLongPressTimeout(B::ok)}));
  EXPECT_TRUE(fallback->release(B::ok));
  fallback->reset();
  EXPECT_TRUE(fallback->recognizer().states.empty());
  EXPECT_EQ(queue.pendingCount(), 0U);

  recognizer.release(B::ok);
  auto second = makeFallback(recognizer);
  EXPECT_TRUE(second->processGestureCommands({Command::scheduleDoubleClickTimeout(B::ok)}));
  second.reset();
  at(1000);
  EXPECT_TRUE(timeline.empty());
}

struct RepeatCase {
  const char* name;
  ConfiguredButtonAction configured;
  std::optional<std::string> frontmost;
  bool repeats;
};

ConfiguredButtonAction shortcutOn(std::uint16_t keyCode, std::uint64_t flags = 0) {
  auto action = test::configured(A::customShortcut);
  action.shortcut =
      CustomKeyboardShortcut{.keyCode = keyCode, .modifierFlagsRawValue = flags, .keyLabel = "key"};
  return action;
}

TEST(HIDRepeatRuleTest, ABindingRepeatsWhenItsActionDoesAndNeverAnArrowInsideThisApplication) {
  const std::optional<std::string> inside = test::kThisApplication;
  const std::optional<std::string> elsewhere = test::kOtherApplication;
  const RepeatCase cases[] = {
      {"one-shot action", test::configured(A::commandCopy), elsewhere, false},
      {"preset application", test::configured(A::openSafari), elsewhere, false},
      {"internal action", test::configured(A::openCommonPhrases), elsewhere, false},
      {"arrow elsewhere", test::configured(A::arrowLeft), elsewhere, true},
      {"arrow without a frontmost application", test::configured(A::arrowLeft), std::nullopt, true},
      {"arrow inside", test::configured(A::arrowLeft), inside, false},
      {"page down inside", test::configured(A::pageDown), inside, true},
      {"delete inside", test::configured(A::deleteBackward), inside, true},
      {"Delete shortcut inside", shortcutOn(51), inside, true},
      {"arrow shortcut elsewhere", shortcutOn(123), elsewhere, true},
      {"arrow shortcut inside", shortcutOn(123), inside, false},
      {"modified arrow shortcut", shortcutOn(123, 0x100000), elsewhere, false},
      {"shortcut without keys", test::configured(A::customShortcut), elsewhere, false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(HIDRemoteMonitor::shouldRepeat(row.configured, row.frontmost), row.repeats);
  }
}

TEST(HIDRepeatRuleTest, AHeldActionRepeatsWhenItsActionDoesAndNeverAnArrowInsideThisApplication) {
  const std::optional<std::string> inside = test::kThisApplication;
  const std::optional<std::string> elsewhere = test::kOtherApplication;
  struct Case {
    A action;
    std::optional<std::string> frontmost;
    bool repeats;
  };
  const Case cases[] = {
      {A::arrowLeft, inside, false},       {A::arrowLeft, elsewhere, true},
      {A::arrowDown, std::nullopt, true},  {A::deleteBackward, inside, true},
      {A::commandCopy, elsewhere, false},  {A::customShortcut, elsewhere, false},
      {A::openKestrune, elsewhere, false}, {A::toggleLongRecording, elsewhere, false},
      {A::volumeUp, inside, true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(lumaro::toRaw(row.action));
    EXPECT_EQ(HIDRemoteMonitor::shouldRepeat(row.action, row.frontmost), row.repeats);
  }
}

}  // namespace
}  // namespace kestrune
