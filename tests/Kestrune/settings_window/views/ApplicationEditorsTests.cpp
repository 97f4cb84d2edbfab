// The application detail panel's three editors over a window on a real settings store, the real
// opening of applications on a simulated workspace, a simulated click monitor and pointer, and
// scripted captures and test scrolls, all on the virtual main queue: the focus shortcut's
// recording, the recording and test of the focused input, and the scroll region's learning,
// tests and reset; with the editors' presenters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/settings_window/SettingsApplicationInputLearning.h"
#include "Kestrune/settings_window/SettingsApplicationProfiles.h"
#include "Kestrune/settings_window/SettingsApplicationShortcutEditor.h"
#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"
#include "Kestrune/settings_window/SettingsScrollRegionEditor.h"
#include "Kestrune/settings_window/views/ApplicationEditorsPresenter.h"
#include "tests/support/AccessibilityTreeFixture.h"
#include "tests/support/settings_window/ApplicationEditorsFixture.h"

namespace kestrune::test {
namespace {

using LearningState = CustomApplicationLearningState;
using lumaro::platform::MouseButtonKind;
using lumaro::platform::ScreenPoint;

constexpr std::string_view kEditorsPendingKey = "portableTransferPendingApplications";

CustomKeyboardShortcut editorsShortcut() {
  return CustomKeyboardShortcut{.keyCode = 37, .modifierFlagsRawValue = 0x100000, .keyLabel = "L"};
}

class ApplicationShortcutEditorTest : public ApplicationEditorsTest {
 protected:
  ApplicationShortcutEditorTest() { makeView(); }

  SettingsApplicationShortcutEditor& shortcutEditor() { return view->applicationShortcutEditor(); }
  ApplicationShortcutEditorLayout shortcutLayout(const CustomApplicationProfile& profile) {
    return applicationShortcutEditorLayout(
        *stored(profile), view->applications().applicationShortcutCaptureProfileID.get(),
        view->mapping().shortcutCaptureFeedback.get(), texts);
  }
};

TEST_F(ApplicationShortcutEditorTest, OneRecordingRunsInTheWholeWindow) {
  const ShortcutEditingTarget binding{RemoteButton::ok, ButtonTrigger::singleClick};
  view->bindingEditor().startShortcutRecording(binding);
  view->mapping().shortcutCaptureFeedback =
      ShortcutCaptureFeedback{binding.id(), ShortcutCaptureFeedback::Succeeded{}};

  shortcutEditor().startApplicationShortcutRecording(editor.id);
  EXPECT_EQ(view->mapping().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_EQ(view->mapping().shortcutCaptureFeedback.get(), std::nullopt);
  EXPECT_TRUE(shortcutLayout(editor).recording);

  shortcutEditor().startApplicationShortcutRecording(mail.id);
  EXPECT_FALSE(shortcutLayout(editor).recording) << "A shows its idle row again";
  EXPECT_TRUE(shortcutLayout(mail).recording);

  // Recording on the mapping page ends the page's, as hiding the window does.
  view->bindingEditor().startShortcutRecording(binding);
  EXPECT_FALSE(shortcutLayout(mail).recording);
  shortcutEditor().startApplicationShortcutRecording(mail.id);
  view->disappeared();
  EXPECT_FALSE(shortcutLayout(mail).recording);

  shortcutEditor().startApplicationShortcutRecording(mail.id);
  shortcutEditor().cancelApplicationShortcutRecording();
  EXPECT_FALSE(shortcutLayout(mail).recording);
}

TEST_F(ApplicationShortcutEditorTest, ACaptureIsStoredOnItsProfileAndReportedUnderItsEditor) {
  const auto idle = shortcutLayout(mail);
  EXPECT_EQ(idle.contextID, "application-" + mail.id.uuidString());
  EXPECT_EQ(idle.recordTitleKey, "shortcut.action.record");
  EXPECT_EQ(idle.fieldSymbol, "keyboard");
  EXPECT_EQ(idle.fieldTitle, texts.text("shortcut.editor.not_recorded"));
  EXPECT_FALSE(idle.clearEnabled) << "nothing to clear";

  shortcutEditor().startApplicationShortcutRecording(mail.id);
  shortcutEditor().applicationShortcutCaptured(mail.id, editorsShortcut());
  EXPECT_EQ(stored(mail)->focusShortcut, editorsShortcut());
  EXPECT_EQ(stored(mail)->focusStrategy, CustomApplicationFocusStrategy::none)
      << "the strategy is the panel's";
  EXPECT_EQ(log.lines(),
            std::vector<std::string>{"SHORTCUT CAPTURE completed target=application_focus"});

  const auto done = shortcutLayout(mail);
  EXPECT_FALSE(done.recording);
  EXPECT_EQ(done.recordTitleKey, "shortcut.action.record_again");
  EXPECT_EQ(done.fieldSymbol, "keyboard.badge.checkmark");
  EXPECT_EQ(done.fieldTitle, editorsShortcut().displayName(texts));
  EXPECT_TRUE(done.clearEnabled);
  ASSERT_TRUE(done.feedback);
  EXPECT_EQ(done.feedback->textKey, "shortcut.editor.success");
  EXPECT_EQ(shortcutLayout(editor).feedback, std::nullopt) << "only under its own editor";

  // A recording on another profile clears the line.
  shortcutEditor().startApplicationShortcutRecording(editor.id);
  EXPECT_EQ(shortcutLayout(mail).feedback, std::nullopt);

  shortcutEditor().clearApplicationShortcut(mail);
  EXPECT_EQ(stored(mail)->focusShortcut, std::nullopt);
  EXPECT_FALSE(shortcutLayout(mail).clearEnabled);
}

TEST_F(ApplicationShortcutEditorTest, ACaptureAfterTheProfileWentChangesAndLogsNothing) {
  shortcutEditor().startApplicationShortcutRecording(mail.id);
  settings->profiles().removeCustomApplicationProfile(mail.id);
  const auto profiles = settings->profiles().customApplicationProfiles.get();
  log.clear();
  shortcutEditor().applicationShortcutCaptured(mail.id, editorsShortcut());
  EXPECT_EQ(settings->profiles().customApplicationProfiles.get(), profiles);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(view->mapping().shortcutCaptureFeedback.get(), std::nullopt);
  // Clearing a profile that went recreates nothing.
  shortcutEditor().clearApplicationShortcut(mail);
  EXPECT_EQ(settings->profiles().customApplicationProfiles.get(), profiles);
}

TEST_F(ApplicationShortcutEditorTest, AFailureIsReportedAndMissingTrustRaisesThePromptOnce) {
  struct Case {
    ShortcutCaptureStartFailure failure;
    std::string_view line;
    std::string_view textKey;
    int prompts;
  };
  for (const Case& c : {Case{ShortcutCaptureStartFailure::accessibilityPermissionRequired,
                             "SHORTCUT CAPTURE failed reason=accessibilityPermissionRequired",
                             "shortcut.editor.permission_required", 1},
                        Case{ShortcutCaptureStartFailure::eventTapUnavailable,
                             "SHORTCUT CAPTURE failed reason=eventTapUnavailable",
                             "shortcut.editor.capture_unavailable", 0}}) {
    SCOPED_TRACE(c.line);
    log.clear();
    ax.setTrusted(false);
    const int before = ax.trustPromptCount();
    shortcutEditor().startApplicationShortcutRecording(editor.id);
    shortcutEditor().applicationShortcutCaptureFailed(editor.id, c.failure);
    EXPECT_EQ(log.lines(), std::vector<std::string>{std::string(c.line)});
    EXPECT_EQ(ax.trustPromptCount() - before, c.prompts);
    const auto layout = shortcutLayout(editor);
    EXPECT_FALSE(layout.recording);
    ASSERT_TRUE(layout.feedback);
    EXPECT_EQ(layout.feedback->textKey, c.textKey);
  }
}

class ApplicationInputLearningTest : public ApplicationEditorsTest {
 protected:
  ApplicationInputLearningTest() {
    editor.accessibilityTarget = editorsInput("old-draft");
    settings->profiles().updateCustomApplicationProfile(editor);
    makeView();
  }

  SettingsApplicationInputLearning& learning() { return view->applicationInputLearning(); }
  std::optional<LearningState> state(const CustomApplicationProfile& profile) {
    const auto& states = view->applications().customApplicationLearningStates.get();
    const auto found = states.find(profile.id);
    return found == states.end() ? std::nullopt : std::optional(found->second);
  }
  ApplicationInputLearningLayout inputLayout(const CustomApplicationProfile& profile) {
    return applicationInputLearningLayout(
        *stored(profile), view->applications().customApplicationLearningStates.get(),
        settings->profiles().portableTransferPendingApplications());
  }
  void markPending(const CustomApplicationProfile& profile) {
    domain.defaults.set(kEditorsPendingKey, std::vector<std::string>{profile.id.uuidString()});
  }
};

TEST_F(ApplicationInputLearningTest, WithoutTrustOnlyThePermissionIsRequested) {
  ax.setTrusted(false);
  learning().recordCustomApplicationInput(editor.id);
  EXPECT_EQ(calls, std::vector<std::string>{"requestAccessibilityPermission"});
  EXPECT_EQ(state(editor), std::nullopt);
  EXPECT_TRUE(workspace.openRequests().empty());
}

TEST_F(ApplicationInputLearningTest, TheFieldFocusedThreeSecondsAfterTheOpenIsRecorded) {
  markPending(editor);
  EXPECT_EQ(inputLayout(editor).status.textKey,
            "custom_application.accessibility.needs_verification");
  EXPECT_EQ(inputLayout(editor).status.tone, ApplicationEditorTone::green) << "it has a target";
  editor.focusStrategy = CustomApplicationFocusStrategy::keyboardShortcut;
  settings->profiles().updateCustomApplicationProfile(editor);
  markPending(editor);

  learning().recordCustomApplicationInput(editor.id);
  EXPECT_EQ(state(editor), LearningState::recording);
  EXPECT_FALSE(inputLayout(editor).recordEnabled);
  EXPECT_TRUE(inputLayout(editor).testEnabled) << "the test stays usable";
  ASSERT_EQ(workspace.openRequests().size(), 1u);
  const auto request = workspace.openRequests().front();
  EXPECT_EQ(request.location, std::filesystem::path(editor.applicationPath));
  EXPECT_TRUE(request.activates);
  EXPECT_FALSE(request.createsNewApplicationInstance);

  completeOpens();
  focusedBundle = editor.bundleIdentifier;
  focusedInput = editorsInput("message-body");
  advance(std::chrono::milliseconds(2990));
  EXPECT_EQ(state(editor), LearningState::recording);
  EXPECT_EQ(activations, 0);
  advance(std::chrono::milliseconds(10));
  EXPECT_EQ(state(editor), LearningState::succeeded);
  EXPECT_EQ(stored(editor)->accessibilityTarget, editorsInput("message-body"));
  EXPECT_EQ(stored(editor)->focusStrategy, CustomApplicationFocusStrategy::recordedAccessibility);
  EXPECT_TRUE(settings->profiles().portableTransferPendingApplications().empty());
  EXPECT_EQ(activations, 1) << "the window shows the result";

  const auto layout = inputLayout(editor);
  EXPECT_TRUE(layout.recordEnabled);
  EXPECT_EQ(layout.status.textKey, "custom_application.accessibility.recorded");
  ASSERT_TRUE(layout.progress);
  EXPECT_EQ(layout.progress->textKey, "custom_application.accessibility.learn_succeeded");
  EXPECT_EQ(inputLayout(mail).progress, std::nullopt) << "no entry, no label";
}

TEST_F(ApplicationInputLearningTest, TheApplicationIsLocatedPathFirstAndARunningOneIsReused) {
  // The path holds another application: the workspace finds it by identifier.
  mail.applicationPath = "/Users/me/Mail Copy.app";
  workspace.placeApplicationBundle(mail.applicationPath, "org.example.Other");
  settings->profiles().updateCustomApplicationProfile(mail);
  workspace.launchApplication(
      lumaro::platform::RunningApplication{4242, mail.bundleIdentifier, "Mail"});
  const auto running = workspace.runningApplications().size();

  learning().recordCustomApplicationInput(mail.id);
  ASSERT_EQ(workspace.openRequests().size(), 1u);
  EXPECT_EQ(workspace.openRequests().front().location,
            std::filesystem::path("/Applications/Mail.app"));
  completeOpens();
  EXPECT_EQ(workspace.runningApplications().size(), running) << "not started a second time";
  EXPECT_EQ(workspace.frontmostApplication()->processIdentifier, 4242);
}

TEST_F(ApplicationInputLearningTest, FailuresKeepTheStoredTarget) {
  // Nothing of the application focused.
  focusedBundle = "org.example.Other";
  focusedInput = editorsInput("elsewhere");
  learning().recordCustomApplicationInput(editor.id);
  completeOpens();
  advance(std::chrono::seconds(3));
  EXPECT_EQ(state(editor), LearningState::failed);
  EXPECT_EQ(stored(editor)->accessibilityTarget, editorsInput("old-draft"));
  EXPECT_EQ(activations, 1);

  // The open fails: no wait, no activation.
  workspace.failNextOpen({"NSCocoaErrorDomain", 4});
  learning().recordCustomApplicationInput(editor.id);
  completeOpens();
  EXPECT_EQ(state(editor), LearningState::openFailed);
  advance(std::chrono::seconds(3));
  EXPECT_EQ(activations, 1);
  EXPECT_EQ(inputLayout(editor).progress->textKey, "custom_application.error.open_failed");

  // Not installed anywhere.
  workspace.removeApplication(editor.bundleIdentifier);
  learning().recordCustomApplicationInput(editor.id);
  EXPECT_EQ(state(editor), LearningState::applicationMissing);
  EXPECT_EQ(inputLayout(editor).progress->textKey, "custom_application.error.not_installed");
  EXPECT_EQ(stored(editor)->accessibilityTarget, editorsInput("old-draft"));
}

TEST_F(ApplicationInputLearningTest, AProfileRemovedDuringTheWaitIsNotRecreated) {
  learning().recordCustomApplicationInput(mail.id);
  completeOpens();
  settings->profiles().removeCustomApplicationProfile(mail.id);
  const auto profiles = settings->profiles().customApplicationProfiles.get();
  focusedBundle = mail.bundleIdentifier;
  focusedInput = editorsInput("body");
  advance(std::chrono::seconds(3));
  EXPECT_EQ(settings->profiles().customApplicationProfiles.get(), profiles);
  EXPECT_EQ(state(mail), LearningState::succeeded) << "the state follows the capture";

  // A profile gone before the recording starts records nothing.
  learning().recordCustomApplicationInput(mail.id);
  EXPECT_EQ(workspace.openRequests().size(), 1u);
}

TEST_F(ApplicationInputLearningTest, TheTestFocusesTheRecordedInputAndConfirmsIt) {
  EXPECT_FALSE(inputLayout(mail).testEnabled) << "no target";
  EXPECT_EQ(inputLayout(mail).status.textKey, "custom_application.accessibility.not_recorded");
  EXPECT_EQ(inputLayout(mail).status.tone, ApplicationEditorTone::orange);

  // Nothing to focus in the opened editor: failed, and everything stays.
  markPending(editor);
  learning().testCustomApplicationInput(*stored(editor));
  completeOpens();
  advance(std::chrono::milliseconds(500));
  EXPECT_EQ(state(editor), LearningState::failed);
  EXPECT_EQ(settings->profiles().portableTransferPendingApplications(),
            std::vector<std::string>{editor.id.uuidString()});
  EXPECT_EQ(stored(editor)->accessibilityTarget, editorsInput("old-draft"));

  // Without trust it fails at once, still on a later turn of the main queue.
  ax.setTrusted(false);
  view->applications().customApplicationLearningStates = std::map<lumaro::Uuid, LearningState>{};
  learning().testCustomApplicationInput(*stored(editor));
  EXPECT_EQ(state(editor), std::nullopt);
  advance(lumaro::Duration{});
  EXPECT_EQ(state(editor), LearningState::failed);
  EXPECT_EQ(workspace.openRequests().size(), 1u);
  EXPECT_EQ(activations, 0) << "a test never brings the window back";
}

TEST_F(ApplicationInputLearningTest, ASuccessfulTestConfirmsTheTransfer) {
  const std::int32_t process = 5150;
  workspace.launchApplication(
      lumaro::platform::RunningApplication{process, editor.bundleIdentifier, "Editor"});
  AccessibilityTreeFixture tree(ax, process, R"({"name": "window", "role": "AXWindow",
    "title": "Draft", "frame": [0, 0, 1000, 800], "children": [
      {"name": "body", "role": "AXTextArea", "identifier": "old-draft", "focused": false,
       "frame": [20, 100, 900, 600]}]})");
  ax.setAttribute(ax.applicationElement(process), "AXWindows",
                  {std::vector<lumaro::platform::AccessibilityValue>{{tree.root()}}});
  markPending(editor);
  learning().testCustomApplicationInput(*stored(editor));
  completeOpens();
  advance(std::chrono::milliseconds(500));
  EXPECT_EQ(state(editor), LearningState::succeeded);
  EXPECT_TRUE(settings->profiles().portableTransferPendingApplications().empty());
  EXPECT_EQ(inputLayout(editor).status.textKey, "custom_application.accessibility.recorded");
  EXPECT_EQ(activations, 0);
}

class ScrollRegionEditorTest : public ApplicationEditorsTest {
 protected:
  ScrollRegionEditorTest() { makeView(); }
  ~ScrollRegionEditorTest() override {
    view.reset();
    EXPECT_EQ(globalEvents.installedMonitorCount(), 0u) << "no monitor outlives a run";
  }

  SettingsScrollRegionEditor& scrolling() { return view->scrollRegionEditor(); }
  std::optional<int> countdown(const CustomApplicationProfile& profile) {
    const auto& countdowns = view->applications().scrollRegionCountdowns.get();
    const auto found = countdowns.find(profile.id);
    return found == countdowns.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<std::string> message(const CustomApplicationProfile& profile) {
    const auto& messages = view->applications().scrollRegionMessages.get();
    const auto found = messages.find(profile.id);
    return found == messages.end() ? std::nullopt : std::optional(found->second);
  }
  ScrollRegionEditorLayout scrollLayout(const CustomApplicationProfile& profile) {
    return scrollRegionEditorLayout(*stored(profile),
                                    view->applications().scrollRegionCountdowns.get(),
                                    view->applications().scrollRegionMessages.get(), texts);
  }
  // The countdown's values, one per 100 ms step, until it ends or the time is up.
  std::vector<int> countdownSeen(lumaro::Duration within) {
    std::vector<int> seen;
    for (lumaro::Duration done{}; done < within; done += std::chrono::milliseconds(100)) {
      if (const auto left = countdown(editor); left && (seen.empty() || seen.back() != *left)) {
        seen.push_back(*left);
      }
      advance(std::chrono::milliseconds(100));
    }
    return seen;
  }
};

TEST_F(ScrollRegionEditorTest, AClickRightAfterTheOpenIsCapturedAtTheNextTick) {
  scrolling().learnScrollRegion(editor);
  EXPECT_EQ(globalEvents.installedMonitorCount(), 1u);
  EXPECT_TRUE(scrollLayout(editor).learnEnabled) << "still opening";
  completeOpens();
  EXPECT_EQ(countdown(editor), 3);
  EXPECT_FALSE(scrollLayout(editor).learnEnabled);
  EXPECT_EQ(scrollLayout(editor).countdown, texts.formatted("scroll_region.countdown", {3}));

  advance(std::chrono::milliseconds(200));
  events.setPointerLocation({150, 160});
  globalEvents.clickMouse(MouseButtonKind::left);
  advance(lumaro::Duration{});
  events.setPointerLocation({900, 900});
  globalEvents.clickMouse(MouseButtonKind::left);
  advance(std::chrono::milliseconds(790));
  EXPECT_EQ(countdown(editor), 3) << "the countdown shows 3 only";
  advance(std::chrono::milliseconds(10));
  EXPECT_EQ(countdown(editor), std::nullopt);
  EXPECT_EQ(capturedAt, (std::vector<ScreenPoint>{{150, 160}})) << "the first click";
  EXPECT_EQ(stored(editor)->scrollRegionTarget, scrollArea);
  EXPECT_EQ(message(editor), "scroll_region.learn_succeeded");
  EXPECT_EQ(globalEvents.installedMonitorCount(), 0u);
  EXPECT_EQ(activations, 1);
  const auto layout = scrollLayout(editor);
  EXPECT_EQ(layout.status.textKey, "scroll_region.status_learned");
  EXPECT_EQ(layout.message->tone, ApplicationEditorTone::green);
}

TEST_F(ScrollRegionEditorTest, WithoutAClickTheCountdownRunsOutAndThePointerIsTaken) {
  scrolling().learnScrollRegion(editor);
  completeOpens();
  // Other buttons, and clicks in this application's own window, reach no left-button monitor.
  globalEvents.clickMouse(MouseButtonKind::right);
  events.setPointerLocation({400, 420});
  EXPECT_EQ(countdownSeen(std::chrono::milliseconds(2900)), (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(capturedAt.empty());
  advance(std::chrono::milliseconds(100));
  EXPECT_EQ(capturedAt, (std::vector<ScreenPoint>{{400, 420}}));
  EXPECT_EQ(message(editor), "scroll_region.learn_succeeded");
}

TEST_F(ScrollRegionEditorTest, NothingCapturableUnderThePointerKeepsTheTarget) {
  editor.scrollRegionTarget = editorsScrollArea("old");
  settings->profiles().updateCustomApplicationProfile(editor);
  events.setPointerLocation({700, 700});
  scrolling().learnScrollRegion(*stored(editor));
  completeOpens();
  advance(std::chrono::seconds(3));
  EXPECT_EQ(message(editor), "scroll_region.learn_failed");
  EXPECT_EQ(stored(editor)->scrollRegionTarget, editorsScrollArea("old"));
  EXPECT_EQ(scrollLayout(editor).message->tone, ApplicationEditorTone::orange);
  EXPECT_EQ(activations, 1);

  // An open error: the monitor goes at once, no countdown, no activation.
  workspace.failNextOpen({"NSCocoaErrorDomain", 4});
  scrolling().learnScrollRegion(*stored(editor));
  EXPECT_EQ(message(editor), std::nullopt) << "removed while it opens";
  completeOpens();
  EXPECT_EQ(message(editor), "scroll_region.learn_failed");
  EXPECT_EQ(countdown(editor), std::nullopt);
  EXPECT_EQ(globalEvents.installedMonitorCount(), 0u);
  EXPECT_EQ(activations, 1);

  // Without trust: the permission, and nothing else.
  ax.setTrusted(false);
  scrolling().learnScrollRegion(*stored(editor));
  EXPECT_EQ(calls, std::vector<std::string>{"requestAccessibilityPermission"});
  EXPECT_EQ(globalEvents.installedMonitorCount(), 0u);
  EXPECT_EQ(workspace.openRequests().size(), 2u);
}

TEST_F(ScrollRegionEditorTest, TheRunGoesOnWhenTheWindowClosesAndEndsWithTheWindow) {
  scrolling().learnScrollRegion(editor);
  completeOpens();
  advance(std::chrono::milliseconds(1500));
  view->disappeared();
  events.setPointerLocation({200, 200});
  advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(stored(editor)->scrollRegionTarget, scrollArea) << "stored at 3 s";

  scrolling().learnScrollRegion(mail);
  completeOpens();
  advance(std::chrono::milliseconds(1500));
  EXPECT_EQ(globalEvents.installedMonitorCount(), 1u);
  view.reset();
  EXPECT_EQ(globalEvents.installedMonitorCount(), 0u);
  advance(std::chrono::seconds(3));
  EXPECT_EQ(capturedAt.size(), 1u) << "no capture after the window went";
  EXPECT_EQ(activations, 1);
}

TEST_F(ScrollRegionEditorTest, APageTestReportsTheInjectorsVerdict) {
  struct Case {
    ScrollPageResult result;
    std::string_view message;
    ApplicationEditorTone tone;
  };
  const Case cases[] = {
      {{ScrollPageOutcome::scrolledByPageAction, true},
       "scroll_region.test_moved",
       ApplicationEditorTone::green},
      {{ScrollPageOutcome::scrolledByPixelWheel, false},
       "scroll_region.test_unconfirmed",
       ApplicationEditorTone::orange},
      {{ScrollPageOutcome::scrolledByPixelWheel, std::nullopt},
       "scroll_region.test_sent",
       ApplicationEditorTone::green},
      {{ScrollPageOutcome::queued, std::nullopt},
       "scroll_region.test_sent",
       ApplicationEditorTone::green},
      {{ScrollPageOutcome::needsCalibration, std::nullopt},
       "scroll_region.test_needs_calibration",
       ApplicationEditorTone::orange},
      {{ScrollPageOutcome::scrolledToEdge, true},
       "scroll_region.test_failed",
       ApplicationEditorTone::orange},
      {{ScrollPageOutcome::accessibilityUnavailable, std::nullopt},
       "scroll_region.test_failed",
       ApplicationEditorTone::orange},
  };
  editor.scrollRegionTarget = editorsScrollArea("learned");
  settings->profiles().updateCustomApplicationProfile(editor);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    scrollResult = c.result;
    scrolls.clear();
    scrolling().testScrollRegion(*stored(editor), ScrollPageDirection::down);
    completeOpens();
    advance(std::chrono::milliseconds(590));
    EXPECT_TRUE(scrolls.empty()) << "0.6 s after the open";
    advance(std::chrono::milliseconds(10));
    EXPECT_EQ(scrolls, std::vector<std::string>{"page down"});
    EXPECT_EQ(scrolledWith.back(), editorsScrollArea("learned"));
    EXPECT_EQ(message(editor), c.message);
    EXPECT_EQ(scrollLayout(editor).message->tone, c.tone);
  }
  EXPECT_EQ(activations, static_cast<int>(std::size(cases)));
  EXPECT_EQ(stored(editor)->scrollRegionTarget, editorsScrollArea("learned"));
}

TEST_F(ScrollRegionEditorTest, AnEdgeTestSucceedsOnlyAtTheEdge) {
  scrollResult = {ScrollPageOutcome::scrolledToEdge, std::nullopt};
  scrolling().testScrollEdge(mail, ScrollEdge::bottom);
  completeOpens();
  advance(std::chrono::milliseconds(600));
  EXPECT_EQ(scrolls, std::vector<std::string>{"edge bottom"});
  EXPECT_EQ(message(mail), "scroll_region.edge_bottom_done");
  EXPECT_EQ(activations, 1) << "our application comes to the front";
  EXPECT_EQ(scrollRegionEdgeTestMessage(ScrollEdge::top, ScrollPageOutcome::scrolledToEdge),
            "scroll_region.edge_top_done");

  scrollResult = {ScrollPageOutcome::scrolledByPageAction, true};
  scrolling().testScrollEdge(mail, ScrollEdge::top);
  completeOpens();
  advance(std::chrono::milliseconds(600));
  EXPECT_EQ(message(mail), "scroll_region.edge_failed");

  // An open error: the failure at once, no scroll, no activation.
  workspace.failNextOpen({"NSCocoaErrorDomain", 4});
  scrolling().testScrollEdge(mail, ScrollEdge::top);
  completeOpens();
  advance(std::chrono::seconds(1));
  EXPECT_EQ(message(mail), "scroll_region.edge_failed");
  EXPECT_EQ(scrolls.size(), 2u);
  EXPECT_EQ(activations, 2);
}

TEST_F(ScrollRegionEditorTest, AnApplicationTheWorkspaceDoesNotKnowLearnsButFailsItsTests) {
  CustomApplicationProfile local = editorsProfile(3, "Local", scrollBundle);
  local.applicationPath = "/opt/Local.app";
  workspace.removeApplication(editor.bundleIdentifier);
  workspace.placeApplicationBundle(local.applicationPath, local.bundleIdentifier);
  settings->profiles().customApplicationProfiles = {local};
  events.setPointerLocation({300, 300});

  scrolling().learnScrollRegion(local);
  completeOpens();
  advance(std::chrono::seconds(3));
  EXPECT_EQ(message(local), "scroll_region.learn_succeeded");

  scrolling().testScrollRegion(*stored(local), ScrollPageDirection::up);
  EXPECT_EQ(message(local), "scroll_region.test_failed");
  scrolling().testScrollEdge(*stored(local), ScrollEdge::top);
  EXPECT_EQ(message(local), "scroll_region.edge_failed");
  EXPECT_EQ(workspace.openRequests().size(), 1u) << "the tests open nothing";
}

TEST_F(ScrollRegionEditorTest, TheResetOffersThePresetOrClears) {
  CustomApplicationProfile chrome = editorsProfile(4, "Chrome", "com.google.Chrome");
  settings->profiles().customApplicationProfiles = {editor, chrome};
  EXPECT_EQ(scrollLayout(editor).resetTitleKey, std::nullopt) << "nothing learned";
  EXPECT_EQ(scrollLayout(editor).status.textKey, "scroll_region.status_needs_calibration");
  EXPECT_EQ(scrollLayout(editor).status.tone, ApplicationEditorTone::orange);
  EXPECT_EQ(scrollLayout(chrome).status.textKey, "scroll_region.status_preset");

  for (auto* profile : {&editor, &chrome}) {
    profile->scrollRegionTarget = editorsScrollArea("learned");
    settings->profiles().updateCustomApplicationProfile(*profile);
  }
  EXPECT_EQ(scrollLayout(editor).resetTitleKey, "scroll_region.clear");
  EXPECT_EQ(scrollLayout(chrome).resetTitleKey, "scroll_region.reset");

  view->applications().scrollRegionMessages = {{chrome.id, "scroll_region.test_moved"}};
  scrolling().resetScrollRegion(chrome);
  EXPECT_EQ(stored(chrome)->scrollRegionTarget, std::nullopt);
  EXPECT_EQ(message(chrome), std::nullopt);
  EXPECT_EQ(scrollLayout(chrome).status.textKey, "scroll_region.status_preset");
  EXPECT_EQ(scrollLayout(chrome).resetTitleKey, std::nullopt);
  EXPECT_EQ(stored(editor)->scrollRegionTarget, editorsScrollArea("learned"));
}

}  // namespace
}  // namespace kestrune::test
