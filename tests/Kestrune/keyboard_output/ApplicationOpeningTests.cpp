#include "Kestrune/keyboard_output/ApplicationOpening.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/keyboard_output/AccessibilityFocusing.h"
#include "Kestrune/keyboard_output/ApplicationFocusRequestGate.h"
#include "Kestrune/keyboard_output/ApplicationLauncher.h"
#include "Kestrune/keyboard_output/ComposerFocusRequests.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/child_process/sim/SimChildProcesses.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"
#include "tests/support/AccessibilityTreeFixture.h"
#include "tests/support/keyboard_output/RecordingApplicationFocuser.h"

namespace kestrune {
namespace {

using OpeningLines = std::vector<std::string>;
using lumaro::platform::RunningApplication;

constexpr std::int32_t kOpeningCodexProcess = 300;
constexpr std::int32_t kOpeningChromeProcess = 301;
constexpr std::int32_t kOpeningCustomProcess = 302;
constexpr const char* kOpeningCustomBundle = "com.example.editor";

// An editor window whose body is the recorded input field.
constexpr const char* kOpeningEditorWindow = R"({"name": "window", "role": "AXWindow",
  "title": "Draft", "frame": [0, 0, 1000, 800], "children": [
    {"name": "body", "role": "AXTextArea", "identifier": "body-editor", "focused": false,
     "frame": [20, 100, 900, 600]}]})";

// The diagnostic log while it lives: every line, and every line with the virtual time since the
// clock's reading at the start in whole milliseconds. Any thread.
class TimedOpeningLog final : public lumaro::LogSink {
 public:
  explicit TimedOpeningLog(const lumaro::VirtualClock& clock)
      : clock_(clock), start_(clock.uptime()) {}

  void write(std::string line) override {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(clock_.uptime() - start_).count();
    std::lock_guard lock(mutex_);
    timed_.emplace_back(ms, line);
    lines_.push_back(std::move(line));
  }
  OpeningLines lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Forgets the lines, but not their timed record.
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }
  std::vector<std::pair<std::int64_t, std::string>> timedLines() const {
    std::lock_guard lock(mutex_);
    return timed_;
  }

 private:
  const lumaro::VirtualClock& clock_;
  lumaro::MonotonicTime start_;
  mutable std::mutex mutex_;
  OpeningLines lines_;
  std::vector<std::pair<std::int64_t, std::string>> timed_;
};

// The opening with its focus queue and main queue on one virtual clock, the workspace's open
// completions waiting until the test delivers them, and every line and key press recorded.
struct OpeningBench {
  lumaro::VirtualMainQueue main;
  lumaro::VirtualWorkQueue focusQueue{main.virtualClock()};
  lumaro::platform::SimAccessibility ax;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimInputSession events;
  lumaro::platform::SimChildProcesses processes;
  EventTapRunLoop runLoop;
  lumaro::MonotonicTime start = main.virtualClock().uptime();
  TimedOpeningLog log{main.virtualClock()};
  lumaro::ScopedLogSink logGuard{log};
  AccessibilityFocusing focusing{{ax, workspace, events, runLoop}};
  ApplicationFocusRequestGate gate;
  std::shared_ptr<ComposerFocusRequests> composer = ComposerFocusRequests::create(
      {ax, workspace, events, focusing, processes, focusQueue, main, {}, 1, {}});
  std::vector<std::pair<std::uint16_t, std::uint64_t>> postedKeys;
  std::shared_ptr<ApplicationOpening> opening = ApplicationOpening::create(
      {ax, workspace, gate, focusing, *composer, focusQueue, main,
       [this](std::uint16_t key, std::uint64_t flags) { postedKeys.emplace_back(key, flags); }});
  // The host's launcher over the simulated workspace.
  WorkspaceApplicationLauncher launcher{workspace, *opening, std::nullopt};

  OpeningBench() {
    workspace.installApplication("com.openai.codex", "/Applications/Codex.app");
    workspace.installApplication("com.google.Chrome", "/Applications/Google Chrome.app");
    workspace.installApplication(kOpeningCustomBundle, "/Applications/Editor.app");
  }
  std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(main.virtualClock().uptime() -
                                                                 start)
        .count();
  }
  void inFront(std::int32_t process, const char* bundle) {
    workspace.launchApplication(RunningApplication{process, bundle, "App"});
    workspace.activateApplication(process);
  }
  void advance(lumaro::Duration by) {
    lumaro::VirtualWorkQueue::advanceAll(main, {&focusQueue}, by);
  }
  // Lines other than the accessibility announcements of the focusing below.
  OpeningLines lines() const {
    OpeningLines lines = log.lines();
    std::erase_if(lines, [](const std::string& line) {
      return line.starts_with("APP FOCUS manual_accessibility");
    });
    return lines;
  }
  CustomApplicationProfile profile(CustomApplicationFocusStrategy strategy) const {
    CustomApplicationProfile profile;
    profile.bundleIdentifier = kOpeningCustomBundle;
    profile.applicationPath = "/Applications/Editor.app";
    profile.focusStrategy = strategy;
    return profile;
  }
};

TEST(ApplicationOpening, PresetInFrontIsFocusedWithoutOpening) {
  OpeningBench bench;
  bench.inFront(kOpeningCodexProcess, "com.openai.codex");
  bench.ax.setTrusted(false);
  const auto id = bench.gate.nextRequestID();
  bench.opening->open(PresetApplication::codex, id, bench.launcher, *bench.opening);
  EXPECT_TRUE(bench.workspace.openRequests().empty());
  EXPECT_EQ(bench.lines(),
            OpeningLines{"APP ACTION skipped bundle=com.openai.codex reason=already_frontmost"});
  bench.advance(std::chrono::milliseconds(0));  // composer attempt 0 runs at once
  EXPECT_EQ(bench.lines().back(),
            "APP FOCUS skipped bundle=com.openai.codex method=accessibility reason=not_trusted");

  OpeningBench chrome;
  chrome.inFront(kOpeningChromeProcess, "com.google.Chrome");
  chrome.opening->open(PresetApplication::chrome, chrome.gate.nextRequestID(), chrome.launcher,
                       *chrome.opening);
  chrome.advance(std::chrono::seconds(2));
  EXPECT_EQ(chrome.lines(),
            OpeningLines{"APP ACTION skipped bundle=com.google.Chrome reason=already_frontmost"});
  EXPECT_TRUE(chrome.workspace.openRequests().empty());
}

TEST(ApplicationOpening, PresetOpensAndFocusesOnlyAfterASuccessfulOpen) {
  OpeningBench bench;
  test::RecordingApplicationFocuser focuser;
  bench.opening->open(PresetApplication::codex, 7, bench.launcher, focuser);
  ASSERT_EQ(bench.workspace.openRequests().size(), 1u);
  EXPECT_TRUE(bench.workspace.openRequests()[0].activates);
  EXPECT_FALSE(bench.workspace.openRequests()[0].createsNewApplicationInstance);
  EXPECT_TRUE(bench.lines().empty());  // until the workspace's callback queue runs
  bench.workspace.deliverCallbacks();
  EXPECT_EQ(bench.lines(), OpeningLines{"APP ACTION opened bundle=com.openai.codex"});
  EXPECT_EQ(
      focuser.focused(),
      (std::vector<test::RecordingApplicationFocuser::Focus>{
          {"com.openai.codex", bench.workspace.frontmostApplication()->processIdentifier, 7}}));

  bench.log.clear();
  bench.workspace.clearFrontmostApplication();
  bench.workspace.failNextOpen({"NSCocoaErrorDomain", 4});
  bench.opening->open(PresetApplication::chrome, 8, bench.launcher, focuser);
  bench.workspace.deliverCallbacks();
  bench.workspace.failNextOpen({"NSOSStatusErrorDomain", -10810});
  bench.opening->open(PresetApplication::codex, 9, bench.launcher, focuser);
  bench.opening->open(PresetApplication::slack, 10, bench.launcher, focuser);  // not installed
  bench.workspace.deliverCallbacks();
  EXPECT_EQ(
      bench.lines(),
      (OpeningLines{"APP ACTION failed bundle=com.google.Chrome error_domain=NSCocoaErrorDomain "
                    "error_code=4",
                    "APP ACTION unavailable bundle=com.tinyspeck.slackmacgap",
                    "APP ACTION failed bundle=com.openai.codex error_domain=NSOSStatusErrorDomain "
                    "error_code=-10810"}));
  EXPECT_EQ(focuser.focused().size(), 1u);
}

TEST(ApplicationOpening, ShortcutStrategyWithoutShortcutRetriesEightTimesThenFails) {
  OpeningBench bench;
  bench.inFront(kOpeningCustomProcess, kOpeningCustomBundle);
  const auto id = bench.gate.nextRequestID();
  bench.opening->focusCustomApplication(
      bench.profile(CustomApplicationFocusStrategy::keyboardShortcut), kOpeningCustomProcess, id);
  bench.advance(std::chrono::milliseconds(1399));
  EXPECT_TRUE(bench.lines().empty());
  bench.advance(std::chrono::milliseconds(1));
  EXPECT_EQ(bench.log.timedLines(), (std::vector<std::pair<std::int64_t, std::string>>{
                                        {1400,
                                         "APP FOCUS failed bundle=com.example.editor method=custom "
                                         "reason=target_not_focused"}}));
  bench.advance(std::chrono::seconds(2));
  EXPECT_EQ(bench.lines().size(), 1u);
  EXPECT_TRUE(bench.postedKeys.empty());
}

TEST(ApplicationOpening, CustomStrategyOutcomesOnceTheTargetIsInFront) {
  {
    SCOPED_TRACE("the shortcut is posted with its event flags");
    OpeningBench bench;
    bench.inFront(kOpeningCustomProcess, kOpeningCustomBundle);
    auto profile = bench.profile(CustomApplicationFocusStrategy::keyboardShortcut);
    profile.focusShortcut =
        CustomKeyboardShortcut::withModifierFlags(37, ModifierFlags::command, "L");
    // The target comes to the front only after the first attempt.
    bench.workspace.activateApplication(kOpeningCodexProcess);
    bench.workspace.clearFrontmostApplication();
    bench.opening->focusCustomApplication(profile, kOpeningCustomProcess,
                                          bench.gate.nextRequestID());
    bench.advance(std::chrono::milliseconds(100));
    EXPECT_TRUE(bench.postedKeys.empty());
    bench.workspace.activateApplication(kOpeningCustomProcess);
    bench.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(bench.postedKeys, (std::vector<std::pair<std::uint16_t, std::uint64_t>>{
                                    {37, profile.focusShortcut->cgEventFlags()}}));
    EXPECT_EQ(bench.log.timedLines(),
              (std::vector<std::pair<std::int64_t, std::string>>{
                  {200, "APP FOCUS succeeded bundle=com.example.editor method=custom_shortcut"}}));
  }
  {
    SCOPED_TRACE("without trust: one skip line and no retry");
    OpeningBench bench;
    bench.inFront(kOpeningCustomProcess, kOpeningCustomBundle);
    bench.ax.setTrusted(false);
    bench.opening->focusCustomApplication(
        bench.profile(CustomApplicationFocusStrategy::recordedAccessibility), kOpeningCustomProcess,
        bench.gate.nextRequestID());
    bench.advance(std::chrono::seconds(3));
    EXPECT_EQ(bench.log.lines(),
              OpeningLines{"APP FOCUS skipped bundle=com.example.editor method=custom "
                           "reason=not_trusted"});
  }
  {
    SCOPED_TRACE("a newer request ends the older one silently");
    OpeningBench bench;
    bench.opening->focusCustomApplication(
        bench.profile(CustomApplicationFocusStrategy::keyboardShortcut), kOpeningCustomProcess,
        bench.gate.nextRequestID());
    bench.advance(std::chrono::milliseconds(500));
    bench.gate.nextRequestID();
    bench.advance(std::chrono::seconds(3));
    EXPECT_TRUE(bench.lines().empty());
    EXPECT_EQ(bench.focusQueue.pendingCount(), 0u);
  }
}

TEST(ApplicationOpening, CustomOpeningLogsAndHandsOverToItsStrategy) {
  {
    SCOPED_TRACE("focus not allowed: opened, then verification pending");
    OpeningBench bench;
    test::RecordingApplicationFocuser focuser;
    bench.opening->open(bench.profile(CustomApplicationFocusStrategy::keyboardShortcut), 1,
                        bench.launcher, focuser, false);
    bench.workspace.deliverCallbacks();
    EXPECT_EQ(bench.lines(),
              (OpeningLines{"APP ACTION opened bundle=com.example.editor custom=true",
                            "APP ACTION focus skipped bundle=com.example.editor custom=true "
                            "reason=verification_pending"}));
    EXPECT_TRUE(focuser.focused().empty());
    bench.log.clear();
    bench.workspace.quitApplication(bench.workspace.frontmostApplication()->processIdentifier);
    bench.opening->open(bench.profile(CustomApplicationFocusStrategy::keyboardShortcut), 2,
                        bench.launcher, focuser, true);
    bench.workspace.deliverCallbacks();
    EXPECT_EQ(bench.lines(),
              OpeningLines{"APP ACTION opened bundle=com.example.editor custom=true"});
    EXPECT_EQ(focuser.focused().size(), 1u);
  }
  {
    SCOPED_TRACE("already in front with strategy none: only the skip line");
    OpeningBench bench;
    bench.inFront(kOpeningCustomProcess, kOpeningCustomBundle);
    bench.opening->open(bench.profile(CustomApplicationFocusStrategy::none),
                        bench.gate.nextRequestID(), bench.launcher, *bench.opening, true);
    bench.advance(std::chrono::seconds(2));
    EXPECT_EQ(bench.lines(), OpeningLines{"APP ACTION skipped bundle=com.example.editor "
                                          "reason=already_frontmost custom=true"});
  }
  {
    SCOPED_TRACE("unavailable, and an open error");
    OpeningBench bench;
    auto missing = bench.profile(CustomApplicationFocusStrategy::none);
    missing.bundleIdentifier = "com.example.missing";
    missing.applicationPath = "";
    bench.opening->open(missing, 1, bench.launcher, *bench.opening, true);
    bench.workspace.failNextOpen({"NSCocoaErrorDomain", 260});
    bench.opening->open(bench.profile(CustomApplicationFocusStrategy::none), 2, bench.launcher,
                        *bench.opening, true);
    bench.workspace.deliverCallbacks();
    EXPECT_EQ(bench.lines(),
              (OpeningLines{"APP ACTION unavailable bundle=com.example.missing custom=true",
                            "APP ACTION failed bundle=com.example.editor custom=true "
                            "error_domain=NSCocoaErrorDomain error_code=260"}));
  }
}

TEST(ApplicationOpening, ImportedBundleIdentifiersAreLoggedAsTokens) {
  OpeningBench bench;
  auto profile = bench.profile(CustomApplicationFocusStrategy::none);
  profile.bundleIdentifier = "x y";
  profile.applicationPath = "";
  bench.opening->open(profile, 1, bench.launcher, *bench.opening, true);
  profile.bundleIdentifier = "a\nAPP ACTION opened bundle=forged";
  bench.opening->open(profile, 2, bench.launcher, *bench.opening, true);
  profile.bundleIdentifier = "";
  bench.opening->logCustomApplicationFocusSkipped(profile);
  EXPECT_EQ(bench.lines(),
            (OpeningLines{"APP ACTION unavailable bundle=x_y custom=true",
                          "APP ACTION unavailable bundle=a_APP_ACTION_opened_bundle_forged "
                          "custom=true",
                          "APP ACTION focus skipped bundle= custom=true "
                          "reason=verification_pending"}));
}

TEST(ApplicationOpening, ResolvesTheCustomPathOnlyWhenItsBundleMatches) {
  OpeningBench bench;
  auto profile = bench.profile(CustomApplicationFocusStrategy::none);
  profile.applicationPath = "/Users/me/Editor Copy.app";
  bench.workspace.placeApplicationBundle(profile.applicationPath, "com.example.other");
  EXPECT_EQ(bench.opening->resolveCustomApplicationURL(profile),
            std::filesystem::path("/Applications/Editor.app"));
  bench.workspace.placeApplicationBundle(profile.applicationPath, kOpeningCustomBundle);
  EXPECT_EQ(bench.opening->resolveCustomApplicationURL(profile),
            std::filesystem::path(profile.applicationPath));
  profile.bundleIdentifier = "com.example.gone";
  EXPECT_EQ(bench.opening->resolveCustomApplicationURL(profile), std::nullopt);
}

TEST(ApplicationOpening, InputTestTriesTheRecordedTarget500MsAfterTheOpen) {
  OpeningBench bench;
  std::vector<std::pair<std::int64_t, bool>> results;
  auto record = [&bench, &results](bool result) { results.emplace_back(bench.nowMs(), result); };

  bench.opening->testCustomApplicationInput(bench.profile(CustomApplicationFocusStrategy::none),
                                            record);
  EXPECT_EQ(results, (std::vector<std::pair<std::int64_t, bool>>{{0, false}}));
  EXPECT_TRUE(bench.workspace.openRequests().empty());

  results.clear();
  bench.workspace.launchApplication(
      RunningApplication{kOpeningCustomProcess, kOpeningCustomBundle, "Editor"});
  AccessibilityTreeFixture tree(bench.ax, kOpeningCustomProcess, kOpeningEditorWindow);
  bench.ax.setAttribute(bench.ax.applicationElement(kOpeningCustomProcess), "AXWindows",
                        {std::vector<lumaro::platform::AccessibilityValue>{{tree.root()}}});
  auto profile = bench.profile(CustomApplicationFocusStrategy::recordedAccessibility);
  AccessibilityFocusTarget target;
  target.role = "AXTextArea";
  target.identifier = "body-editor";
  target.windowTitle = "Draft";
  profile.accessibilityTarget = target;
  bench.opening->testCustomApplicationInput(profile, record);
  ASSERT_EQ(bench.workspace.openRequests().size(), 1u);
  bench.workspace.deliverCallbacks();
  bench.advance(std::chrono::milliseconds(499));
  EXPECT_FALSE(*bench.ax.attributeValue(tree["body"], "AXFocused").value()->boolean());
  bench.advance(std::chrono::milliseconds(1));
  EXPECT_TRUE(*bench.ax.attributeValue(tree["body"], "AXFocused").value()->boolean());
  EXPECT_EQ(results, (std::vector<std::pair<std::int64_t, bool>>{{500, true}}));

  results.clear();
  bench.workspace.failNextOpen({"NSCocoaErrorDomain", 4});
  bench.opening->testCustomApplicationInput(profile, record);
  bench.workspace.deliverCallbacks();
  EXPECT_EQ(results, (std::vector<std::pair<std::int64_t, bool>>{{500, false}}));
  EXPECT_EQ(bench.focusQueue.pendingCount(), 0u);
}

}  // namespace
}  // namespace kestrune
