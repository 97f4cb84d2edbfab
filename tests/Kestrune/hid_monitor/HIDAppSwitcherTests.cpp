// The HID monitor driving the system's application switcher, on the virtual clock with scripted
// readers: every key edge with its time, flags and role, then the monitor's lines, as golden
// timelines under tests/Kestrune/hid_monitor/app_switcher/.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid_monitor/HIDAppSwitcherState.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"
#include "tests/Kestrune/hid_monitor/HIDButtonFixture.h"
#include "tests/support/GoldenFile.h"

namespace kestrune {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using T = ButtonTrigger;
using SwitcherLines = std::vector<std::string>;

constexpr std::uint16_t kSwitcherMenuUsage = 0x65;
constexpr std::int32_t kSwitcherMailPid = 501;
constexpr std::int32_t kSwitcherNotesPid = 502;

// The monitor's main queue, dropping the one-shot steps whose delay is listed, as if they were
// lost: their work items are cancelled as soon as they are posted. Everything else is the
// queue's.
class SwitcherStepDropper final : public lumaro::MainQueue {
 public:
  explicit SwitcherStepDropper(lumaro::MainQueue& inner) : inner_(inner) {}

  void post(std::function<void()> work) override { inner_.post(std::move(work)); }
  lumaro::WorkItem postAfter(lumaro::Duration delay, std::function<void()> work) override {
    auto item = inner_.postAfter(delay, std::move(work));
    if (droppedDelays.contains(delay)) {
      item.cancel();
    }
    return item;
  }
  lumaro::WorkItem scheduleRepeating(lumaro::Duration delay, lumaro::Duration interval,
                                     std::function<void()> work) override {
    return inner_.scheduleRepeating(delay, interval, std::move(work));
  }
  bool isCurrent() const override { return inner_.isCurrent(); }
  bool runUntil(lumaro::MonotonicTime deadline, const std::function<bool()>& done) override {
    return inner_.runUntil(deadline, done);
  }
  const lumaro::Clock& clock() const override { return inner_.clock(); }

  std::set<lumaro::Duration> droppedDelays;

 private:
  lumaro::MainQueue& inner_;
};

class HIDAppSwitcherTest : public test::HIDButtonFixture {
 public:
  HIDAppSwitcherTest() {
    wireSwitcher();
    monitor = makeMonitor(test::profileUuid(1), &timers);
    bind(B::menu, A::appSwitcher);
  }
  ~HIDAppSwitcherTest() override { monitor.reset(); }

  // Every key edge is posted; the switcher shows Mail (two windows) highlighted over a Dock of
  // three windows, and process 400 is in front.
  void wireSwitcher() {
    const test::HIDServiceCallRecorder record = [this](const std::string& line) { note(line); };
    switcherKeys.postsSucceed = true;
    switcherKeys.record = record;
    switcherWindows.record = record;
    switcherWindows.windowCounts = {{kSwitcherMailPid, 2}, {kSwitcherNotesPid, 1}};
    switcherDismissObserver.record = record;
    switcherReaders.selected = AppSwitcherSelection{kSwitcherMailPid, "com.example.mail"};
    switcherReaders.hud = AppSwitcherHudVisible{"com.example.mail"};
    switcherReaders.highlight = [] { return std::string("Mail"); };
    switcherReaders.dockWindows = [] { return 3; };
    system.frontPid = 400;
  }
  int leftMoves() const { return switcherKeys.downs(AppSwitcherSession::kLeftArrow); }
  int tabPresses() const { return switcherKeys.downs(AppSwitcherSession::kTab); }

  // A press and its release 50 ms later.
  void click(std::int64_t milliseconds, std::uint16_t usage) {
    report(milliseconds, {usage});
    report(milliseconds + 50, {});
  }
  // The menu button opens the switcher at 0.
  void open() {
    click(0, kSwitcherMenuUsage);
    ASSERT_TRUE(monitor->isAppSwitcherActive());
  }
  // Down enters the window picker of Mail (two windows) at `milliseconds`.
  void enterPicker(std::int64_t milliseconds) {
    click(milliseconds, test::usage::down);
    ASSERT_TRUE(monitor->appSwitcherSession().isWindowPickerActive());
  }
  void expectGolden(const std::string& name) const {
    std::string text;
    for (const auto& line : timeline) {
      text += line + "\n";
    }
    lumaro::test::expectMatchesGoldenFile(
        "tests/Kestrune/hid_monitor/app_switcher/" + name + ".golden", text);
  }

  SwitcherStepDropper timers{queue};
};

TEST_F(HIDAppSwitcherTest, MenuOpensTabsTwoSecondsLaterAndTimesOutFifteenSecondsAfter) {
  open();
  click(2000, kSwitcherMenuUsage);
  // The second tap ends at 2025 and re-arms the time-out.
  at(17024);
  EXPECT_TRUE(monitor->isAppSwitcherActive());
  at(17100);
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER ended"),
            SwitcherLines{"17025 HID APP SWITCHER ended reason=timeout confirmed=false "
                          "repeat_count=0 repeat_buttons=none state_polls=33 state_lines=1"});
  expectGolden("OpenTabTimeout");
}

TEST_F(HIDAppSwitcherTest, HeldLeftMovesAtOnceThenAfter350AndEvery100Milliseconds) {
  switcherReaders.highlight = [this] { return "App" + std::to_string(leftMoves()); };
  open();
  report(1000, {test::usage::left});
  at(1700);
  report(1700, {});
  at(2000);
  click(2100, test::usage::back);
  EXPECT_EQ(leftMoves(), 5);
  EXPECT_EQ(monitor->appSwitcherSession().arrowNavigationSupported(), true);
  expectGolden("HeldLeftRepeats");
}

TEST_F(HIDAppSwitcherTest, AnUnmovedHighlightFallsBackToTabCyclingForThisAndLaterRuns) {
  // Only Tab moves this switcher's highlight.
  switcherReaders.highlight = [this] { return "App" + std::to_string(tabPresses()); };
  open();
  click(1000, test::usage::left);
  at(1300);
  EXPECT_EQ(monitor->appSwitcherSession().arrowNavigationSupported(), false);
  click(2000, test::usage::back);
  // The learnt fallback outlasts the run.
  click(3000, kSwitcherMenuUsage);
  click(4000, test::usage::left);
  EXPECT_EQ(monitor->appSwitcherSession().arrowNavigationSupported(), false);
  expectGolden("ArrowFallbackCycle");
}

TEST_F(HIDAppSwitcherTest, DownOnASingleWindowApplicationActivatesItsWindowDirectly) {
  switcherReaders.selected = AppSwitcherSelection{kSwitcherNotesPid, "com.example.notes"};
  open();
  click(1000, test::usage::down);
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  at(3000);
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER single"),
            (SwitcherLines{"1150 HID APP SWITCHER single_window bundle_id=com.example.notes "
                           "pid=502 restored=true",
                           "1550 HID APP SWITCHER single_window_reassert "
                           "bundle_id=com.example.notes pid=502 reasserted=true"}));
  expectGolden("SingleWindowDirect");
}

TEST_F(HIDAppSwitcherTest, ATvTriggerDuringARunTapsTabAndOtherButtonsAreSwallowed) {
  bind(B::tv, A::commandCopy);
  open();
  at(500);
  EXPECT_TRUE(monitor->performConfiguredAction(B::tv, T::longPress, std::nullopt));
  click(1000, test::usage::volumeUp);
  EXPECT_TRUE(actions.performed.empty());
  EXPECT_TRUE(monitor->isAppSwitcherActive());
  expectGolden("TvTapsVolumeSwallowed");
}

TEST_F(HIDAppSwitcherTest, ACollapsingSwitcherIsReopenedAtMostThreeTimesAndStatesCapAtTwenty) {
  // The Dock's windows rise above the baseline in every odd half second and fall back after.
  switcherReaders.dockWindows = [this] {
    return elapsed() < 500 ? 3 : (elapsed() / 500) % 2 == 1 ? 4 : 3;
  };
  open();
  at(16000);
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER switcher_reopen").size(), 3U);
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER switcher_state").size(), 20U);
  expectGolden("CollapseReopen");
}

TEST_F(HIDAppSwitcherTest, ACollapsingSwitcherIsNotReopenedAfterNavigation) {
  switcherReaders.dockWindows = [this] {
    return elapsed() < 500 ? 3 : (elapsed() / 500) % 2 == 1 ? 4 : 3;
  };
  open();
  click(700, test::usage::left);
  at(3000);
  EXPECT_TRUE(linesStartingWith("HID APP SWITCHER switcher_reopen").empty());
}

TEST_F(HIDAppSwitcherTest, AnOpenThatShowsNothingIsRetriedOnceWithTab) {
  switcherReaders.hud = AppSwitcherHudAbsent{};
  open();  // its edges end at 105: the check runs at 425
  at(500);
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER switcher_open"),
            SwitcherLines{"450 HID APP SWITCHER switcher_open retried=true dock_windows=3 "
                          "baseline=3"});
  // With the Dock's windows above the baseline the switcher counts as open.
  click(1000, test::usage::back);
  switcherReaders.dockWindows = [] { return 4; };
  click(2000, kSwitcherMenuUsage);
  switcherReaders.dockWindows = [] { return 5; };
  at(2500);
  expectGolden("OpenVerification");
}

TEST_F(HIDAppSwitcherTest, AnUnrelatedActionEndsTheRunBeforeItRuns) {
  bind(B::volumeUp, T::doubleClick, test::configured(A::commandCopy));
  open();
  at(500);
  EXPECT_TRUE(monitor->performConfiguredAction(B::volumeUp, T::doubleClick, std::nullopt));
  expectGolden("UnrelatedAction");
}

TEST_F(HIDAppSwitcherTest, AConfirmReleasesOptionItselfAndTheWatchdogStaysQuiet) {
  open();
  click(1000, test::usage::ok);
  at(2500);
  EXPECT_TRUE(linesStartingWith("HID APP SWITCHER watchdog").empty());
  EXPECT_FALSE(monitor->appSwitcherSession().hasPendingRelease());
  expectGolden("ConfirmWatchdogQuiet");
}

TEST_F(HIDAppSwitcherTest, AStopRightAfterAConfirmStillLetsCommandAndOptionGo) {
  open();
  click(1000, test::usage::ok);
  monitor->stop();
  const auto linesAtStop = timeline.size();
  at(30000);
  EXPECT_EQ(
      SwitcherLines(timeline.begin() + static_cast<std::ptrdiff_t>(linesAtStop), timeline.end()),
      (SwitcherLines{
          "1060 key 55 up 0x80000",
          "1060 HID APP SWITCHER EVENT role=command key_code=55 edge=up command=false "
          "success=true",
          "1160 key 58 up 0x0",
          "1160 HID APP SWITCHER EVENT role=option key_code=58 edge=up command=false "
          "success=true",
      }));
  EXPECT_FALSE(monitor->appSwitcherSession().hasPendingRelease());
}

TEST_F(HIDAppSwitcherTest, ALostOptionStepLeavesTheWatchdogToReleaseTheModifiers) {
  timers.droppedDelays = {lumaro::fromMilliseconds(60)};
  open();
  click(1000, test::usage::ok);
  at(2500);
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER watchdog"),
            SwitcherLines{"2000 HID APP SWITCHER watchdog released_modifiers=true"});
  expectGolden("ConfirmWatchdogReleases");
}

TEST_F(HIDAppSwitcherTest, ASwitcherLeftOnScreenAfterAConfirmIsEscaped) {
  switcherReaders.onScreen = AppSwitcherSelection{kSwitcherMailPid, "com.example.mail"};
  switcherReaders.selected = std::nullopt;  // the injected reader is not asked
  open();
  click(1000, test::usage::ok);
  at(1400);
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER stuck"),
            SwitcherLines{"1300 HID APP SWITCHER stuck_switcher escaped=true"});
  expectGolden("StuckSwitcher");
}

TEST_F(HIDAppSwitcherTest, APickerConfirmBringsTheAppForwardAndBackClosesItsLayerOnce) {
  bind(B::back, A::commandCopy);
  open();
  enterPicker(1000);
  click(1060, test::usage::ok);  // nothing highlighted yet
  click(1200, test::usage::down);
  click(1400, test::usage::ok);
  at(2000);
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER foreground"),
            SwitcherLines{"1725 HID APP SWITCHER foreground_ensure bundle_id=com.example.mail "
                          "pid=501 activated=true"});
  click(2000, test::usage::back);
  EXPECT_TRUE(actions.performed.empty());
  click(3000, test::usage::back);
  EXPECT_EQ(actions.performed.size(), 1U);
  expectGolden("PickerConfirmBackEscape");
}

TEST_F(HIDAppSwitcherTest, DownOverALeftLayerReopensTheSwitcherAndReentersThePicker) {
  open();
  enterPicker(1000);
  click(1200, test::usage::down);
  click(1400, test::usage::ok);
  at(2000);
  click(2000, test::usage::down);
  at(2300);
  EXPECT_TRUE(monitor->appSwitcherSession().isWindowPickerActive());
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER picker_reentered"),
            SwitcherLines{"2185 HID APP SWITCHER picker_reentered bundle_id=com.example.mail "
                          "pid=501"});
  expectGolden("PickerReentry");
}

TEST_F(HIDAppSwitcherTest, ADownWhoseSwitcherCannotReopenOverTheLayerRunsItsOwnBinding) {
  bind(B::down, A::commandCopy);
  open();
  enterPicker(1000);
  click(1200, test::usage::down);
  click(1400, test::usage::ok);
  at(2000);
  switcherKeys.refused = {{AppSwitcherSession::kCommand, true}};
  timeline.clear();
  click(2000, test::usage::down);
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  EXPECT_EQ(timeline,
            (SwitcherLines{
                "2000 HID EDGE pressed=down released=none since_release_ms=down:750",
                "2000 arm down down",
                "2000 key 55 down 0x100000",
                "2000 HID APP SWITCHER EVENT role=command key_code=55 edge=down "
                "command=true success=false",
                "2000 HID GESTURE button=down path=raw mode=once external_result=unknown",
                "2000 perform down singleClick commandCopy",
                "2000 log: HID BUTTON button=down trigger=singleClick action=commandCopy",
                "2050 HID EDGE pressed=none released=down hold_ms=down:50",
                "2050 arm up down",
                "2050 log: BUTTON HOLD operation_id=" + test::profileUuid(99).uuidString() +
                    " phase=completed reason=released count=1 external_result=unknown",
            }));
  // The layer was offered once: the next Down is the button's own again.
  switcherKeys.refused.clear();
  click(3000, test::usage::down);
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  EXPECT_EQ(actions.performed.size(), 2U);
}

TEST_F(HIDAppSwitcherTest, AnAppThatIsNotFrontmostGetsExactlyOneMoreRestoreAttempt) {
  switcherWindows.restoreResult = MinimizedWindowRestoreResult::skippedNotFrontmost;
  open();
  click(1000, test::usage::ok);
  at(5000);
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER restore"),
            (SwitcherLines{"1500 HID APP SWITCHER restore attempt=0 bundle_id=com.example.editor "
                           "result=skippedNotFrontmost",
                           "1900 HID APP SWITCHER restore attempt=1 bundle_id=com.example.editor "
                           "result=skippedNotFrontmost"}));
}

TEST_F(HIDAppSwitcherTest, AnInputResetInThePickerDismissesItAndStopsEveryTimer) {
  open();
  enterPicker(1000);
  monitor->resetInputState();
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  const auto linesAtReset = timeline.size();
  at(30000);
  EXPECT_EQ(timeline.size(), linesAtReset);
  expectGolden("InputResetInPicker");
}

TEST_F(HIDAppSwitcherTest, OutsideEndsCloseTheRunWithTheirReasons) {
  open();
  at(500);
  monitor->cancelPendingButtonActions();
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  // A mouse click: the system closed the switcher already, so only Command goes up.
  click(1000, kSwitcherMenuUsage);
  switcherDismissObserver.click();
  at(1500);
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  EXPECT_EQ(switcherDismissObserver.installedCount(), 0U);
  expectGolden("OutsideEnds");
}

TEST_F(HIDAppSwitcherTest, AKeyEdgeThatCannotBePostedEndsTheRunWithItsReason) {
  struct Case {
    std::uint16_t usage;
    std::set<std::pair<std::uint16_t, bool>> refused;
    const char* reason;
  };
  // A confirm whose Option down fails answers the Command release it falls back to: both fail.
  const Case cases[] = {
      {kSwitcherMenuUsage, {{AppSwitcherSession::kTab, false}}, "tab_failed"},
      {test::usage::left, {{AppSwitcherSession::kLeftArrow, true}}, "navigate_failed"},
      {test::usage::down, {{AppSwitcherSession::kDownArrow, false}}, "window_selection_failed"},
      {test::usage::ok,
       {{AppSwitcherSession::kOption, true}, {AppSwitcherSession::kCommand, false}},
       "confirm_failed"},
  };
  std::int64_t now = 0;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.reason);
    switcherKeys.refused.clear();
    click(now, kSwitcherMenuUsage);
    ASSERT_TRUE(monitor->isAppSwitcherActive());
    timeline.clear();
    switcherKeys.refused = row.refused;
    click(now + 1000, row.usage);
    EXPECT_FALSE(monitor->isAppSwitcherActive());
    const auto ended = linesStartingWith("HID APP SWITCHER ended");
    ASSERT_EQ(ended.size(), 1U);
    EXPECT_NE(ended[0].find(std::string("reason=") + row.reason + " confirmed=false"),
              std::string::npos)
        << ended[0];
    now += 20000;
  }

  // A refused Command down opens nothing, and no run is left to end.
  timeline.clear();
  switcherKeys.refused = {{AppSwitcherSession::kCommand, true}};
  click(now, kSwitcherMenuUsage);
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  EXPECT_EQ(linesStartingWith("key"), SwitcherLines{std::to_string(now) + " key 55 down 0x100000"});
  at(now + 20000);
  EXPECT_TRUE(linesStartingWith("HID APP SWITCHER ended").empty());
}

TEST_F(HIDAppSwitcherTest, WithdrawnPermissionsStopAHeldArrowAndReleaseTheMonitor) {
  switcherReaders.highlight = [this] { return "App" + std::to_string(leftMoves()); };
  open();
  report(1000, {test::usage::left});
  at(1300);
  system.permitted = false;
  at(1500);
  EXPECT_EQ(leftMoves(), 1);
  EXPECT_FALSE(monitor->isAppSwitcherActive());
  EXPECT_EQ(linesStartingWith("HID APP SWITCHER cancelled"),
            SwitcherLines{"1375 HID APP SWITCHER cancelled reason=input_reset"});
  at(3000);
  EXPECT_EQ(leftMoves(), 1);
}

TEST_F(HIDAppSwitcherTest, AMonitorGoneDuringARunLeavesNoTimerOrObserverBehind) {
  open();
  click(1000, test::usage::ok);  // follow-ups and the Option release pending
  open();
  monitor.reset();
  EXPECT_EQ(switcherDismissObserver.installedCount(), 0U);
  const auto linesAtEnd = timeline.size();
  switcherDismissObserver.click();
  at(40000);
  EXPECT_EQ(timeline.size(), linesAtEnd);
}

TEST_F(HIDAppSwitcherTest, BundleIdentifiersFromOtherApplicationsAreWrittenAsTokens) {
  struct Case {
    std::optional<std::string> bundle;
    const char* written;
  };
  const Case cases[] = {
      {"com.example.mail", "bundle_id=com.example.mail pid=501"},
      {"evil pid=1\nHID APP SWITCHER ended", "bundle_id=evil_pid_1_HID_APP_SWITCHER_ended pid=501"},
      {std::nullopt, "bundle_id=unknown pid=501"},
      {"", "bundle_id= pid=501"},
  };
  open();
  std::int64_t now = 1000;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.written);
    switcherReaders.selected = AppSwitcherSelection{kSwitcherMailPid, row.bundle};
    timeline.clear();
    click(now, test::usage::down);
    const auto lines = linesStartingWith("HID APP SWITCHER target");
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_TRUE(lines[0].ends_with(row.written)) << lines[0];
    // Back ends the run and the menu button opens the next.
    click(now + 200, test::usage::back);
    click(now + 400, kSwitcherMenuUsage);
    now += 1000;
  }
}

TEST(AppSwitcherDiagnosticPolicyTest, CountsRepeatsAndWritesAtMostTwentyChangedStates) {
  AppSwitcherDiagnosticPolicy policy;
  EXPECT_EQ(policy.repeatBreakdown(), "none");
  for (const char* button : {"right", "left", "left", "up"}) {
    policy.recordRepeat(button);
  }
  EXPECT_EQ(policy.repeatCount, 4);
  EXPECT_EQ(policy.repeatBreakdown(), "left:2,right:1,up:1");

  EXPECT_TRUE(policy.recordStatePoll("absent|at"));
  EXPECT_FALSE(policy.recordStatePoll("absent|at"));
  for (int poll = 0; poll < 30; ++poll) {
    policy.recordStatePoll(poll % 2 == 0 ? "visible:a|above" : "absent|at");
  }
  EXPECT_EQ(policy.statePollCount, 32);
  EXPECT_EQ(policy.stateLineCount, AppSwitcherDiagnosticPolicy::kMaxStateLines);
}

}  // namespace
}  // namespace kestrune
