#include "Kestrune/keyboard_output/KeyboardInjector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard/ScrollRegionTargetStore.h"
#include "Kestrune/keyboard_output/AccessibilityFocusing.h"
#include "Kestrune/keyboard_output/ApplicationLauncher.h"
#include "Kestrune/keyboard_output/ApplicationOpening.h"
#include "Kestrune/keyboard_output/ComposerFocusAccess.h"
#include "Kestrune/keyboard_output/ComposerFocusRequests.h"
#include "Kestrune/keyboard_output/KeyEventPoster.h"
#include "Kestrune/keyboard_output/KeyboardActionTables.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardScroller.h"
#include "Kestrune/keyboard_output/ScrollRegionInjector.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"
#include "tests/support/AccessibilityTreeFixture.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/keyboard_output/FakeApplicationLauncher.h"
#include "tests/support/keyboard_output/FakeComposerFocusAccess.h"
#include "tests/support/keyboard_output/FakeKeyEventPoster.h"
#include "tests/support/keyboard_output/FakeKeyboardScroller.h"
#include "tests/support/keyboard_output/SimulatedDesktopInjector.h"
#include "tests/support/keyboard_output/VirtualThreadPause.h"

namespace kestrune {
namespace {

using InjectorLines = std::vector<std::string>;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;
using lumaro::platform::WindowInfo;
using lumaro::platform::WindowInfoValue;
using test::InjectorBench;
using test::InjectorFakes;
using test::kInjectorBenchAppPid;
using test::kInjectorBenchOwnBundle;

const std::string kInjectorMediaPrefix = std::string("SYSTEM MEDIA operation_id=") +
                                         test::kSequenceOperationID +
                                         " action=play_pause target=system_media_dispatch";

// Every row of the key, chord and media tables, sent through the default posters: what each
// action posts, in order, kept as a reviewed golden file.
TEST(KeyboardInjector, EveryTableRowPostsItsEvents) {
  std::string golden;
  std::vector<ButtonAction> actions;
  for (const auto& row : keyActionRows())
    actions.push_back(row.action);
  for (const auto& row : chordRows())
    actions.push_back(row.action);
  for (const auto& row : mediaKeyRows())
    actions.push_back(row.action);
  for (const auto action : actions) {
    InjectorBench bench;
    SCOPED_TRACE(lumaro::toRaw(action));
    EXPECT_TRUE(bench.send(action));
    golden += std::string(lumaro::toRaw(action)) + ":";
    for (const auto& event : bench.timeline) {
      golden += " " + event + ";";
    }
    golden += "\n";
  }
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/keyboard_output/KeyboardActionRows.golden",
                                        golden);
}

TEST(KeyboardInjector, TableRowsAreUniqueAndDisjoint) {
  std::set<ButtonAction> seen;
  for (const auto& row : keyActionRows())
    EXPECT_TRUE(seen.insert(row.action).second);
  for (const auto& row : chordRows())
    EXPECT_TRUE(seen.insert(row.action).second);
  for (const auto& row : mediaKeyRows())
    EXPECT_TRUE(seen.insert(row.action).second);
  EXPECT_EQ(seen.size(), 31u + 6u + 6u);
  // The arrows of the chords carry the numeric pad and Fn flags, those of the key rows nothing.
  EXPECT_EQ(chordRow(ButtonAction::spaceLeft)->keyFlags.rawValue, 0xA40000u);
  EXPECT_EQ(keyActionRow(ButtonAction::arrowLeft)->flags.rawValue, 0u);
}

TEST(KeyboardInjector, DisabledAndCombinationPostNothing) {
  InjectorBench bench;
  EXPECT_TRUE(bench.send(ButtonAction::disabled));
  EXPECT_FALSE(bench.send(ButtonAction::combinationAction));
  EXPECT_TRUE(bench.posted().empty());
  EXPECT_TRUE(bench.log.lines().empty());
}

TEST(KeyboardInjector, WithoutTrustPostingActionsFailSilently) {
  const CustomKeyboardShortcut commandC{8, 0x100000, "C"};
  const struct {
    ButtonAction action;
    std::optional<CustomKeyboardShortcut> shortcut;
  } cases[] = {{ButtonAction::escape, std::nullopt},     {ButtonAction::scrollUp, std::nullopt},
               {ButtonAction::volumeUp, std::nullopt},   {ButtonAction::focusInput, std::nullopt},
               {ButtonAction::lockScreen, std::nullopt}, {ButtonAction::pageDown, std::nullopt},
               {ButtonAction::customShortcut, commandC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.action));
    InjectorBench bench;
    bench.ax.setTrusted(false);
    EXPECT_FALSE(bench.send(c.action, c.shortcut));
    EXPECT_TRUE(bench.timeline.empty());
    EXPECT_TRUE(bench.log.lines().empty());
  }

  // Opening a custom application does not ask for trust.
  test::FakeApplicationLauncher launcher;
  launcher.install("com.example.editor", "/Applications/Editor.app");
  InjectorBench bench({.launcher = &launcher});
  bench.ax.setTrusted(false);
  CustomApplicationProfile profile;
  profile.bundleIdentifier = "com.example.editor";
  EXPECT_TRUE(
      bench.injector.send(ButtonAction::openCustomApplication, std::nullopt, profile, true));
  EXPECT_EQ(launcher.opened(), std::vector<std::filesystem::path>{"/Applications/Editor.app"});
}

TEST(KeyboardInjector, ApplicationActionsAnswerTrueWhenOpeningFails) {
  test::FakeApplicationLauncher launcher;
  launcher.install("com.openai.codex", "/Applications/Codex.app");
  launcher.failOpens(lumaro::SystemError{"NSCocoaErrorDomain", 4});
  InjectorBench bench({.launcher = &launcher});
  EXPECT_TRUE(bench.send(ButtonAction::openCodex));
  EXPECT_FALSE(bench.keyboard.focusRequests().isCurrent(0));  // the opening took a request
  ASSERT_EQ(bench.log.lines().size(), 1u);
  EXPECT_TRUE(bench.log.lines()[0].starts_with("APP ACTION failed bundle=com.openai.codex"));
}

TEST(KeyboardInjector, ActionsWithoutOutputLogWhy) {
  const struct {
    ButtonAction action;
    bool trusted;
    const char* line;
  } cases[] = {
      {ButtonAction::customShortcut, true, "SHORTCUT ACTION ignored reason=not_configured"},
      {ButtonAction::customShortcut, false, "SHORTCUT ACTION ignored reason=not_configured"},
      {ButtonAction::openCustomApplication, true,
       "APP ACTION custom unavailable reason=profile_missing"},
      {ButtonAction::toggleLongRecording, false,
       "INTERNAL ACTION ignored_by_keyboard action=toggleLongRecording"},
      {ButtonAction::openCommonPhrases, true,
       "INTERNAL ACTION ignored_by_keyboard action=openCommonPhrases"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    InjectorBench bench;
    bench.ax.setTrusted(c.trusted);
    EXPECT_TRUE(bench.send(c.action));
    EXPECT_EQ(bench.log.lines(), InjectorLines{c.line});
    EXPECT_TRUE(bench.posted().empty());
  }
}

TEST(KeyboardInjector, StandaloneModifierPostsItsDeviceBit) {
  const std::string prefix =
      std::string("SHORTCUT ACTION operation_id=") + test::kSequenceOperationID;
  InjectorBench bench;
  EXPECT_TRUE(
      bench.send(ButtonAction::customShortcut, shortcut(StandaloneKeyboardModifier::leftShift)));
  EXPECT_EQ(bench.posted(), (InjectorLines{"marked key_down 56 0x20002", "marked key_up 56 0"}));
  EXPECT_EQ(bench.log.lines(),
            (InjectorLines{prefix + " phase=requested standalone=true",
                           prefix + " phase=completed result=submitted reason=none standalone=true "
                                    "press_submitted=true release_submitted=true elapsed_ms=0 "
                                    "user_visible_result=unknown"}));

  InjectorBench denied;
  denied.ax.setTrusted(false);
  EXPECT_FALSE(
      denied.send(ButtonAction::customShortcut, shortcut(StandaloneKeyboardModifier::leftShift)));
  EXPECT_TRUE(denied.posted().empty());
  EXPECT_EQ(denied.log.lines(),
            (InjectorLines{prefix + " phase=requested standalone=true",
                           prefix + " phase=completed result=rejected reason=accessibility_denied "
                                    "standalone=true elapsed_ms=0 user_visible_result=unknown"}));

  // Fn carries no device bit; a release the system refuses fails the press.
  InjectorBench refused;
  refused.events.failPostNumber(2);
  EXPECT_FALSE(
      refused.send(ButtonAction::customShortcut, shortcut(StandaloneKeyboardModifier::function)));
  EXPECT_EQ(refused.posted(), InjectorLines{"marked key_down 63 0x800000"});
  EXPECT_NE(refused.log.lines().back().find(
                "result=failed reason=release_not_submitted standalone=true press_submitted=true "
                "release_submitted=false"),
            std::string::npos);
}

TEST(KeyboardInjector, LockScreenHoldsItsModifiersAroundTheKey) {
  InjectorBench bench;
  EXPECT_TRUE(bench.send(ButtonAction::lockScreen));
  EXPECT_EQ(
      bench.timeline,
      (InjectorLines{"marked key_down 59 0x40000", "marked key_down 55 0x140000", "pause 12 ms",
                     "marked key_down 12 0x140000", "marked key_up 12 0x140000", "pause 12 ms",
                     "marked key_up 55 0x40000", "marked key_up 59 0"}));
  EXPECT_TRUE(bench.log.lines().empty());
}

TEST(KeyboardInjector, MediaKeysPostSystemEventsAndLogTheTrackKeys) {
  InjectorBench volume;
  EXPECT_TRUE(volume.send(ButtonAction::volumeUp));
  EXPECT_EQ(volume.posted(), (InjectorLines{"marked system 0xa00", "marked system 0xb00"}));
  EXPECT_TRUE(volume.log.lines().empty());
  EXPECT_EQ(volume.keyboard.observation().pendingCount(), 0u);

  InjectorBench play;
  play.main.virtualClock().advance(std::chrono::milliseconds(5));
  EXPECT_TRUE(play.send(ButtonAction::playPause));
  EXPECT_EQ(play.posted(), (InjectorLines{"marked system 0x100a00", "marked system 0x100b00"}));
  const auto event = play.events.posts().front().event;
  EXPECT_EQ(event.systemDefined->subtype, 8);
  EXPECT_EQ(event.systemDefined->data2, -1);
  EXPECT_EQ(play.keyboard.observation().pendingCount(), 2u);
  const std::string stamp =
      std::to_string(lumaro::sinceOrigin(play.main.virtualClock().uptime()).count());
  EXPECT_EQ(play.log.lines(),
            (InjectorLines{
                kInjectorMediaPrefix + " phase=requested post_tap=hid user_visible_result=unknown",
                kInjectorMediaPrefix +
                    " phase=event_submission event_index=1 edge=down "
                    "event_timestamp_ns=" +
                    stamp + " result=submitted",
                kInjectorMediaPrefix +
                    " phase=event_submission event_index=2 edge=up "
                    "event_timestamp_ns=" +
                    stamp + " result=submitted",
                kInjectorMediaPrefix + " phase=completed result=submitted reason=none "
                                       "submitted_events=2 user_visible_result=unknown"}));
}

TEST(KeyboardInjector, FailedMediaPostIsReportedAndItsRegistrationDiscarded) {
  InjectorBench bench;
  bench.events.failPostNumber(1);
  EXPECT_FALSE(bench.send(ButtonAction::playPause));
  EXPECT_EQ(bench.keyboard.observation().pendingCount(), 1u);
  const auto lines = bench.log.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[1].ends_with("result=failed"));
  EXPECT_EQ(lines[3], kInjectorMediaPrefix +
                          " phase=completed result=failed reason=post_failed "
                          "submitted_events=1 user_visible_result=unknown");

  // An event that cannot be made is named in its own line and in the result.
  InjectorBench unmade;
  unmade.events.failEventCreationNumber(2);
  EXPECT_FALSE(unmade.send(ButtonAction::nextCommandRight));
  const auto unmadeLines = unmade.log.lines();
  ASSERT_EQ(unmadeLines.size(), 4u);
  EXPECT_TRUE(unmadeLines[2].ends_with("event_index=2 edge=up result=construction_failed"));
  EXPECT_TRUE(unmadeLines[3].find("result=failed reason=construction_failed submitted_events=1") !=
              std::string::npos);
}

// A post that fails makes the action fail, so that the button's failure notice shows; a chord
// still releases every modifier it pressed.
TEST(KeyboardInjector, FailedPostsAreReportedAsFailures) {
  InjectorBench key;
  key.events.failPostNumber(2);
  EXPECT_FALSE(key.send(ButtonAction::commandCopy));

  InjectorBench chord;
  chord.events.failPostNumber(3);  // the key down of the screenshot
  EXPECT_FALSE(chord.send(ButtonAction::screenshot));
  EXPECT_EQ(chord.posted(),
            (InjectorLines{"marked key_down 55 0x100000", "marked key_down 56 0x120000",
                           "marked key_up 20 0x120000", "marked key_up 56 0x100000",
                           "marked key_up 55 0"}));

  InjectorBench media;
  media.events.failPostNumber(2);
  EXPECT_FALSE(media.send(ButtonAction::volumeMute));

  test::FakeKeyEventPoster failing;
  failing.postsSucceed = false;
  InjectorBench injected({.keys = &failing});
  EXPECT_FALSE(injected.send(ButtonAction::escape));
  EXPECT_FALSE(injected.send(ButtonAction::playPause));
  EXPECT_EQ(failing.calls(), (InjectorLines{"press 53 0", "system 16"}));
}

TEST(KeyboardInjector, LineScrollAimsAtTheFrontmostWindow) {
  InjectorBench bench;
  AccessibilityTreeFixture tree(bench.ax, kInjectorBenchAppPid,
                                R"({"role": "AXWindow", "frame": [100, 50, 800, 800]})");
  bench.ax.setAttribute(bench.ax.applicationElement(kInjectorBenchAppPid), "AXFocusedWindow",
                        lumaro::platform::AccessibilityValue{tree.root()});
  EXPECT_TRUE(bench.send(ButtonAction::scrollDown));
  EXPECT_EQ(bench.posted(), InjectorLines{"marked scroll -3 at 500,450"});

  // Without a readable focused window: the largest window in the list.
  InjectorBench listed;
  listed.windows.addWindow({.ownerProcessIdentifier = kInjectorBenchAppPid,
                            .x = 0,
                            .y = 0,
                            .width = 200,
                            .height = 100});
  listed.windows.addWindow({.ownerProcessIdentifier = kInjectorBenchAppPid,
                            .x = 10,
                            .y = 20,
                            .width = 400,
                            .height = 300});
  EXPECT_TRUE(listed.send(ButtonAction::scrollUp));
  EXPECT_EQ(listed.posted(), InjectorLines{"marked scroll 3 at 210,170"});

  // Without any window: at the pointer.
  InjectorBench bare;
  bare.events.setPointerLocation({42, 24});
  EXPECT_TRUE(bare.send(ButtonAction::scrollDown));
  EXPECT_EQ(bare.posted(), InjectorLines{"marked scroll -3 at 42,24"});
}

WindowInfo injectorWindow(double pid, double layer, double width, double height, double x = 0) {
  return {{std::string(lumaro::platform::kWindowOwnerPIDKey), WindowInfoValue{pid}},
          {std::string(lumaro::platform::kWindowLayerKey), WindowInfoValue{layer}},
          {std::string(lumaro::platform::kWindowBoundsKey),
           WindowInfoValue{lumaro::platform::WindowInfoDictionary{
               {"X", x}, {"Y", 0}, {"Width", width}, {"Height", height}}}}};
}

TEST(FrontmostWindowScroller, FrontmostWindowFrameFromTheList) {
  WindowInfo pidAsText = injectorWindow(7, 0, 900, 900);
  pidAsText[std::string(lumaro::platform::kWindowOwnerPIDKey)] = WindowInfoValue{std::string("7")};
  const struct {
    const char* name;
    std::vector<WindowInfo> windows;
    std::optional<double> x;
  } cases[] = {
      {"another process", {injectorWindow(8, 0, 500, 500)}, std::nullopt},
      {"a layer above 0", {injectorWindow(7, 25, 500, 500)}, std::nullopt},
      {"a zero size", {injectorWindow(7, 0, 0, 500), injectorWindow(7, 0, 500, 0)}, std::nullopt},
      {"an owner that is not a number", {pidAsText}, std::nullopt},
      {"the largest area",
       {injectorWindow(7, 0, 100, 100, 1), injectorWindow(7, 0, 300, 300, 2),
        injectorWindow(8, 0, 900, 900, 3)},
       2},
      {"the earliest of a tie",
       {injectorWindow(7, 0, 200, 100, 1), injectorWindow(7, 0, 100, 200, 2)},
       1},
      {"nothing", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = FrontmostWindowScroller::frontmostWindowFrame(c.windows, 7);
    ASSERT_EQ(frame.has_value(), c.x.has_value());
    if (frame) {
      EXPECT_EQ(frame->x, *c.x);
    }
  }
}

TEST(KeyboardInjector, PageAndEdgeScrollsAnswerWhetherTheyWereHandled) {
  const struct {
    ButtonAction action;
    ScrollPageOutcome outcome;
    bool handled;
  } cases[] = {
      {ButtonAction::pageUp, ScrollPageOutcome::scrolledByPageAction, true},
      {ButtonAction::pageDown, ScrollPageOutcome::needsCalibration, false},
      {ButtonAction::scrollToTop, ScrollPageOutcome::scrolledToEdge, true},
      {ButtonAction::scrollToBottom, ScrollPageOutcome::regionUnavailable, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.action));
    test::FakeKeyboardScroller scroller;
    scroller.outcome = c.outcome;
    InjectorBench bench({.scroller = &scroller});
    EXPECT_EQ(bench.send(c.action), c.handled);
    ASSERT_EQ(scroller.calls().size(), 1u);
  }

  // The host's page scroll asks the injector of the frontmost application's region.
  InjectorBench bench;
  EXPECT_FALSE(bench.send(ButtonAction::pageDown));
  EXPECT_FALSE(bench.log.lines().empty());
}

TEST(KeyboardInjector, CustomShortcutGoesThroughTheShortcutSequence) {
  test::FakeKeyEventPoster keys;
  InjectorBench bench({.keys = &keys});
  EXPECT_TRUE(bench.send(ButtonAction::customShortcut, CustomKeyboardShortcut{8, 0x100000, "C"}));
  EXPECT_EQ(keys.shortcutEvents().size(), 4u);  // command down, C down and up, command up

  keys.postsSucceed = false;
  EXPECT_FALSE(bench.send(ButtonAction::customShortcut, CustomKeyboardShortcut{8, 0x100000, "C"}));
}

TEST(KeyboardInjector, FocusInputStartsTheComposerFocus) {
  test::FakeComposerFocusAccess composerFocus;
  InjectorBench bench({.composerFocus = &composerFocus});
  EXPECT_TRUE(bench.send(ButtonAction::focusInput));
  composerFocus.startsSucceed = false;
  EXPECT_FALSE(bench.send(ButtonAction::focusInput));
  EXPECT_EQ(composerFocus.starts(), 2);

  // The host's takes a request of the composer gate, not of the application gate.
  InjectorBench host;
  EXPECT_TRUE(host.send(ButtonAction::focusInput));
  EXPECT_TRUE(host.keyboard.frontmostFocusRequests().isCurrent(1));
  EXPECT_TRUE(host.keyboard.focusRequests().isCurrent(0));
}

TEST(KeyboardInjector, OwnApplicationOpensFromItsOwnBundle) {
  InjectorBench bench;
  EXPECT_TRUE(bench.send(ButtonAction::openKestrune));
  ASSERT_EQ(bench.workspace.openRequests().size(), 1u);
  EXPECT_EQ(bench.workspace.openRequests()[0].location, kInjectorBenchOwnBundle);
  EXPECT_TRUE(bench.keyboard.focusRequests().isCurrent(1));
}

}  // namespace
}  // namespace kestrune
