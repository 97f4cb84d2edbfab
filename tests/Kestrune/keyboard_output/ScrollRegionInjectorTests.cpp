#include "Kestrune/keyboard_output/ScrollRegionInjector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"
#include "tests/support/AccessibilityTreeFixture.h"
#include "tests/support/keyboard_output/VirtualThreadPause.h"

namespace kestrune {
namespace {

using lumaro::platform::AccessibilityPoint;
using lumaro::platform::AccessibilityValue;
using Outcome = ScrollPageOutcome;
using Direction = ScrollPageDirection;

constexpr std::int32_t kInjectorOwnPid = 100;
constexpr std::int32_t kInjectorAppPid = 200;
constexpr std::int32_t kInjectorOtherPid = 300;

// The scrolling desktop on virtual time: every pause moves the clock (and may run a test's
// step), and a caller that waits for its wheel run runs the page-scroll queue itself.
struct ScrollDesktop {
  lumaro::VirtualClock clock;
  lumaro::VirtualWorkQueue pageQueue{clock};
  ScrollPageGeneration generation;
  lumaro::platform::SimAccessibility ax;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimInputSession events;
  lumaro::ScopedLogCapture log;
  test::VirtualThreadPause pause{&clock};
  std::optional<double> ownHeight;
  std::optional<ScrollRegionInjector> injector;

  explicit ScrollDesktop(std::string bundle = "com.example.notes") {
    workspace.launchApplication({kInjectorOwnPid, "com.fernwick.k4t4t", "Kestrune"});
    workspace.launchApplication({kInjectorAppPid, std::move(bundle), "App"});
    workspace.launchApplication({kInjectorOtherPid, "com.example.other", "Other"});
    workspace.activateApplication(kInjectorAppPid);
    injector.emplace(ScrollRegionInjector::Dependencies{
        ax, workspace, events, clock, pageQueue, generation, pause, kInjectorOwnPid,
        [this](PageWheelCompletion& completion, lumaro::Duration timeout) {
          const auto deadline = clock.uptime() + timeout;
          pageQueue.runDue();
          if (!completion.result() && clock.uptime() < deadline) {
            clock.setUptime(deadline);
          }
          return completion.result();
        },
        [this] { return ownHeight; }});
  }

  // "line -20 at 500,400", "pixel 700 at 10,20".
  std::vector<std::string> wheels() const {
    std::vector<std::string> described;
    for (const auto& post : events.posts()) {
      const auto& e = post.event;
      described.push_back(
          std::string(
              e.integerValue(lumaro::platform::EventField::sourceUserData) == 0 ? "" : "marked ") +
          std::to_string(e.integerValue(lumaro::platform::EventField::scrollWheelDeltaAxis1)) +
          " at " + std::to_string(static_cast<int>(e.location.x)) + "," +
          std::to_string(static_cast<int>(e.location.y)));
    }
    return described;
  }

  std::vector<std::string> linesStartingWith(std::string_view prefix) const {
    return log.linesStartingWith(prefix);
  }
};

// A window of 1000 × 700 at (0, 100) with the "messages" area on its left half holding an
// identified text, and a toolbar.
constexpr const char* kChatWindow = R"({
  "name": "window", "role": "AXWindow", "frame": [0, 100, 1000, 700], "number": {"AXWindowNumber": 7},
  "children": [
    {"name": "area", "role": "AXScrollArea", "identifier": "messages", "frame": [0, 100, 500, 700],
     "children": [
       {"name": "text", "role": "AXStaticText", "identifier": "line", "frame": [10, 300, 400, 20]}]},
    {"role": "AXToolbar", "frame": [500, 100, 500, 60]}]})";

struct ScrollChatDesktop : ScrollDesktop {
  AccessibilityTreeFixture tree;
  explicit ScrollChatDesktop(std::string bundle = "com.example.notes",
                             const char* window = kChatWindow)
      : ScrollDesktop(std::move(bundle)), tree(ax, kInjectorAppPid, window) {
    ax.setAttribute(ax.applicationElement(kInjectorAppPid), "AXFocusedWindow",
                    AccessibilityValue{tree.root()});
  }
  int scans() const { return ax.readCount(tree.root(), "AXChildren"); }
};

ScrollRegionTarget learnedChatArea() {
  ScrollRegionTarget target;
  target.role = "AXScrollArea";
  target.identifier = "messages";
  target.context = "AXWindow AXScrollArea:messages";
  target.normalizedFrame = NormalizedAccessibilityFrame{0, 0, 0.5, 1};
  target.strategy = ScrollRegionTarget::Strategy::accessibilityPageAction;
  return target;
}

TEST(ScrollRegionInjector, RefusesWithoutTrustOrFrontmostApplication) {
  ScrollChatDesktop desktop;
  desktop.ax.setTrusted(false);
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, std::nullopt, false).outcome,
            Outcome::accessibilityUnavailable);
  EXPECT_EQ(desktop.injector->scrollToEdge(ScrollEdge::top, std::nullopt).outcome,
            Outcome::accessibilityUnavailable);
  desktop.ax.setTrusted(true);
  desktop.workspace.clearFrontmostApplication();
  EXPECT_EQ(desktop.injector->scrollPage(Direction::up, learnedChatArea(), false).outcome,
            Outcome::noFrontmostApplication);
  EXPECT_EQ(desktop.injector->scrollToEdge(ScrollEdge::bottom, std::nullopt).outcome,
            Outcome::noFrontmostApplication);
  EXPECT_TRUE(desktop.events.posts().empty());
  EXPECT_EQ(desktop.linesStartingWith("SCROLL PAGE"),
            (std::vector<std::string>{
                "SCROLL PAGE bundle=com.example.notes direction=down strategy=preset "
                "result=accessibilityUnavailable verified=unknown elapsed_ms=0",
                "SCROLL PAGE bundle=- direction=up strategy=accessibilityPageAction "
                "result=noFrontmostApplication verified=unknown elapsed_ms=0"}));
}

TEST(ScrollRegionInjector, ScrollsItsOwnWindowByPixelsAtThePointer) {
  ScrollDesktop desktop;
  desktop.workspace.activateApplication(kInjectorOwnPid);
  desktop.events.setPointerLocation({300, 200});
  desktop.ownHeight = 700;
  EXPECT_EQ(desktop.injector->scrollPage(Direction::up, std::nullopt, false),
            (ScrollPageResult{Outcome::scrolledByPixelWheel, std::nullopt}));
  desktop.ownHeight = 100;
  desktop.injector->scrollPage(Direction::down, std::nullopt, false);
  desktop.ownHeight.reset();
  EXPECT_EQ(desktop.injector->scrollToEdge(ScrollEdge::bottom, std::nullopt).outcome,
            Outcome::scrolledByPixelWheel);
  EXPECT_EQ(desktop.wheels(),
            (std::vector<std::string>{"700 at 300,200", "-240 at 300,200", "-3600 at 300,200"}));
  for (const auto& post : desktop.events.posts()) {
    EXPECT_EQ(post.event.type, lumaro::platform::EventType::scrollWheel);
  }
  const auto lines = desktop.log.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0],
            "SCROLL PAGE bundle=com.fernwick.k4t4t direction=up result=scrolledByPixelWheel "
            "reason=self_process");
  EXPECT_EQ(lines[1],
            "SCROLL PAGE bundle=com.fernwick.k4t4t direction=up strategy=preset "
            "result=scrolledByPixelWheel verified=unknown elapsed_ms=0");
  EXPECT_EQ(lines[4],
            "SCROLL EDGE bundle=com.fernwick.k4t4t edge=bottom result=scrolledByPixelWheel "
            "reason=self_process");
  desktop.events.failSourceCreation(true);
  EXPECT_EQ(desktop.injector->scrollToEdge(ScrollEdge::top, std::nullopt).outcome,
            Outcome::eventFailed);
}

TEST(ScrollRegionInjector, WithoutTargetOrRuleAsksForCalibrationAfterOneScan) {
  ScrollChatDesktop desktop;
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, std::nullopt, false).outcome,
            Outcome::needsCalibration);
  EXPECT_EQ(desktop.scans(), 1);
  EXPECT_EQ(desktop.linesStartingWith("SCROLL SCAN").size(), 1u);
  EXPECT_TRUE(desktop.events.posts().empty());
}

TEST(ScrollRegionInjector, WindowRectPresetQueuesThreeChunksAtTheWindowsMiddle) {
  ScrollChatDesktop desktop("com.apple.Safari");
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, std::nullopt, false).outcome,
            Outcome::queued);
  EXPECT_TRUE(desktop.events.posts().empty()) << "chunks run on the page-scroll queue";
  desktop.pageQueue.runDue();
  EXPECT_EQ(desktop.wheels(),
            (std::vector<std::string>{"-20 at 500,450", "-20 at 500,450", "-20 at 500,450"}));
  EXPECT_EQ(desktop.pause.milliseconds(), (std::vector<std::int64_t>{60, 60}));
  EXPECT_EQ(desktop.linesStartingWith("SCROLL PAGE"),
            (std::vector<std::string>{
                "SCROLL PAGE wheel chunks=3 lines_per_chunk=20 interval_ms=60 state=queued",
                "SCROLL PAGE bundle=com.apple.Safari direction=down strategy=preset result=queued "
                "verified=unknown elapsed_ms=0",
                "SCROLL PAGE wheel completed chunks=3"}));
}

TEST(ScrollRegionInjector, ContainerPresetScrollsTheWholeWindowWhenTheAreaFillsIt) {
  // The only area covers 95 % of the window: outside the 2 %...90 % share.
  ScrollChatDesktop desktop("com.google.Chrome", R"({
    "role": "AXWindow", "frame": [0, 0, 1000, 400], "children": [
      {"name": "area", "role": "AXWebArea", "frame": [0, 20, 1000, 380]}]})");
  desktop.ax.setActions(desktop.tree["area"], {"AXScrollUpByPage", "AXScrollDownByPage"});
  EXPECT_EQ(desktop.injector->scrollPage(Direction::up, std::nullopt, true),
            (ScrollPageResult{Outcome::scrolledByPixelWheel, std::nullopt}));
  EXPECT_EQ(desktop.ax.actionCount(desktop.tree["area"], "AXScrollUpByPage"), 0);
  // 400 points high: round(1.5) = 2 chunks at the window's middle.
  EXPECT_EQ(desktop.wheels(), (std::vector<std::string>{"20 at 500,200", "20 at 500,200"}));
}

TEST(ScrollRegionInjector, ContainerPresetPagesTheLargestWideArea) {
  ScrollChatDesktop desktop("com.google.Chrome");
  desktop.ax.setActions(desktop.tree["area"], {"AXScrollUpByPage", "AXScrollDownByPage"});
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, std::nullopt, false).outcome,
            Outcome::scrolledByPageAction);
  EXPECT_EQ(desktop.ax.actionCount(desktop.tree["area"], "AXScrollDownByPage"), 1);
  EXPECT_TRUE(desktop.events.posts().empty());
}

TEST(ScrollRegionInjector, LearnedAreaStillInPlaceIsPagedWithoutAScan) {
  ScrollChatDesktop desktop;
  desktop.ax.setActions(desktop.tree["area"], {"AXScrollUpByPage", "AXScrollDownByPage"});
  EXPECT_EQ(desktop.injector->scrollPage(Direction::up, learnedChatArea(), false).outcome,
            Outcome::scrolledByPageAction);
  EXPECT_EQ(desktop.scans(), 0);
  EXPECT_EQ(desktop.ax.actionCount(desktop.tree["area"], "AXScrollUpByPage"), 1);
  EXPECT_EQ(desktop.log.lines().back(),
            "SCROLL PAGE bundle=com.example.notes direction=up strategy=accessibilityPageAction "
            "result=scrolledByPageAction verified=unknown elapsed_ms=0");
}

TEST(ScrollRegionInjector, LearnedAreaThatMovedIsFoundByTheScan) {
  ScrollChatDesktop desktop;
  ScrollRegionTarget target = learnedChatArea();
  // Learned further right: the direct hit lands on the toolbar's side and finds no container.
  target.normalizedFrame = NormalizedAccessibilityFrame{0.5, 0, 0.5, 0.5};
  target.context = "AXWindow AXScrollArea:messages";
  desktop.injector->scrollPage(Direction::down, target, false);
  EXPECT_EQ(desktop.scans(), 1);
  EXPECT_EQ(desktop.linesStartingWith("SCROLL DIRECT"),
            std::vector<std::string>{"SCROLL DIRECT miss=no_container"});
  desktop.pageQueue.runDue();
  // Scrolled by the wheel at the area's middle: the area offers no page action.
  EXPECT_EQ(desktop.wheels().size(), 3u);
  EXPECT_EQ(desktop.wheels().front(), "-20 at 250,450");
}

TEST(ScrollRegionInjector, LearnedWindowIsWheelScrolledDirectly) {
  ScrollChatDesktop desktop;
  desktop.ax.setActions(desktop.tree["area"], {"AXScrollUpByPage", "AXScrollDownByPage"});
  ScrollRegionTarget window;
  window.role = "AXWindow";
  window.normalizedFrame = NormalizedAccessibilityFrame{0, 0, 1, 1};
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, window, false).outcome, Outcome::queued);
  EXPECT_EQ(desktop.scans(), 0);
  EXPECT_EQ(desktop.ax.actionCount(desktop.tree["area"], "AXScrollDownByPage"), 0);
  desktop.pageQueue.runDue();
  EXPECT_EQ(desktop.wheels().front(), "-20 at 500,450");

  window.normalizedFrame->width = 1.5;
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, window, false).outcome,
            Outcome::regionUnavailable);
  window.normalizedFrame.reset();
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, window, false).outcome,
            Outcome::regionUnavailable);
  // Under eight points high.
  window.normalizedFrame = NormalizedAccessibilityFrame{0, 0, 1, 0.01};
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, window, false).outcome,
            Outcome::regionUnavailable);
}

TEST(ScrollRegionInjector, AmbiguousOrMismatchedAreasPostNothing) {
  ScrollChatDesktop desktop("com.example.notes", R"({
    "role": "AXWindow", "frame": [0, 0, 1000, 800], "children": [
      {"role": "AXScrollArea", "identifier": "list", "frame": [0, 0, 500, 800]},
      {"role": "AXScrollArea", "identifier": "list", "frame": [500, 0, 500, 800]}]})");
  ScrollRegionTarget target;
  target.role = "AXScrollArea";
  target.identifier = "list";
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, target, false).outcome,
            Outcome::ambiguous);
  target.identifier = "feed";
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, target, false).outcome,
            Outcome::regionMismatch);
  EXPECT_EQ(desktop.pageQueue.pendingCount(), 0u);
  EXPECT_TRUE(desktop.events.posts().empty());
}

TEST(ScrollRegionInjector, PageActionIsTriedOnlyWhenPageUpIsOfferedAndFallsBackToTheWheel) {
  {
    ScrollChatDesktop desktop;
    desktop.ax.setActions(desktop.tree["area"], {"AXScrollDownByPage"});
    EXPECT_EQ(desktop.injector->scrollPage(Direction::down, learnedChatArea(), false).outcome,
              Outcome::queued);
    EXPECT_EQ(desktop.ax.actionCount(desktop.tree["area"], "AXScrollDownByPage"), 0);
    EXPECT_TRUE(desktop.linesStartingWith("SCROLL PAGE page_action_failed").empty());
  }
  {
    ScrollChatDesktop desktop;
    // Page up is offered, page down is refused when asked.
    desktop.ax.setActions(desktop.tree["area"], {"AXScrollUpByPage"});
    EXPECT_EQ(desktop.injector->scrollPage(Direction::down, learnedChatArea(), false).outcome,
              Outcome::queued);
    EXPECT_EQ(desktop.ax.actionCount(desktop.tree["area"], "AXScrollDownByPage"), 1);
    EXPECT_EQ(desktop.linesStartingWith("SCROLL PAGE page_action_failed"),
              std::vector<std::string>{"SCROLL PAGE page_action_failed action=AXScrollDownByPage "
                                       "fallback=wheel bundle=com.example.notes"});
    desktop.pageQueue.runDue();
    EXPECT_EQ(desktop.wheels().size(), 3u);
  }
}

TEST(ScrollRegionInjector, ANewerPageScrollSupersedesTheRunningOne) {
  ScrollChatDesktop desktop("com.apple.Safari");
  int presses = 0;
  desktop.pause.atPause = [&](lumaro::Duration) {
    if (presses++ == 0) {
      EXPECT_EQ(desktop.injector->scrollPage(Direction::down, std::nullopt, false).outcome,
                Outcome::queued);
    }
  };
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, std::nullopt, false).outcome,
            Outcome::queued);
  desktop.pageQueue.runDue();
  EXPECT_EQ(desktop.wheels().size(), 4u) << "one chunk of the first run, three of the second";
  EXPECT_EQ(desktop.linesStartingWith("SCROLL PAGE wheel"),
            (std::vector<std::string>{
                "SCROLL PAGE wheel chunks=3 lines_per_chunk=20 interval_ms=60 state=queued",
                "SCROLL PAGE wheel chunks=3 lines_per_chunk=20 interval_ms=60 state=queued",
                "SCROLL PAGE wheel aborted reason=superseded sent=1",
                "SCROLL PAGE wheel completed chunks=3"}));
}

TEST(ScrollRegionInjector, SwitchingApplicationsStopsTheRunAndCancelsAWaitingCaller) {
  ScrollChatDesktop desktop("com.apple.Safari");
  desktop.pause.atPause = [&](lumaro::Duration) {
    desktop.workspace.activateApplication(kInjectorOtherPid);
  };
  EXPECT_EQ(desktop.injector->scrollPage(Direction::up, std::nullopt, true),
            (ScrollPageResult{Outcome::cancelled, std::nullopt}));
  EXPECT_EQ(desktop.wheels().size(), 1u);
  EXPECT_EQ(desktop.linesStartingWith("SCROLL PAGE wheel aborted"),
            std::vector<std::string>{"SCROLL PAGE wheel aborted reason=target_changed sent=1"});
  EXPECT_EQ(desktop.log.lines().back(),
            "SCROLL PAGE bundle=com.example.other direction=up strategy=preset result=cancelled "
            "verified=unknown elapsed_ms=60");
}

TEST(ScrollRegionInjector, AWaitingCallerGivesUpAfterTwoSeconds) {
  ScrollChatDesktop desktop("com.apple.Safari");
  // A wait that never runs the queue: the run has not ended by the deadline.
  test::VirtualThreadPause timeless;
  ScrollRegionInjector stalled({desktop.ax,
                                desktop.workspace,
                                desktop.events,
                                desktop.clock,
                                desktop.pageQueue,
                                desktop.generation,
                                timeless,
                                kInjectorOwnPid,
                                [&](PageWheelCompletion& completion, lumaro::Duration timeout) {
                                  desktop.clock.advance(timeout);
                                  return completion.result();
                                },
                                {}});
  EXPECT_EQ(stalled.scrollPage(Direction::down, std::nullopt, true).outcome, Outcome::cancelled);
  EXPECT_EQ(desktop.log.lines().back(),
            "SCROLL PAGE bundle=com.apple.Safari direction=down strategy=preset "
            "result=cancelled verified=unknown elapsed_ms=2000");
}

TEST(ScrollRegionInjector, EdgeScrollStopsWhenTheWindowMovesMoreThanTwoPoints) {
  for (double moved : {2.0, 3.0}) {
    SCOPED_TRACE(moved);
    ScrollChatDesktop desktop;
    int steps = 0;
    desktop.pause.atPause = [&](lumaro::Duration) {
      if (++steps == 2) {
        desktop.ax.moveElements({desktop.tree.root()}, moved, 0);
      }
    };
    const auto result = desktop.injector->scrollToEdge(ScrollEdge::bottom, learnedChatArea());
    if (moved == 2.0) {
      EXPECT_EQ(result.outcome, Outcome::scrolledToEdge);
      EXPECT_EQ(desktop.wheels(), (std::vector<std::string>{"-150 at 250,450", "-150 at 250,450",
                                                            "-150 at 250,450", "-150 at 250,450"}));
      EXPECT_EQ(desktop.linesStartingWith("SCROLL EDGE"),
                std::vector<std::string>{"SCROLL EDGE bundle=com.example.notes edge=bottom "
                                         "lines=600 result=scrolledByPixelWheel"});
    } else {
      EXPECT_EQ(result, (ScrollPageResult{Outcome::cancelled, std::nullopt}));
      EXPECT_EQ(desktop.wheels().size(), 2u);
      EXPECT_EQ(desktop.linesStartingWith("SCROLL EDGE"),
                std::vector<std::string>{"SCROLL EDGE bundle=com.example.notes edge=bottom "
                                         "lines=600 result=cancelled"});
    }
  }
}

TEST(ScrollRegionInjector, VerifiesMovementByTheAreasSignature) {
  struct Case {
    const char* name;
    double scrolledBy;  // how far the content moves per page action
    bool identifiedText;
    std::optional<bool> verified;
  };
  const Case cases[] = {
      {"content moved", 40, true, true},
      {"content moved a point only", 1, true, false},
      {"no identified text", 40, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollChatDesktop desktop;
    const auto area = desktop.tree["area"];
    const auto text = desktop.tree["text"];
    if (!c.identifiedText) {
      desktop.ax.removeAttribute(text, "AXIdentifier");
    }
    desktop.ax.setActions(area, {"AXScrollUpByPage", "AXScrollDownByPage"});
    desktop.ax.whenPerformed(area, "AXScrollDownByPage",
                             [&] { desktop.ax.moveElements({text}, 0, -c.scrolledBy); });
    EXPECT_EQ(desktop.injector->scrollPage(Direction::down, learnedChatArea(), true),
              (ScrollPageResult{Outcome::scrolledByPageAction, c.verified}));
    EXPECT_EQ(desktop.pause.milliseconds(),
              c.verified ? std::vector<std::int64_t>{350} : std::vector<std::int64_t>{});
  }
}

TEST(ScrollRegionInjector, VerifiedWheelScrollWaitsForItsChunks) {
  ScrollChatDesktop desktop;
  const auto text = desktop.tree["text"];
  desktop.events.whenPosted([&](const lumaro::platform::InputEvent& event) {
    desktop.ax.moveElements({text}, 0,
                            static_cast<double>(event.integerValue(
                                lumaro::platform::EventField::scrollWheelDeltaAxis1)));
  });
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, learnedChatArea(), true),
            (ScrollPageResult{Outcome::scrolledByPixelWheel, true}));
  EXPECT_EQ(desktop.pause.milliseconds(), (std::vector<std::int64_t>{60, 60, 350}));
  EXPECT_EQ(desktop.log.lines().back(),
            "SCROLL PAGE bundle=com.example.notes direction=down "
            "strategy=accessibilityPageAction result=scrolledByPixelWheel verified=true "
            "elapsed_ms=470");
}

TEST(ScrollRegionInjector, CompleteEdgeScrollVerifiesAndReportsTheEdge) {
  ScrollChatDesktop desktop;
  const auto text = desktop.tree["text"];
  desktop.events.whenPosted(
      [&](const lumaro::platform::InputEvent&) { desktop.ax.moveElements({text}, 0, 100); });
  EXPECT_EQ(desktop.injector->scrollToEdge(ScrollEdge::top, std::nullopt),
            (ScrollPageResult{Outcome::scrolledToEdge, true}));
  EXPECT_EQ(desktop.wheels(), (std::vector<std::string>{"150 at 500,450", "150 at 500,450",
                                                        "150 at 500,450", "150 at 500,450"}));
  EXPECT_EQ(desktop.pause.milliseconds(), (std::vector<std::int64_t>{60, 60, 60, 350}));
}

TEST(ScrollRegionInjector, LogsAnotherApplicationsIdentifierAsAToken) {
  ScrollChatDesktop desktop("com.example.notes\nSCROLL PAGE bundle=x");
  desktop.injector->scrollToEdge(ScrollEdge::top, std::nullopt);
  desktop.injector->scrollPage(Direction::up, std::nullopt, false);
  for (const auto& line : desktop.log.lines()) {
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  EXPECT_EQ(desktop.linesStartingWith("SCROLL EDGE"),
            std::vector<std::string>{"SCROLL EDGE bundle=com.example.notes_SCROLL_PAGE_bundle_x "
                                     "edge=top lines=600 result=scrolledByPixelWheel"});
  EXPECT_EQ(desktop.log.lines().back(),
            "SCROLL PAGE bundle=com.example.notes_SCROLL_PAGE_bundle_x direction=up "
            "strategy=preset result=needsCalibration verified=unknown elapsed_ms=0");
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST(ScrollRegionInjector, AWheelEventThatCannotBeMadeStopsTheRun) {
  ScrollChatDesktop desktop("com.apple.Safari");
  desktop.events.failSourceCreation(true);
  EXPECT_EQ(desktop.injector->scrollPage(Direction::down, std::nullopt, true).outcome,
            Outcome::cancelled);
  EXPECT_EQ(desktop.linesStartingWith("SCROLL PAGE wheel aborted"),
            std::vector<std::string>{"SCROLL PAGE wheel aborted reason=event_failed sent=0"});
  EXPECT_EQ(desktop.injector->scrollToEdge(ScrollEdge::top, std::nullopt).outcome,
            Outcome::eventFailed);
  EXPECT_EQ(desktop.linesStartingWith("SCROLL EDGE"),
            std::vector<std::string>{
                "SCROLL EDGE bundle=com.apple.Safari edge=top lines=600 result=eventFailed"});
}

TEST(PageWheelCompletion, AWaiterWakesWhenTheRunEndsOrGivesUpAtItsTimeOut) {
  PageWheelCompletion stalled;
  EXPECT_EQ(stalled.waitFor(std::chrono::milliseconds(5)), std::nullopt);

  PageWheelCompletion completion;
  std::thread run([&completion] {
    completion.complete(false);
    completion.complete(true);  // only the first end counts
  });
  EXPECT_EQ(completion.waitFor(std::chrono::seconds(10)), false);
  run.join();
  EXPECT_EQ(completion.result(), false);
}

}  // namespace
}  // namespace kestrune

namespace kestrune {
namespace {

TEST(ScrollRegionInjector, ChunksRunOnTheContextsPageScrollQueueInRealTime) {
  lumaro::VirtualMainQueue main;
  lumaro::VirtualWorkQueue focusQueue{main.virtualClock()};
  lumaro::VirtualWorkQueue holdQueue{main.virtualClock()};
  // The page-scroll queue is a real thread, as the application makes it.
  lumaro::ThreadWorkQueue pageQueue{KeyboardContext::kPageScrollQueueName};
  lumaro::platform::SimInputSession events;
  KeyboardContext context({.events = events,
                           .clock = main.clock(),
                           .newOperationID = [] { return lumaro::Uuid(); },
                           .focusQueue = focusQueue,
                           .holdQueue = holdQueue,
                           .pageScrollQueue = pageQueue});
  lumaro::platform::SimAccessibility ax;
  lumaro::platform::SimWorkspace workspace;
  workspace.launchApplication({kInjectorAppPid, "com.apple.Safari", "Safari"});
  workspace.activateApplication(kInjectorAppPid);
  AccessibilityTreeFixture tree(ax, kInjectorAppPid,
                                R"({"role": "AXWindow", "frame": [0, 0, 800, 700]})");
  ax.setAttribute(ax.applicationElement(kInjectorAppPid), "AXFocusedWindow",
                  AccessibilityValue{tree.root()});
  std::atomic<int> onQueue = 0;
  events.whenPosted([&](const lumaro::platform::InputEvent&) {
    onQueue += context.pageScrollQueue().isCurrent() ? 1 : 0;
  });
  // Real pauses and a real wait: three chunks 60 ms apart.
  SleepingThreadPause pause;
  ScrollRegionInjector injector({ax,
                                 workspace,
                                 events,
                                 main.clock(),
                                 context.pageScrollQueue(),
                                 context.pageScrollGeneration(),
                                 pause,
                                 kInjectorOwnPid,
                                 {},
                                 {}});
  EXPECT_EQ(injector.scrollPage(Direction::down, std::nullopt, true),
            (ScrollPageResult{Outcome::scrolledByPixelWheel, std::nullopt}));
  EXPECT_EQ(onQueue.load(), 3);
  EXPECT_EQ(context.pageScrollGeneration().current(), 1u);
}

}  // namespace
}  // namespace kestrune
