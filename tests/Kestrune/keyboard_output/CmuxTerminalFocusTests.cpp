#include "Kestrune/keyboard_output/CmuxTerminalFocus.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/child_process/linux/PosixSpawnChildProcesses.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"
#include "tests/support/AccessibilityTreeFixture.h"
#include "tests/support/KnownAnswers.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

using lumaro::platform::AccessibilityValue;
using lumaro::platform::ChildProcessResult;
using lumaro::platform::SimAccessibility;
using lumaro::platform::SimChildProcesses;
using CmuxLines = std::vector<std::string>;

constexpr std::int32_t kCmuxProcess = 730;
constexpr const char* kCmuxSurface = "7c1f3a52-9b0e-4d6a-8f21-3e5d4c6b7a89";
const std::filesystem::path kCmuxApplication = "/Applications/cmux.app";
const std::filesystem::path kCmuxTool = "/Applications/cmux.app/Contents/Resources/bin/cmux";

ChildProcessResult cmuxReply(std::int32_t status, std::string text) {
  return {status, {text.begin(), text.end()}, false};
}

std::string terminalReply(const std::string& surface) {
  return R"({"surface_id":")" + surface + R"(","surface_type":"terminal"})";
}

// A tool run as the runner sees it: the tool and its arguments.
struct CmuxCall {
  std::filesystem::path tool;
  std::vector<std::string> arguments;
  friend bool operator==(const CmuxCall&, const CmuxCall&) = default;
};

struct CmuxBench {
  SimAccessibility ax;
  SimChildProcesses processes;
  lumaro::ScopedLogCapture log;
  lumaro::platform::EnvironmentVariables environment;
  std::unique_ptr<CmuxTerminalFocus> focus;
  std::vector<CmuxCall> calls;
  std::vector<std::string> focusedSurfaces;

  explicit CmuxBench(lumaro::platform::EnvironmentVariables variables = {{"PATH", "/usr/bin"}})
      : environment(std::move(variables)) {
    focus = std::make_unique<CmuxTerminalFocus>(
        CmuxTerminalFocus::Dependencies{ax, processes, environment});
  }

  // Answers the current-surface call and the focus call with the two results.
  CmuxCommandRunner runner(ChildProcessResult current, ChildProcessResult focused) {
    return [this, current, focused](const std::filesystem::path& tool,
                                    const std::vector<std::string>& arguments,
                                    lumaro::Duration timeout) {
      EXPECT_EQ(timeout, std::chrono::seconds(1));
      calls.push_back({tool, arguments});
      return arguments.at(1) == "surface.current" ? current : focused;
    };
  }
  bool focusCmux(
      const CmuxCommandRunner& runner, std::optional<std::filesystem::path> tool = kCmuxTool,
      std::function<bool()> canContinue = [] { return true; }) {
    return focus->focusCmux(kCmuxApplication, tool, runner, canContinue,
                            [this](const std::string& surface) {
                              focusedSurfaces.push_back(surface);
                              return true;
                            });
  }
};

TEST(CmuxCommandLine, LooksInTheBundleThenOnAbsolutePathEntriesThenTheFixedPlaces) {
  std::vector<std::filesystem::path> probes;
  auto nothingRuns = [&probes](const std::filesystem::path& path) {
    probes.push_back(path);
    return false;
  };
  EXPECT_EQ(cmuxCLIURL(kCmuxApplication, {{"PATH", "/usr/bin::/opt/tools"}}, nothingRuns),
            std::nullopt);
  EXPECT_EQ(probes, (std::vector<std::filesystem::path>{
                        "/Applications/cmux.app/Contents/bin/cmux",
                        "/Applications/cmux.app/Contents/Resources/bin/cmux", "/usr/bin/cmux",
                        "/opt/tools/cmux", "/opt/homebrew/bin/cmux", "/usr/local/bin/cmux"}));

  // The first executable place wins; without "PATH" the fixed places follow the bundle.
  auto only = [](std::filesystem::path place) {
    return [place](const std::filesystem::path& path) { return path == place; };
  };
  EXPECT_EQ(
      cmuxCLIURL(kCmuxApplication, {{"PATH", "/usr/bin:/opt/tools"}}, only("/opt/tools/cmux")),
      std::filesystem::path("/opt/tools/cmux"));
  EXPECT_EQ(cmuxCLIURL(kCmuxApplication, {}, only("/usr/local/bin/cmux")),
            std::filesystem::path("/usr/local/bin/cmux"));
}

TEST(CmuxCommandLine, NeverRunsACmuxOfTheWorkingDirectory) {
  // As if the working directory (and its "bin" folder) held an executable cmux.
  std::vector<std::filesystem::path> probes;
  auto relativeRuns = [&probes](const std::filesystem::path& path) {
    probes.push_back(path);
    return path.is_relative() || path == "/usr/local/bin/cmux";
  };
  EXPECT_EQ(cmuxCLIURL(kCmuxApplication, {{"PATH", ".:bin::./tools:/usr/bin"}}, relativeRuns),
            std::filesystem::path("/usr/local/bin/cmux"));
  for (const auto& probe : probes) {
    EXPECT_TRUE(probe.is_absolute()) << probe;
  }
  EXPECT_EQ(probes.size(), 5u);
}

TEST(CmuxCommandLine, ReadsTheCurrentTerminalSurfaceFromTheReply) {
  struct Case {
    const char* name;
    std::string reply;
    std::optional<std::string> surface;
  };
  const std::string upper = "7C1F3A52-9B0E-4D6A-8F21-3E5D4C6B7A89";
  const Case cases[] = {
      {"terminal", terminalReply(kCmuxSurface), kCmuxSurface},
      {"the kind in capitals", R"({"surface_id":")" + upper + R"(","surface_type":"Terminal"})",
       upper},
      {"a numeric surface_type falls back to type",
       R"({"surface_id":")" + std::string(kCmuxSurface) +
           R"(","surface_type":3,"type":"terminal"})",
       kCmuxSurface},
      {"a string surface_type wins over type",
       R"({"surface_id":")" + std::string(kCmuxSurface) +
           R"(","surface_type":"browser","type":"terminal"})",
       std::nullopt},
      {"no kind", R"({"surface_id":")" + std::string(kCmuxSurface) + R"("})", std::nullopt},
      {"not a UUID", R"({"surface_id":"surface-1","type":"terminal"})", std::nullopt},
      {"a UUID without its dashes",
       R"({"surface_id":"7c1f3a529b0e4d6a8f213e5d4c6b7a89","type":"terminal"})", std::nullopt},
      {"a numeric id", R"({"surface_id":7,"type":"terminal"})", std::nullopt},
      {"no id", R"({"type":"terminal"})", std::nullopt},
      {"an array", "[" + terminalReply(kCmuxSurface) + "]", std::nullopt},
      {"not JSON", "surface " + std::string(kCmuxSurface), std::nullopt},
      {"cut short", terminalReply(kCmuxSurface).substr(0, 30), std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cmuxCurrentTerminalSurface(c.reply), c.surface);
  }
}

// Python's own JSON text of {"surface_id": id} with sorted keys and no extra white space, as
// cmux_focus_argument_oracle.py beside this file committed it for each surface asked about here.
std::optional<std::string> knownFocusArgument(const std::string& surface) {
  static const nlohmann::json vectors = lumaro::test::readKnownAnswers(
      "tests/Kestrune/keyboard_output/cmux_focus_argument.vectors.json")["vectors"];
  for (const auto& vector : vectors) {
    if (vector.at("surface") == surface) {
      return vector.at("argument").get<std::string>();
    }
  }
  ADD_FAILURE() << "no known focus argument: add the surface to the oracle and run it with --write";
  return std::nullopt;
}

TEST(CmuxCommandLine, TheFocusArgumentIsWhatPythonWrites) {
  for (const std::string& surface :
       {std::string(kCmuxSurface), std::string("7C1F3A52-9B0E-4D6A-8F21-3E5D4C6B7A89"),
        std::string("a \"quoted\" back\\slash/"), std::string("终端 tab\there"),
        std::string("bell\x07 del\x7f")}) {
    SCOPED_TRACE(surface);
    EXPECT_EQ(cmuxFocusArgument(surface), knownFocusArgument(surface));
  }
  EXPECT_EQ(cmuxFocusArgument("\xff"), std::nullopt);
}

TEST(CmuxFocus, AsksForTheSurfaceThenFocusesItAsReceived) {
  CmuxBench bench;
  const std::string lower = kCmuxSurface;
  EXPECT_TRUE(bench.focusCmux(bench.runner(cmuxReply(0, terminalReply(lower)), cmuxReply(0, ""))));
  EXPECT_EQ(bench.calls,
            (std::vector<CmuxCall>{
                {kCmuxTool, {"rpc", "surface.current", "{}"}},
                {kCmuxTool, {"rpc", "surface.focus", R"({"surface_id":")" + lower + R"("})"}}}));
  EXPECT_EQ(bench.focusedSurfaces, std::vector<std::string>{lower});
  EXPECT_TRUE(bench.log.lines().empty());
}

TEST(CmuxFocus, EachFailureLogsItsReason) {
  const ChildProcessResult timedOut{-1, {}, true};
  const ChildProcessResult terminal = cmuxReply(0, terminalReply(kCmuxSurface));
  struct Case {
    const char* reason;
    ChildProcessResult current;
    ChildProcessResult focused;
    std::size_t calls;
  };
  const Case cases[] = {
      {"current_timeout", timedOut, {}, 1},
      {"current_failed", cmuxReply(1, terminalReply(kCmuxSurface)), {}, 1},
      {"no_current_terminal", cmuxReply(0, R"({"surface_id":"x","type":"terminal"})"), {}, 1},
      {"focus_timeout", terminal, timedOut, 2},
      {"focus_failed", terminal, cmuxReply(2, ""), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    CmuxBench bench;
    EXPECT_FALSE(bench.focusCmux(bench.runner(c.current, c.focused)));
    EXPECT_EQ(bench.log.lines(),
              CmuxLines{std::string("APP FOCUS failed bundle=com.cmuxterm.app method=cmux_api "
                                    "reason=") +
                        c.reason});
    EXPECT_EQ(bench.calls.size(), c.calls);
    EXPECT_TRUE(bench.focusedSurfaces.empty());
  }

  CmuxBench bench;
  EXPECT_FALSE(bench.focusCmux(bench.runner(terminal, {}), std::nullopt));
  EXPECT_EQ(bench.log.lines(), CmuxLines{"APP FOCUS failed bundle=com.cmuxterm.app method=cmux_api "
                                         "reason=cli_unavailable"});
  EXPECT_TRUE(bench.calls.empty());
}

TEST(CmuxFocus, StopsSilentlyWhenTheRequestMayNotGoOn) {
  // canContinue is asked before the discovery, after each call and before the focus call.
  for (int allowed = 0; allowed < 4; ++allowed) {
    SCOPED_TRACE(allowed);
    CmuxBench bench;
    int asked = 0;
    EXPECT_FALSE(
        bench.focusCmux(bench.runner(cmuxReply(0, terminalReply(kCmuxSurface)), cmuxReply(0, "")),
                        kCmuxTool, [&] { return asked++ < allowed; }));
    EXPECT_TRUE(bench.log.lines().empty());
    EXPECT_TRUE(bench.focusedSurfaces.empty());
    EXPECT_EQ(bench.calls.size(), allowed <= 0 ? 0u : allowed <= 2 ? 1u : 2u);
  }
}

// Fake cmux tools, run as real child processes.
struct FakeCmuxTools {
  lumaro::test::TemporaryFolder folder;
  lumaro::platform::PosixSpawnChildProcesses processes;

  std::filesystem::path write(const std::string& body) {
    const auto path = folder / "cmux";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
};

TEST(CmuxFocus, ReadsAReplyLargerThanThePipeBuffer) {
  FakeCmuxTools tools;
  const std::string padding(100 * 1024, 'p');
  const auto tool =
      tools.write("if [ \"$2\" = surface.current ]; then printf '%s' '{\"padding\":\"" + padding +
                  "\",\"surface_id\":\"" + kCmuxSurface + "\",\"type\":\"terminal\"}'; fi");
  CmuxBench bench;
  EXPECT_TRUE(bench.focus->focusCmux(
      kCmuxApplication, tool,
      [&](const std::filesystem::path& path, const std::vector<std::string>& arguments,
          lumaro::Duration timeout) {
        return runCmuxCommand(tools.processes, path, arguments, timeout);
      },
      [] { return true; },
      [&](const std::string& surface) {
        bench.focusedSurfaces.push_back(surface);
        return true;
      }));
  EXPECT_EQ(bench.focusedSurfaces, std::vector<std::string>{kCmuxSurface});
  EXPECT_TRUE(bench.log.lines().empty());
}

TEST(CmuxFocus, AToolThatIgnoresTerminationIsATimeOut) {
  FakeCmuxTools tools;
  const auto tool = tools.write("trap '' TERM\nsleep 10");
  CmuxBench bench;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(bench.focus->focusCmux(
      kCmuxApplication, tool,
      [&](const std::filesystem::path& path, const std::vector<std::string>& arguments,
          lumaro::Duration timeout) {
        return runCmuxCommand(tools.processes, path, arguments, timeout);
      },
      [] { return true; }, [](const std::string&) { return true; }));
  // The tool's one-second time-out, not its own ten seconds, ended the run: the kill worked.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(9));
  EXPECT_EQ(bench.log.lines(), CmuxLines{"APP FOCUS failed bundle=com.cmuxterm.app "
                                         "method=cmux_api reason=current_timeout"});
}

TEST(CmuxTerminalChoice, ScoresTheTerminalTextArea) {
  AccessibilityTextCandidate area;
  area.role = "AXTextArea";
  area.description = "Terminal Content Area";
  area.frame = AccessibilityRect{100, 100, 300, 200};
  const AccessibilityRect window{0, 0, 1200, 800};
  EXPECT_EQ(cmuxTerminalCandidateScore(area, window), 306);

  struct Case {
    const char* name;
    bool selected;
    bool focused;
    std::optional<AccessibilityRect> frame;
    std::optional<AccessibilityRect> windowFrame;
    int score;
  };
  const Case cases[] = {
      {"selected and focused", true, true, std::nullopt, window, 1700},
      {"selected", true, false, std::nullopt, window, 700},
      {"focused", false, true, std::nullopt, window, 1200},
      {"large, area capped at 100", false, false, AccessibilityRect{0, 0, 2000, 1000}, window, 400},
      {"outside the window", false, false, AccessibilityRect{1300, 0, 300, 200}, window, 206},
      {"no window frame", false, false, AccessibilityRect{0, 0, 300, 200}, std::nullopt, 206},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccessibilityTextCandidate candidate = area;
    candidate.selectedContext = c.selected;
    candidate.focused = c.focused;
    candidate.frame = c.frame;
    EXPECT_EQ(cmuxTerminalCandidateScore(candidate, c.windowFrame), c.score);
  }

  AccessibilityTextCandidate field = area;
  field.role = "AXTextField";
  AccessibilityTextCandidate disabled = area;
  disabled.enabled = false;
  AccessibilityTextCandidate editor = area;
  editor.description = "Editor";
  EXPECT_EQ(cmuxTerminalCandidateScore(field, window), std::nullopt);
  EXPECT_EQ(cmuxTerminalCandidateScore(disabled, window), std::nullopt);
  EXPECT_EQ(cmuxTerminalCandidateScore(editor, window), std::nullopt);

  // The first of the highest score wins.
  AccessibilityTextCandidate focused = area;
  focused.focused = true;
  EXPECT_EQ(bestCmuxTerminalCandidateIndex({editor, area, focused, focused}, window), 2u);
  EXPECT_EQ(bestCmuxTerminalCandidateIndex({editor, field}, window), std::nullopt);
}

TEST(CmuxTerminalChoice, RecoveryShortcutByWhereTheFocusIs) {
  const AccessibilityRect terminal{0, 0, 600, 800};
  struct Case {
    const char* name;
    std::optional<std::string> role;
    std::optional<AccessibilityRect> focused;
    std::optional<AccessibilityRect> terminal;
    std::optional<std::uint16_t> keyCode;
  };
  const Case cases[] = {
      {"right of the terminal", "AXButton", AccessibilityRect{600, 0, 200, 800}, terminal, 14},
      {"a text input right of it", "AXTextArea", AccessibilityRect{700, 0, 200, 80}, terminal, 14},
      {"another text area", "AXTextArea", AccessibilityRect{100, 0, 200, 80}, terminal, 0},
      {"a text field, no frames", "AXTextField", std::nullopt, std::nullopt, 0},
      {"a button", "AXButton", AccessibilityRect{100, 0, 200, 80}, terminal, std::nullopt},
      {"nothing focused", std::nullopt, std::nullopt, terminal, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cmuxFocusRecoveryShortcutKeyCode(c.role, c.focused, c.terminal), c.keyCode);
  }
}

// A cmux window: the terminal text area, and a text field right of it.
constexpr const char* kCmuxWindow = R"({"name": "window", "role": "AXWindow", "title": "cmux",
  "frame": [0, 0, 1200, 800], "children": [
    {"name": "terminal", "role": "AXTextArea", "description": "terminal content area",
     "frame": [0, 0, 800, 800]},
    {"name": "sidebar", "role": "AXTextField", "placeholder": "Rename", "frame": [800, 0, 400, 40]},
    {"name": "search", "role": "AXTextField", "placeholder": "Find", "frame": [100, 0, 300, 40]}]})";

struct CmuxTerminalScene {
  CmuxBench bench;
  AccessibilityTreeFixture tree{bench.ax, kCmuxProcess, kCmuxWindow};
  lumaro::platform::AccessibilityElement application = bench.ax.applicationElement(kCmuxProcess);
  std::vector<std::pair<std::uint16_t, std::uint64_t>> posted;

  CmuxTerminalScene() {
    bench.ax.setAttribute(application, "AXWindows",
                          {std::vector<AccessibilityValue>{{tree["window"]}}});
  }
  bool focusTerminal() {
    return bench.focus->focusCmuxTerminal(
        kCmuxProcess, [this](std::uint16_t key, std::uint64_t f) { posted.emplace_back(key, f); });
  }
  // The terminal refuses the focus however it is asked.
  void refuseFocus() {
    bench.ax.failWrite(tree["terminal"], "AXFocused");
    bench.ax.failWrite(application, "AXFocusedUIElement");
  }
};

TEST(CmuxTerminalFocusing, FocusesTheTerminalTextArea) {
  CmuxTerminalScene scene;
  EXPECT_TRUE(scene.focusTerminal());
  EXPECT_EQ(axElement(scene.bench.ax, scene.application, "AXFocusedUIElement"),
            scene.tree["terminal"]);
  EXPECT_TRUE(scene.posted.empty());
}

TEST(CmuxTerminalFocusing, FailingToFocusPostsTheRecoveryShortcut) {
  const std::uint64_t commandShift = 0x120000;
  struct Case {
    const char* focused;
    std::vector<std::pair<std::uint16_t, std::uint64_t>> posted;
  };
  const Case cases[] = {
      {"sidebar", {{14, commandShift}}},
      {"search", {{0, commandShift}}},
      {"window", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focused);
    CmuxTerminalScene scene;
    scene.bench.ax.focus(scene.tree[c.focused]);
    scene.refuseFocus();
    EXPECT_FALSE(scene.focusTerminal());
    EXPECT_EQ(scene.posted, c.posted);
  }
}

}  // namespace
}  // namespace kestrune
