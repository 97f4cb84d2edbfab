#include "Kestrune/keyboard_output/ComposerFocusRequests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/keyboard_output/AccessibilityFocusing.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/ApplicationFocusRequestGate.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"
#include "tests/support/AccessibilityTreeFixture.h"

namespace kestrune {
namespace {

using lumaro::fromMilliseconds;
using lumaro::platform::AccessibilityValue;
using lumaro::platform::ChildProcessResult;
using lumaro::platform::EventType;
using lumaro::platform::ScreenPoint;
using lumaro::platform::SimChildProcesses;
using ComposerLines = std::vector<std::string>;

constexpr std::int32_t kComposerOwnProcess = 100;
constexpr std::int32_t kComposerChatProcess = 610;
constexpr std::int32_t kComposerOtherProcess = 620;
constexpr const char* kComposerChatBundle = "com.example.chat";
constexpr const char* kComposerSurface = "7c1f3a52-9b0e-4d6a-8f21-3e5d4c6b7a89";

// The main queue as the focus queue's work sees it: another thread's queue, so that results
// reach their completions only when the main queue runs.
class ComposerMainQueue final : public lumaro::MainQueue {
 public:
  ComposerMainQueue(lumaro::VirtualMainQueue& main, lumaro::VirtualWorkQueue& focus)
      : main_(main), focus_(focus) {}
  void post(std::function<void()> work) override { main_.post(std::move(work)); }
  lumaro::WorkItem postAfter(lumaro::Duration delay, std::function<void()> work) override {
    return main_.postAfter(delay, std::move(work));
  }
  lumaro::WorkItem scheduleRepeating(lumaro::Duration delay, lumaro::Duration interval,
                                     std::function<void()> work) override {
    return main_.scheduleRepeating(delay, interval, std::move(work));
  }
  bool isCurrent() const override { return main_.isCurrent() && !focus_.isCurrent(); }
  bool runUntil(lumaro::MonotonicTime deadline, const std::function<bool()>& done) override {
    return main_.runUntil(deadline, done);
  }
  const lumaro::Clock& clock() const override { return main_.clock(); }

 private:
  lumaro::VirtualMainQueue& main_;
  lumaro::VirtualWorkQueue& focus_;
};

struct ComposerBench {
  lumaro::VirtualMainQueue main;
  lumaro::VirtualWorkQueue focusQueue{main.virtualClock()};
  ComposerMainQueue mainQueue{main, focusQueue};
  lumaro::platform::SimAccessibility ax;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimInputSession events;
  SimChildProcesses processes;
  EventTapRunLoop runLoop;
  lumaro::ScopedLogCapture log;
  AccessibilityFocusing focusing{{ax, workspace, events, runLoop}};
  ApplicationFocusRequestGate gate;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> postedKeys;
  std::shared_ptr<ComposerFocusRequests> requests = ComposerFocusRequests::create(
      {ax,
       workspace,
       events,
       focusing,
       processes,
       focusQueue,
       mainQueue,
       {{"PATH", "/usr/bin"}},
       kComposerOwnProcess,
       [this](std::uint16_t key, std::uint64_t flags) { postedKeys.emplace_back(key, flags); }});
  std::vector<std::pair<std::uint64_t, bool>> completions;

  ComposerBench() {
    workspace.launchApplication({kComposerOwnProcess, std::string("com.fernwick.k4t4t"), "Lumaro"});
    workspace.launchApplication({kComposerOtherProcess, std::string("com.example.other"), "Other"});
  }

  void launch(std::int32_t process, std::optional<std::string> bundle, bool front = true) {
    workspace.launchApplication({process, std::move(bundle), "App"});
    if (front) {
      workspace.activateApplication(process);
    }
  }
  void showWindows(std::int32_t process, std::vector<lumaro::platform::AccessibilityElement> list) {
    std::vector<AccessibilityValue> values;
    for (auto window : list) {
      values.push_back({window});
    }
    ax.setAttribute(ax.applicationElement(process), "AXWindows", {std::move(values)});
  }
  // A new request on the gate, answered into `completions` under its identifier.
  std::pair<std::uint64_t, bool> request() {
    const std::uint64_t id = gate.nextRequestID();
    const bool taken = requests->focusFrontmostComposer(
        gate, id, {}, {}, [this, id](bool result) { completions.emplace_back(id, result); });
    return {id, taken};
  }
  void advance(lumaro::Duration by) {
    lumaro::VirtualWorkQueue::advanceAll(main, {&focusQueue}, by);
  }
  // The lines of the request's outcome: everything but the accessibility announcements and the
  // caret lines of the focusing below.
  ComposerLines outcomeLines() const {
    ComposerLines lines = log.lines();
    std::erase_if(lines, [](const std::string& line) {
      return line.starts_with("APP FOCUS manual_accessibility") ||
             line.starts_with("APP FOCUS caret");
    });
    return lines;
  }
};

// A chat window whose only inputs are a password field and a plain field: no composer.
constexpr const char* kComposerlessChatWindow = R"({"name": "window", "role": "AXWindow",
  "title": "Chat", "frame": [0, 0, 1000, 800], "children": [
    {"role": "AXTextField", "placeholder": "Password", "frame": [10, 10, 200, 30]},
    {"role": "AXTextField", "placeholder": "Nickname", "frame": [10, 50, 200, 30]}]})";

// A chat window with its message composer at the bottom.
constexpr const char* kComposerChatWindow = R"({"name": "window", "role": "AXWindow",
  "title": "Chat", "frame": [0, 0, 1000, 800], "children": [
    {"name": "composer", "role": "AXTextArea", "placeholder": "Message", "frame": [20, 700, 900, 60]}]})";

TEST(ComposerFocusRequest, FocusesTheComposerFoundByTheScan) {
  ComposerBench bench;
  bench.launch(kComposerChatProcess, kComposerChatBundle);
  AccessibilityTreeFixture tree(bench.ax, kComposerChatProcess, kComposerChatWindow);
  bench.showWindows(kComposerChatProcess, {tree["window"]});
  const auto [id, taken] = bench.request();
  EXPECT_TRUE(taken);
  bench.focusQueue.runDue();
  // The attempt ran on the focus queue; its result waits for the main queue.
  EXPECT_TRUE(bench.completions.empty());
  bench.main.runDue();
  EXPECT_EQ(bench.completions, (std::vector<std::pair<std::uint64_t, bool>>{{id, true}}));
  EXPECT_EQ(bench.outcomeLines(),
            ComposerLines{"APP FOCUS succeeded bundle=com.example.chat method=accessibility"});
  EXPECT_EQ(
      axElement(bench.ax, bench.ax.applicationElement(kComposerChatProcess), "AXFocusedUIElement"),
      tree["composer"]);
}

TEST(ComposerFocusRequest, ScansOnTheFirstAndLastOfTwelveAttempts) {
  ComposerBench bench;
  bench.launch(kComposerChatProcess, kComposerChatBundle);
  AccessibilityTreeFixture tree(bench.ax, kComposerChatProcess, kComposerlessChatWindow);
  bench.showWindows(kComposerChatProcess, {tree["window"]});
  const std::string scan =
      "APP FOCUS scan bundle=com.example.chat windows=1 candidates=2 eligible=0 "
      "excluded_sensitive=1";
  const auto [id, taken] = bench.request();
  EXPECT_TRUE(taken);
  bench.advance(fromMilliseconds(2749));
  EXPECT_EQ(bench.outcomeLines(), ComposerLines{scan});
  EXPECT_TRUE(bench.completions.empty());
  bench.advance(fromMilliseconds(1));
  EXPECT_EQ(bench.outcomeLines(),
            (ComposerLines{scan, scan,
                           "APP FOCUS failed bundle=com.example.chat method=accessibility "
                           "reason=composer_not_found"}));
  EXPECT_EQ(bench.completions, (std::vector<std::pair<std::uint64_t, bool>>{{id, false}}));
  EXPECT_EQ(bench.focusQueue.pendingCount(), 0u);
}

TEST(ComposerFocusRequest, ATargetNotInFrontRunsEveryAttemptWithoutScanning) {
  ComposerBench bench;
  bench.launch(kComposerChatProcess, kComposerChatBundle);
  AccessibilityTreeFixture tree(bench.ax, kComposerChatProcess, kComposerChatWindow);
  bench.showWindows(kComposerChatProcess, {tree["window"]});
  bench.requests->scheduleAccessibilityComposerFocus(
      kComposerChatBundle, kComposerChatProcess, bench.gate.nextRequestID(), bench.gate, 0,
      [&bench](bool result) { bench.completions.emplace_back(0, result); });
  bench.workspace.activateApplication(kComposerOtherProcess);
  bench.advance(fromMilliseconds(2750));
  EXPECT_EQ(bench.outcomeLines(), ComposerLines{"APP FOCUS failed bundle=com.example.chat "
                                                "method=accessibility reason=composer_not_found"});
  EXPECT_EQ(bench.completions, (std::vector<std::pair<std::uint64_t, bool>>{{0, false}}));
  EXPECT_EQ(bench.ax.readCount(tree["composer"], "AXRole"), 0);
}

TEST(ComposerFocusRequest, ASecondRequestSupersedesTheFirstSilently) {
  ComposerBench bench;
  bench.launch(kComposerChatProcess, kComposerChatBundle);
  AccessibilityTreeFixture tree(bench.ax, kComposerChatProcess, kComposerlessChatWindow);
  bench.showWindows(kComposerChatProcess, {tree["window"]});
  const auto first = bench.request();
  bench.advance(fromMilliseconds(300));
  const auto second = bench.request();
  bench.advance(fromMilliseconds(5000));
  EXPECT_EQ(bench.completions,
            (std::vector<std::pair<std::uint64_t, bool>>{{second.first, false}}));
  const ComposerLines lines = bench.outcomeLines();
  EXPECT_EQ(std::ranges::count(lines,
                               "APP FOCUS failed bundle=com.example.chat "
                               "method=accessibility reason=composer_not_found"),
            1);
  EXPECT_TRUE(first.second);
}

TEST(ComposerFocusRequest, EntryRefusalsScheduleNothing) {
  struct Case {
    const char* name;
    bool stale;
    bool trusted;
    bool frontmost;
  };
  const Case cases[] = {{"a stale request", true, true, true},
                        {"no accessibility trust", false, false, true},
                        {"nothing in front", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComposerBench bench;
    bench.launch(kComposerChatProcess, kComposerChatBundle);
    const std::uint64_t id = bench.gate.nextRequestID();
    if (c.stale) {
      bench.gate.nextRequestID();
    }
    EXPECT_FALSE(bench.requests->focusFrontmostComposer(
        bench.gate, id, [&c] { return c.trusted; },
        [&]() -> std::optional<lumaro::platform::RunningApplication> {
          if (!c.frontmost) {
            return std::nullopt;
          }
          return bench.workspace.frontmostApplication();
        },
        [&bench](bool result) { bench.completions.emplace_back(0, result); }));
    bench.advance(fromMilliseconds(5000));
    EXPECT_TRUE(bench.log.lines().empty());
    EXPECT_TRUE(bench.completions.empty());
  }
}

TEST(ComposerFocusRequest, ThisApplicationInFrontIsSkipped) {
  ComposerBench bench;
  bench.workspace.activateApplication(kComposerOwnProcess);
  const auto [id, taken] = bench.request();
  EXPECT_TRUE(taken);
  EXPECT_EQ(bench.log.lines(),
            ComposerLines{"APP FOCUS operation_id=" + std::to_string(id) +
                          " phase=completed result=skipped reason=self_frontmost"});
  EXPECT_EQ(bench.completions, (std::vector<std::pair<std::uint64_t, bool>>{{id, false}}));
  EXPECT_EQ(bench.focusQueue.pendingCount(), 0u);
}

TEST(ComposerFocusRequest, LosingTrustBeforeTheAttemptEndsIt) {
  ComposerBench bench;
  bench.launch(kComposerChatProcess, kComposerChatBundle);
  const auto [id, taken] = bench.request();
  bench.ax.setTrusted(false);
  bench.advance(fromMilliseconds(0));
  EXPECT_EQ(bench.log.lines(), ComposerLines{"APP FOCUS skipped bundle=com.example.chat "
                                             "method=accessibility reason=not_trusted"});
  EXPECT_EQ(bench.completions, (std::vector<std::pair<std::uint64_t, bool>>{{id, false}}));
}

TEST(ComposerFocusRequest, ForeignIdentifiersAreLoggedAsTokens) {
  struct Case {
    std::optional<std::string> bundle;
    const char* logged;
  };
  const Case cases[] = {{"a b=c", "a_b_c"},
                        {"x\nAPP FOCUS succeeded", "x_APP_FOCUS_succeeded"},
                        {"", ""},
                        {std::nullopt, "unknown"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    ComposerBench bench;
    bench.launch(kComposerChatProcess, c.bundle);
    bench.request();
    bench.advance(fromMilliseconds(2750));
    const std::string bundle = c.logged;
    EXPECT_EQ(bench.outcomeLines(),
              (ComposerLines{"APP FOCUS scan bundle=" + bundle +
                                 " windows=0 candidates=0 eligible=0 excluded_sensitive=0",
                             "APP FOCUS scan bundle=" + bundle +
                                 " windows=0 candidates=0 eligible=0 excluded_sensitive=0",
                             "APP FOCUS failed bundle=" + bundle +
                                 " method=accessibility reason=composer_not_found"}));
  }
}

TEST(ComposerFocusRequest, FocusesDimAgentsBuiltInTarget) {
  ComposerBench bench;
  constexpr std::int32_t kDimAgent = 640;
  bench.launch(kDimAgent, std::string("com.dimcode.app"));
  AccessibilityTreeFixture tree(bench.ax, kDimAgent, R"({"name": "window", "role": "AXWindow",
    "title": "DimAgent", "frame": [0, 0, 1245, 806], "children": [
      {"name": "composer", "role": "AXTextArea", "frame": [289, 639, 919, 61]}]})");
  bench.showWindows(kDimAgent, {tree["window"]});
  bench.request();
  bench.advance(fromMilliseconds(0));
  EXPECT_EQ(bench.outcomeLines(),
            ComposerLines{"APP FOCUS succeeded bundle=com.dimcode.app method=preset_recorded"});
  EXPECT_EQ(axElement(bench.ax, bench.ax.applicationElement(kDimAgent), "AXFocusedUIElement"),
            tree["composer"]);
}

// WeChat's windows: the main window, and a tall narrow one of the same title.
constexpr std::int32_t kComposerWeChat = 650;

struct WeChatScene {
  ComposerBench bench;
  AccessibilityTreeFixture main{bench.ax, kComposerWeChat, R"({"name": "window", "role": "AXWindow",
    "title": "微信", "frame": [100, 50, 800, 600]})"};
  AccessibilityTreeFixture narrow{bench.ax, kComposerWeChat,
                                  R"({"name": "window", "role": "AXWindow",
    "title": "微信", "frame": [0, 0, 699, 900]})"};

  WeChatScene() {
    bench.launch(kComposerWeChat, std::string("com.tencent.xinWeChat"));
    bench.events.setPointerLocation({5, 7});
  }
  // "left_down 644 560 marked", ...
  ComposerLines mouseEvents() const {
    ComposerLines described;
    for (const auto& post : bench.events.posts()) {
      const char* kind = post.event.type == EventType::leftMouseDown ? "left_down"
                         : post.event.type == EventType::leftMouseUp ? "left_up"
                         : post.event.type == EventType::mouseMoved  ? "moved"
                                                                     : nullptr;
      if (kind) {
        described.push_back(std::string(kind) + " " +
                            std::to_string(static_cast<int>(post.event.location.x)) + " " +
                            std::to_string(static_cast<int>(post.event.location.y)) +
                            (isApplicationEvent(post.event) ? " marked" : ""));
      }
    }
    return described;
  }
};

TEST(WeChatComposerFocus, ClicksIntoTheMainWindowAndPutsThePointerBack) {
  WeChatScene scene;
  scene.bench.showWindows(kComposerWeChat, {scene.narrow["window"], scene.main["window"]});
  const auto [id, taken] = scene.bench.request();
  scene.bench.advance(fromMilliseconds(0));
  EXPECT_EQ(scene.mouseEvents(), (ComposerLines{"left_down 644 560 marked",
                                                "left_up 644 560 marked", "moved 5 7 marked"}));
  EXPECT_EQ(scene.bench.outcomeLines(),
            ComposerLines{"APP FOCUS succeeded bundle=com.tencent.xinWeChat "
                          "method=wechat_window_click"});
  EXPECT_EQ(scene.bench.completions, (std::vector<std::pair<std::uint64_t, bool>>{{id, true}}));
}

TEST(WeChatComposerFocus, OnlyTheFirstAttemptClicks) {
  WeChatScene scene;
  scene.bench.showWindows(kComposerWeChat, {scene.main["window"]});
  scene.bench.workspace.activateApplication(kComposerOtherProcess);
  scene.bench.requests->scheduleAccessibilityComposerFocus("com.tencent.xinWeChat", kComposerWeChat,
                                                           scene.bench.gate.nextRequestID(),
                                                           scene.bench.gate, 0, {});
  scene.bench.advance(fromMilliseconds(0));
  scene.bench.workspace.activateApplication(kComposerWeChat);
  scene.bench.advance(fromMilliseconds(2750));
  EXPECT_TRUE(scene.mouseEvents().empty());
  EXPECT_EQ(scene.bench.outcomeLines().back(),
            "APP FOCUS failed bundle=com.tencent.xinWeChat method=accessibility "
            "reason=composer_not_found");
}

TEST(WeChatComposerFocus, ANarrowWindowIsNeverClicked) {
  WeChatScene scene;
  scene.bench.showWindows(kComposerWeChat, {scene.narrow["window"]});
  scene.bench.request();
  scene.bench.advance(fromMilliseconds(2750));
  EXPECT_TRUE(scene.mouseEvents().empty());
}

TEST(WeChatComposerFocus, ChoosesTheLargestMainWindow) {
  struct Case {
    const char* name;
    std::vector<WeChatWindow> windows;
    std::optional<AccessibilityRect> frame;
  };
  const AccessibilityRect main{100, 50, 800, 600};
  const Case cases[] = {
      {"main", {{"微信", main}}, main},
      {"English title", {{"WeChat", main}}, main},
      {"other title", {{"Moments", main}}, std::nullopt},
      {"untitled", {{"", main}}, std::nullopt},
      {"699 wide", {{"微信", {0, 0, 699, 900}}}, std::nullopt},
      {"499 high", {{"微信", {0, 0, 1200, 499}}}, std::nullopt},
      {"exactly 700 x 500", {{"微信", {0, 0, 700, 500}}}, AccessibilityRect{0, 0, 700, 500}},
      {"the larger",
       {{"微信", main}, {"WeChat", {0, 0, 1000, 700}}},
       AccessibilityRect{0, 0, 1000, 700}},
      {"the earlier of equal areas",
       {{"微信", main}, {"WeChat", {9, 9, 600 * 800 / 700, 700}}},
       main},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(weChatComposerWindowFrame(c.windows), c.frame);
  }
}

// cmux in front, installed at its usual place.
constexpr std::int32_t kComposerCmux = 660;
const std::filesystem::path kComposerCmuxTool = "/Applications/cmux.app/Contents/bin/cmux";

struct CmuxRequestScene {
  ComposerBench bench;
  CmuxRequestScene() {
    bench.launch(kComposerCmux, std::string("com.cmuxterm.app"));
    bench.workspace.installApplication("com.cmuxterm.app", "/Applications/cmux.app");
  }
};

TEST(CmuxFocusRequest, WithoutAToolEveryAttemptFailsThenTheRequest) {
  CmuxRequestScene scene;
  const auto [id, taken] = scene.bench.request();
  EXPECT_TRUE(taken);
  scene.bench.advance(fromMilliseconds(699));
  const std::string unavailable =
      "APP FOCUS failed bundle=com.cmuxterm.app method=cmux_api reason=cli_unavailable";
  EXPECT_EQ(scene.bench.log.lines(), (ComposerLines{unavailable, unavailable, unavailable}));
  scene.bench.advance(fromMilliseconds(1));
  EXPECT_EQ(scene.bench.log.lines(),
            (ComposerLines{unavailable, unavailable, unavailable, unavailable,
                           "APP FOCUS failed bundle=com.cmuxterm.app method=cmux_accessibility "
                           "reason=terminal_not_focused"}));
  EXPECT_EQ(scene.bench.completions, (std::vector<std::pair<std::uint64_t, bool>>{{id, false}}));
}

TEST(CmuxFocusRequest, WithoutItsApplicationCmuxTakesTheComposerRoad) {
  ComposerBench bench;
  bench.launch(kComposerCmux, std::string("com.cmuxterm.app"));
  bench.request();
  bench.advance(fromMilliseconds(0));
  EXPECT_EQ(bench.outcomeLines(),
            ComposerLines{"APP FOCUS scan bundle=com.cmuxterm.app windows=0 candidates=0 "
                          "eligible=0 excluded_sensitive=0"});
  EXPECT_TRUE(bench.processes.runs().empty());
}

// A cmux window whose terminal text area takes the focus.
constexpr const char* kCmuxRequestWindow = R"({"name": "window", "role": "AXWindow",
  "title": "cmux", "frame": [0, 0, 1200, 800], "children": [
    {"name": "terminal", "role": "AXTextArea", "description": "terminal content area",
     "frame": [0, 0, 800, 800]}]})";

TEST(CmuxFocusRequest, FocusesTheCurrentTerminal) {
  CmuxRequestScene scene;
  AccessibilityTreeFixture tree(scene.bench.ax, kComposerCmux, kCmuxRequestWindow);
  scene.bench.showWindows(kComposerCmux, {tree["window"]});
  scene.bench.processes.installProgram(
      kComposerCmuxTool, [](const std::vector<std::string>& arguments, lumaro::Duration) {
        const std::string reply =
            arguments.at(1) == "surface.current"
                ? R"({"surface_id":")" + std::string(kComposerSurface) + R"(","type":"terminal"})"
                : "";
        return ChildProcessResult{0, {reply.begin(), reply.end()}, false};
      });
  const auto [id, taken] = scene.bench.request();
  scene.bench.advance(fromMilliseconds(99));
  EXPECT_TRUE(scene.bench.processes.runs().empty());
  scene.bench.advance(fromMilliseconds(1));
  EXPECT_EQ(scene.bench.log.lines(), ComposerLines{"APP FOCUS succeeded bundle=com.cmuxterm.app "
                                                   "method=cmux_api_accessibility"});
  EXPECT_EQ(scene.bench.completions, (std::vector<std::pair<std::uint64_t, bool>>{{id, true}}));
  EXPECT_EQ(scene.bench.processes.runs().size(), 2u);
  EXPECT_EQ(axElement(scene.bench.ax, scene.bench.ax.applicationElement(kComposerCmux),
                      "AXFocusedUIElement"),
            tree["terminal"]);
}

TEST(CmuxFocusRequest, AnotherApplicationInFrontBetweenTheCallsEndsItSilently) {
  CmuxRequestScene scene;
  auto& workspace = scene.bench.workspace;
  scene.bench.processes.installProgram(
      kComposerCmuxTool, [&workspace](const std::vector<std::string>&, lumaro::Duration) {
        workspace.activateApplication(kComposerOtherProcess);
        const std::string reply =
            R"({"surface_id":")" + std::string(kComposerSurface) + R"(","type":"terminal"})";
        return ChildProcessResult{0, {reply.begin(), reply.end()}, false};
      });
  const auto [id, taken] = scene.bench.request();
  scene.bench.advance(fromMilliseconds(1000));
  EXPECT_TRUE(scene.bench.log.lines().empty());
  EXPECT_EQ(scene.bench.processes.runs().size(), 1u);
  EXPECT_EQ(scene.bench.completions, (std::vector<std::pair<std::uint64_t, bool>>{{id, false}}));
}

TEST(CmuxFocusRequest, WithoutTrustTheTerminalIsNotFocused) {
  CmuxRequestScene scene;
  scene.bench.processes.installProgram(
      kComposerCmuxTool, [&scene](const std::vector<std::string>& arguments, lumaro::Duration) {
        if (arguments.at(1) == "surface.focus") {
          scene.bench.ax.setTrusted(false);
        }
        const std::string reply =
            R"({"surface_id":")" + std::string(kComposerSurface) + R"(","type":"terminal"})";
        return ChildProcessResult{0, {reply.begin(), reply.end()}, false};
      });
  scene.bench.request();
  scene.bench.advance(fromMilliseconds(100));
  EXPECT_EQ(scene.bench.log.lines(),
            ComposerLines{"APP FOCUS failed bundle=com.cmuxterm.app method=cmux_accessibility "
                          "reason=not_trusted"});
}

}  // namespace
}  // namespace kestrune
