#include "Kestrune/keyboard_output/AccessibilityFocusing.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/keyboard_output/AccessibilityReaders.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Kestrune/keyboard_output/RecordedAccessibilityTarget.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/Kestrune/keyboard_output/KeyboardOutputFixture.h"
#include "tests/support/AccessibilityTreeFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::AccessibilityElement;
using lumaro::platform::AccessibilityError;
using lumaro::platform::AccessibilityValue;
using lumaro::platform::SimAccessibility;
using lumaro::platform::text::Utf16Range;
using FocusingLines = std::vector<std::string>;

constexpr std::int32_t kNotesProcess = 510;
constexpr const char* kNotesBundle = "com.example.notes";

struct FocusingBench {
  SimAccessibility ax;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimInputSession events;
  EventTapRunLoop runLoop;
  lumaro::ScopedLogCapture log;
  AccessibilityFocusing focusing{{ax, workspace, events, runLoop}};
  AccessibilityElement application = ax.applicationElement(kNotesProcess);

  FocusingBench() {
    workspace.launchApplication({kNotesProcess, std::string(kNotesBundle), "Notes"});
  }

  AccessibilityElement addField(std::string role = "AXTextArea") {
    return ax.addElement(kNotesProcess, {{"AXRole", {std::move(role)}}, {"AXFocused", {false}}});
  }
  // Runs after every delivery the tap thread was handed so far.
  void flushTapThread() {
    ASSERT_TRUE(runLoop.performAndWait([] {}));
  }
  FocusingLines postedKeys() const {
    FocusingLines keys;
    for (const auto& post : events.posts()) {
      keys.push_back(test::describePostedKey(post.event) +
                     (isApplicationEvent(post.event) ? "" : " unmarked"));
    }
    return keys;
  }
};

const FocusingLines kFocusingEndKeys = {"key_up 55 0x100000", "key_down 125 0",
                                        "key_up 125 0x100000", "key_up 55 0"};

TEST(AccessibilityFocusing, RestoresTheStoredCaretAndFollowsIt) {
  FocusingBench bench;
  const AccessibilityElement field = bench.addField();
  bench.focusing.caretStore().remember({4, 2}, kNotesBundle);
  EXPECT_TRUE(bench.focusing.focusAccessibilityElement(field, bench.application, true, true));

  EXPECT_EQ(bench.ax.writes(field, "AXSelectedTextRange"),
            (std::vector<AccessibilityValue>{{Utf16Range{4, 2}}, {Utf16Range{4, 2}}}));
  EXPECT_EQ(
      bench.log.lines(),
      (FocusingLines{"APP FOCUS caret bundle=com.example.notes role=AXTextArea result=restored",
                     "APP FOCUS caret bundle=com.example.notes role=AXTextArea result=restored",
                     "APP FOCUS caret observer result=observing"}));
  EXPECT_TRUE(bench.postedKeys().empty());
  EXPECT_EQ(bench.focusing.caretObserver().observedElement(), field);
}

TEST(AccessibilityFocusing, SendsTheCaretToTheEndWithoutAStoredOne) {
  FocusingBench bench;
  const AccessibilityElement field = bench.addField();
  EXPECT_TRUE(bench.focusing.focusAccessibilityElement(field, bench.application, true, true));
  FocusingLines twice = kFocusingEndKeys;
  twice.insert(twice.end(), kFocusingEndKeys.begin(), kFocusingEndKeys.end());
  EXPECT_EQ(bench.postedKeys(), twice);
  EXPECT_EQ(
      bench.log.lines(),
      (FocusingLines{"APP FOCUS caret bundle=com.example.notes role=AXTextArea result=end_key_sent",
                     "APP FOCUS caret bundle=com.example.notes role=AXTextArea result=end_key_sent",
                     "APP FOCUS caret observer result=observing"}));
}

TEST(AccessibilityFocusing, PressesWhenSettingTheFocusDoesNotTake) {
  FocusingBench bench;
  const AccessibilityElement button = bench.addField();
  bench.ax.focusOnlyOnPress(button);
  EXPECT_TRUE(bench.focusing.focusAccessibilityElement(button, bench.application, true, false));
  EXPECT_EQ(bench.ax.actionCount(button, "AXPress"), 1);
  EXPECT_TRUE(bench.log.lines().empty());

  // Neither setting nor pressing takes: not focused, nothing followed.
  const AccessibilityElement stubborn = bench.addField();
  bench.ax.failWrite(stubborn, "AXFocused");
  bench.ax.failWrite(bench.application, "AXFocusedUIElement");
  bench.ax.setActions(stubborn, {"AXPress"});
  EXPECT_FALSE(bench.focusing.focusAccessibilityElement(stubborn, bench.application, true, true));
  EXPECT_EQ(bench.ax.actionCount(stubborn, "AXPress"), 1);
  EXPECT_EQ(bench.focusing.caretObserver().observedElement(), std::nullopt);
  EXPECT_EQ(bench.log.lines(),
            (FocusingLines{
                "APP FOCUS caret bundle=com.example.notes role=AXTextArea result=end_key_sent"}));
}

TEST(AccessibilityFocusing, AnAlreadyFocusedElementIsRememberedNotMoved) {
  FocusingBench bench;
  const AccessibilityElement field = bench.addField();
  bench.ax.focus(field);
  EXPECT_TRUE(bench.focusing.focusAccessibilityElement(field, bench.application, true, false));
  EXPECT_EQ(bench.ax.writeCount(field, "AXFocused"), 0);
  EXPECT_TRUE(bench.log.lines().empty());

  // A negative location is not stored but still logged as remembered.
  bench.ax.setAttribute(field, "AXSelectedTextRange", {Utf16Range{-1, 0}});
  EXPECT_TRUE(bench.focusing.focusAccessibilityElement(field, bench.application, true, true));
  EXPECT_EQ(bench.focusing.caretStore().range(kNotesBundle), std::nullopt);
  bench.ax.setAttribute(field, "AXSelectedTextRange", {Utf16Range{7, 0}});
  EXPECT_TRUE(bench.focusing.focusAccessibilityElement(field, bench.application, true, true));
  EXPECT_EQ(bench.focusing.caretStore().range(kNotesBundle), (Utf16Range{7, 0}));
  bench.ax.removeAttribute(field, "AXSelectedTextRange");
  EXPECT_TRUE(bench.focusing.focusAccessibilityElement(field, bench.application, true, true));

  // The same element twice registers nothing new.
  EXPECT_EQ(
      bench.log.lines(),
      (FocusingLines{
          "APP FOCUS caret bundle=com.example.notes role=AXTextArea result=remembered",
          "APP FOCUS caret observer result=observing",
          "APP FOCUS caret bundle=com.example.notes role=AXTextArea result=remembered",
          "APP FOCUS caret bundle=com.example.notes role=AXTextArea result=remember_failed"}));
  EXPECT_EQ(bench.ax.observersOf(field, "AXSelectedTextRangeChanged"), 1);
}

TEST(AccessibilityFocusing, CaretFocusingLinesCarryOtherApplicationsTextsAsTokens) {
  FocusingBench bench;
  const AccessibilityElement field = bench.addField("AX Text\nArea");
  bench.focusing.logComposerCaret("restored", "com.evil app\nX result=ok", field);
  bench.ax.removeAttribute(field, "AXRole");
  bench.focusing.logComposerCaret("restored", "", field);
  bench.focusing.logComposerCaret("restored", "unknown", field);
  EXPECT_EQ(bench.log.lines(),
            (FocusingLines{"APP FOCUS caret bundle=com.evil_app_X_result_ok role=AX_Text_Area "
                           "result=restored",
                           "APP FOCUS caret bundle= role= result=restored",
                           "APP FOCUS caret bundle=unknown role= result=restored"}));
}

TEST(ComposerCaretObserver, CaretMovesUpdateTheStoreSilentlyAndANewElementReplacesTheOld) {
  FocusingBench bench;
  const AccessibilityElement first = bench.addField();
  const AccessibilityElement second = bench.addField();
  ComposerCaretObserver& observer = bench.focusing.caretObserver();
  observer.beginObserving(first, kNotesProcess, kNotesBundle);
  bench.ax.moveCaret(first, {3, 1});
  bench.flushTapThread();
  EXPECT_EQ(bench.focusing.caretStore().range(kNotesBundle), (Utf16Range{3, 1}));
  EXPECT_EQ(bench.log.lines(), (FocusingLines{"APP FOCUS caret observer result=observing"}));

  observer.beginObserving(second, kNotesProcess, kNotesBundle);
  EXPECT_EQ(bench.ax.observersOf(first, "AXSelectedTextRangeChanged"), 0);
  EXPECT_EQ(bench.ax.liveObserverCount(), 1);
  bench.ax.moveCaret(first, {9, 0});  // no longer followed
  bench.ax.moveCaret(second, {5, 0});
  bench.flushTapThread();
  // Two composers of one application share one range, the one written last.
  EXPECT_EQ(bench.focusing.caretStore().range(kNotesBundle), (Utf16Range{5, 0}));
}

TEST(ComposerCaretObserver, FailuresLeaveNothingFollowed) {
  FocusingBench bench;
  const AccessibilityElement field = bench.addField();
  const AccessibilityElement other = bench.addField();
  ComposerCaretObserver& observer = bench.focusing.caretObserver();
  observer.beginObserving(field, kNotesProcess, kNotesBundle);

  bench.ax.failObserverCreation(AccessibilityError{AccessibilityError::kCannotComplete});
  observer.beginObserving(other, kNotesProcess, kNotesBundle);
  EXPECT_EQ(observer.observedElement(), std::nullopt);
  EXPECT_EQ(bench.ax.observersOf(field, "AXSelectedTextRangeChanged"), 0);
  bench.ax.failObserverCreation(std::nullopt);

  bench.ax.failObserverRegistration(AccessibilityError{AccessibilityError::kFailure});
  observer.beginObserving(other, kNotesProcess, kNotesBundle);
  EXPECT_EQ(observer.observedElement(), std::nullopt);
  bench.ax.failObserverRegistration(std::nullopt);

  observer.beginObserving(field, kNotesProcess, kNotesBundle);
  ASSERT_TRUE(bench.runLoop.thread().stop(std::chrono::seconds(5)));
  observer.beginObserving(other, kNotesProcess, kNotesBundle);
  EXPECT_EQ(observer.observedElement(), std::nullopt);
  EXPECT_EQ(bench.ax.liveObserverCount(), 0);
  EXPECT_EQ(bench.log.lines(), (FocusingLines{"APP FOCUS caret observer result=observing",
                                              "APP FOCUS caret observer result=create_failed",
                                              "APP FOCUS caret observer result=add_failed",
                                              "APP FOCUS caret observer result=observing",
                                              "APP FOCUS caret observer result=schedule_failed"}));
  // An empty key never reaches the store.
  bench.focusing.caretStore().remember({1, 1}, "");
  EXPECT_EQ(bench.focusing.caretStore().range(""), std::nullopt);
}

// Two windows of the notes application, the target's field recorded in "Notes".
constexpr const char* kRecordedTargetWindows = R"({"role": "AXApplication", "children": [
  {"name": "other", "role": "AXWindow", "title": "Other", "frame": [0, 0, 1000, 800],
   "children": [
     {"name": "byIdentifier", "role": "AXTextArea", "identifier": "notes-body", "title": "Body",
      "frame": [500, 0, 500, 400]},
     {"name": "byTexts", "role": "AXTextArea", "placeholder": "Write here", "title": "Body",
      "description": "Main text", "help": "Help me", "frame": [500, 0, 500, 400]}]},
  {"name": "notes", "role": "AXWindow", "title": "Notes", "frame": [0, 0, 1000, 800],
   "children": [
     {"name": "byPlace", "role": "AXTextArea", "placeholder": "Write here",
      "description": "Main text", "help": "Help me", "frame": [0, 0, 500, 400]}]}]})";

AccessibilityFocusTarget notesTarget() {
  AccessibilityFocusTarget target;
  target.role = "AXTextArea";
  target.identifier = "notes-body";
  target.title = "Body";
  target.placeholder = "Write here";
  target.description = "Main text";
  target.help = "Help me";
  target.windowTitle = "Notes";
  target.normalizedFrame = NormalizedAccessibilityFrame{0, 0, 0.5, 0.5};
  return target;
}

TEST(RecordedTargetFocusing, TheFixtureScoresAsItsNamesSay) {
  FocusingBench bench;
  AccessibilityTreeFixture tree(bench.ax, kNotesProcess, kRecordedTargetWindows);
  std::map<std::uint64_t, int> scores;
  for (const char* window : {"other", "notes"}) {
    for (const auto& match : accessibilityTextCandidates(bench.ax, tree[window])) {
      scores[match.element.identity()] = *recordedAccessibilityCandidateScore(
          match.snapshot, notesTarget(), axString(bench.ax, tree[window], "AXTitle"),
          axFrame(bench.ax, tree[window]));
    }
  }
  EXPECT_EQ(scores[tree["byIdentifier"].identity()], 700);
  EXPECT_EQ(scores[tree["byTexts"].identity()], 660);
  EXPECT_EQ(scores[tree["byPlace"].identity()], 680);
}

TEST(RecordedTargetFocusing, FocusesOnlyAClearWinner) {
  // byIdentifier scores 500 + 140 + 60 = 700, byTexts 220 + 140 + 140 + 100 + 60 = 660 and
  // byPlace 220 + 140 + 100 + 100 + 120 = 680.
  struct Case {
    const char* name;
    std::vector<const char*> present;
    const char* focused;
  };
  const Case cases[] = {
      {"700 against 680: too close", {"byIdentifier", "byPlace"}, nullptr},
      {"700 against 660: the first", {"byIdentifier", "byTexts"}, "byIdentifier"},
      {"one alone", {"byPlace"}, "byPlace"},
      {"none", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FocusingBench bench;
    AccessibilityTreeFixture tree(bench.ax, kNotesProcess, kRecordedTargetWindows);
    bench.ax.setAttribute(bench.application, "AXWindows",
                          {std::vector<AccessibilityValue>{{tree["other"]}, {tree["notes"]}}});
    for (const char* name : {"byIdentifier", "byTexts", "byPlace"}) {
      if (std::ranges::find_if(c.present, [&](const char* p) { return std::string(p) == name; }) ==
          c.present.end()) {
        bench.ax.setAttribute(tree[name], "AXRole", {std::string("AXStaticText")});
      }
    }
    EXPECT_EQ(bench.focusing.focusRecordedAccessibilityTarget(notesTarget(), kNotesProcess),
              c.focused != nullptr);
    const auto focused = axElement(bench.ax, bench.application, "AXFocusedUIElement");
    EXPECT_EQ(focused, c.focused ? std::optional(tree[c.focused]) : std::nullopt);
  }
}

// A settings window with the notes field focused in it.
constexpr const char* kCaptureWindow = R"({"name": "window", "role": "AXWindow", "title": "Notes",
  "frame": [100, 100, 1000, 800], "children": [
    {"name": "pane", "role": "AXGroup", "description": "Editor", "children": [
      {"name": "field", "role": "AXTextArea", "identifier": "notes-body",
       "placeholder": "Write here", "frame": [150, 500, 400, 40]}]}]})";

struct CaptureScene {
  FocusingBench bench;
  AccessibilityTreeFixture tree{bench.ax, kNotesProcess, kCaptureWindow};
  CaptureScene() { bench.ax.focus(tree["field"]); }
};

TEST(FocusedTargetCapture, RecordsTheFieldWithItsContextAndPlace) {
  CaptureScene scene;
  AccessibilityFocusTarget expected;
  expected.role = "AXTextArea";
  expected.identifier = "notes-body";
  expected.placeholder = "Write here";
  expected.context = "Editor Notes";
  expected.windowTitle = "Notes";
  expected.normalizedFrame = NormalizedAccessibilityFrame{0.05, 0.5, 0.4, 0.05};
  EXPECT_EQ(scene.bench.focusing.captureFocusedAccessibilityTarget(kNotesBundle), expected);

  // Without its "AXWindow" the field has no window title nor place; the walk still meets the
  // window among its ancestors.
  scene.bench.ax.removeAttribute(scene.tree["field"], "AXWindow");
  expected.windowTitle = "";
  expected.normalizedFrame = std::nullopt;
  EXPECT_EQ(scene.bench.focusing.captureFocusedAccessibilityTarget(kNotesBundle), expected);

  // An unreadable "AXEnabled" does not refuse the field.
  scene.bench.ax.failAttribute(scene.tree["field"], "AXEnabled");
  EXPECT_EQ(scene.bench.focusing.captureFocusedAccessibilityTarget(kNotesBundle), expected);
}

TEST(FocusedTargetCapture, RefusesWhatMayNotBeRecorded) {
  struct Case {
    const char* name;
    void (*change)(CaptureScene&);
    const char* bundle = kNotesBundle;
  };
  const Case cases[] = {
      {"not trusted", [](CaptureScene& s) { s.bench.ax.setTrusted(false); }},
      {"nothing focused", [](CaptureScene& s) { s.bench.ax.clearFocus(); }},
      {"another application", [](CaptureScene&) {}, "com.example.mail"},
      {"no process", [](CaptureScene& s) { s.bench.ax.failProcessIdentifier(s.tree["field"]); }},
      {"not running", [](CaptureScene& s) { s.bench.workspace.quitApplication(kNotesProcess); }},
      {"not a text input",
       [](CaptureScene& s) {
         s.bench.ax.setAttribute(s.tree["field"], "AXRole", {std::string("AXButton")});
       }},
      {"disabled",
       [](CaptureScene& s) { s.bench.ax.setAttribute(s.tree["field"], "AXEnabled", {false}); }},
      {"sensitive placeholder",
       [](CaptureScene& s) {
         s.bench.ax.setAttribute(s.tree["field"], "AXPlaceholderValue",
                                 {std::string("Enter API Key")});
       }},
      {"sensitive title",
       [](CaptureScene& s) {
         s.bench.ax.setAttribute(s.tree["field"], "AXTitle", {std::string("银行卡号")});
       }},
      {"says nothing",
       [](CaptureScene& s) {
         for (const char* name : {"field", "pane", "window"}) {
           for (const char* attribute :
                {"AXIdentifier", "AXPlaceholderValue", "AXTitle", "AXDescription"}) {
             s.bench.ax.removeAttribute(s.tree[name], attribute);
           }
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureScene scene;
    c.change(scene);
    EXPECT_EQ(scene.bench.focusing.captureFocusedAccessibilityTarget(c.bundle), std::nullopt);
  }
}

TEST(ManualAccessibility, LogsEveryFirstAttemptAndLaterOnlyTheFirstSuccess) {
  FocusingBench bench;
  EXPECT_TRUE(bench.focusing.announceManualAccessibility(kNotesProcess, kNotesBundle, 0));
  EXPECT_TRUE(bench.focusing.announceManualAccessibility(kNotesProcess, kNotesBundle, 1));
  EXPECT_TRUE(bench.focusing.announceManualAccessibility(kNotesProcess, kNotesBundle, 0));

  // Unsupported, then the enhanced interface takes.
  constexpr std::int32_t kChromium = 520;
  const AccessibilityElement chromium = bench.ax.applicationElement(kChromium);
  bench.ax.failWrite(chromium, "AXManualAccessibility",
                     {AccessibilityError::kAttributeUnsupported});
  EXPECT_TRUE(bench.focusing.announceManualAccessibility(kChromium, "org.chromium", 2));
  EXPECT_TRUE(bench.focusing.announceManualAccessibility(kChromium, "org.chromium", 3));
  EXPECT_EQ(bench.ax.writeCount(chromium, "AXEnhancedUserInterface"), 2);

  // Failures: only attempt 0 says so.
  constexpr std::int32_t kLocked = 530;
  const AccessibilityElement locked = bench.ax.applicationElement(kLocked);
  bench.ax.failWrite(locked, "AXManualAccessibility", {-25201});
  EXPECT_FALSE(bench.focusing.announceManualAccessibility(kLocked, "com.locked\napp", 1));
  EXPECT_FALSE(bench.focusing.announceManualAccessibility(kLocked, "com.locked\napp", 0));
  bench.ax.failWrite(locked, "AXManualAccessibility", {AccessibilityError::kAttributeUnsupported});
  bench.ax.failWrite(locked, "AXEnhancedUserInterface", {AccessibilityError::kNotTrusted});
  EXPECT_FALSE(bench.focusing.announceManualAccessibility(kLocked, "com.locked", 0));

  EXPECT_EQ(
      bench.log.lines(),
      (FocusingLines{
          "APP FOCUS manual_accessibility bundle=com.example.notes attempt=0 result=success",
          "APP FOCUS manual_accessibility bundle=com.example.notes attempt=0 result=success",
          "APP FOCUS manual_accessibility bundle=org.chromium attempt=2 "
          "result=fallback_enhanced_success",
          "APP FOCUS manual_accessibility bundle=com.locked_app attempt=0 result=error_-25201",
          "APP FOCUS manual_accessibility bundle=com.locked attempt=0 "
          "result=fallback_enhanced_api_disabled"}));
}

TEST(ManualAccessibility, TheMemoryOfAnnouncedProcessesStartsAfreshAtSixtyFour) {
  FocusingBench bench;
  for (std::int32_t process = 1000; process < 1064; ++process) {
    bench.focusing.announceManualAccessibility(process, "com.example.many", 1);
  }
  bench.log.clear();
  bench.focusing.announceManualAccessibility(1000, "com.example.many", 1);  // still known
  bench.focusing.announceManualAccessibility(2000, "com.example.new", 1);   // empties first
  bench.focusing.announceManualAccessibility(1001, "com.example.many", 1);  // forgotten
  EXPECT_EQ(bench.log.lines(),
            (FocusingLines{
                "APP FOCUS manual_accessibility bundle=com.example.new attempt=1 result=success",
                "APP FOCUS manual_accessibility bundle=com.example.many attempt=1 "
                "result=success"}));
}

TEST(ManualAccessibility, ResultNames) {
  const std::pair<std::int32_t, std::string> names[] = {{0, "success"},
                                                        {-25211, "api_disabled"},
                                                        {-25208, "not_implemented"},
                                                        {-25205, "attribute_unsupported"},
                                                        {-25204, "cannot_complete"},
                                                        {-25202, "invalid_element"},
                                                        {-25200, "error_-25200"}};
  for (const auto& [code, name] : names) {
    EXPECT_EQ(manualAccessibilityResultName(code), name);
  }
  EXPECT_EQ(manualAccessibilityResultToken(-25205, std::nullopt), "attribute_unsupported");
  EXPECT_EQ(manualAccessibilityResultToken(-25205, 0), "fallback_enhanced_success");
}

}  // namespace
}  // namespace kestrune
