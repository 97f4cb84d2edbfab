// The binding editor's controls over a window with a real settings store, the simulated
// accessibility and the virtual main queue: what the chips, the basic-keys button, the cards,
// the disable switch and the inline shortcut editor write and leave, the two recordings that
// never overlap and end when the window is hidden, and their log lines (checked also by the
// Python grammar).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPresenter.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "tests/support/settings_window/ButtonConfigurationLogGrammar.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using F = MappingActionFilter;
using T = ButtonTrigger;
using Failure = ShortcutCaptureStartFailure;

class SettingsMappingBindingEditorTest : public SettingsViewTest {
 protected:
  SettingsMappingBindingEditorTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    accessibility = &sim;
    makeView();
  }

  SettingsMappingBindingEditor& editor() { return view->bindingEditor(); }
  SettingsMappingPage& page() { return view->mapping(); }
  std::optional<lumaro::Uuid> applicationCapture() {
    return view->applications().applicationShortcutCaptureProfileID.get();
  }
  ConfiguredButtonAction stored(B button = B::ok, T trigger = T::singleClick) {
    return settings->profiles().configuredBaseAction(button, trigger, profileUuid(1));
  }
  // A binding with every field filled, stored for ok's single click.
  ConfiguredButtonAction storeFull(A action) {
    ConfiguredButtonAction full = configured(action);
    full.shortcut = shortcutS;
    full.applicationProfileID = profileUuid(30);
    full.macroID = "M";
    settings->profiles().setBaseBinding(full, B::ok, T::singleClick, profileUuid(1));
    return full;
  }
  std::optional<ShortcutFeedbackLine> feedbackUnder(const ShortcutEditingTarget& target) {
    return shortcutCaptureFeedbackLine(page().shortcutCaptureFeedback.get(), target.id());
  }

  const ShortcutEditingTarget okSingle{B::ok, T::singleClick};
  const ShortcutEditingTarget okDouble{B::ok, T::doubleClick};
  const CustomKeyboardShortcut shortcutS{0x01, 0x100000, "S"};
  const CustomKeyboardShortcut shortcutK{0x28, 0x80000, "K"};
  lumaro::platform::SimAccessibility sim;
};

// ---- Cards, switch, chips and links ----

TEST_F(SettingsMappingBindingEditorTest, TheSwitchWritesOnlyTheActionAndEndsBothRecordings) {
  ConfiguredButtonAction full = storeFull(A::commandCopy);
  page().shortcutCaptureTarget = okSingle;
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);

  editor().setMappingBindingDisabled(okSingle, true);
  full.action = A::disabled;
  EXPECT_EQ(stored(), full);
  EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_EQ(applicationCapture(), std::nullopt);
  EXPECT_EQ(view->mappingEditor().baseMappingActionSummary(B::ok, T::singleClick),
            texts.text("button_mapping.action.no_action"));

  // Switched off, the action bound before is not remembered.
  editor().setMappingBindingDisabled(okSingle, false);
  full.action = A::escape;
  EXPECT_EQ(stored(), full);
  // Escape on a single click gives the button its default hold mode under the second write.
  expectButtonConfigurationLinesFit(log.lines(), 6);

  // Nothing stored reads "not set".
  EXPECT_EQ(view->mappingEditor().baseMappingActionSummary(B::youtube, T::singleClick),
            texts.text("button_mapping.action.not_set"));
}

TEST_F(SettingsMappingBindingEditorTest, ACardWritesItsActionButTheCustomShortcutStartsARecording) {
  ConfiguredButtonAction full = storeFull(A::escape);
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);

  editor().selectMappingAction(okSingle, A::customShortcut);
  EXPECT_EQ(page().shortcutCaptureTarget.get(), okSingle);
  EXPECT_EQ(applicationCapture(), std::nullopt);
  EXPECT_EQ(stored(), full);
  EXPECT_TRUE(log.linesStartingWith("BUTTON CONFIGURATION").empty());

  editor().selectMappingAction(okSingle, A::volumeUp);
  full.action = A::volumeUp;
  EXPECT_EQ(stored(), full);
  EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
}

TEST_F(SettingsMappingBindingEditorTest, ChipsScrollOnlyOnAChangeAndTheLinkOpensApplications) {
  editor().selectMappingFilter(F::all);
  EXPECT_EQ(page().mappingFilterScrollRequest.get(), 0);
  editor().selectMappingFilter(F::systemAndMedia);
  EXPECT_EQ(page().mappingActionFilter.get(), F::systemAndMedia);
  EXPECT_EQ(page().mappingFilterScrollRequest.get(), 1);
  editor().selectMappingFilter(F::systemAndMedia);
  EXPECT_EQ(page().mappingFilterScrollRequest.get(), 1);

  editor().openApplicationsPage();
  EXPECT_EQ(selected(), SettingsSection::applications());
}

TEST_F(SettingsMappingBindingEditorTest, TheBasicKeysButtonOpensTheShortcutEditorUnderANewID) {
  page().shortcutCaptureTarget = okSingle;
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);
  const lumaro::Uuid before = page().shortcutEditorNavigationID.get();

  editor().openCustomShortcutsFromBasicKeys();
  const lumaro::Uuid first = page().shortcutEditorNavigationID.get();
  EXPECT_NE(first, before);
  EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_EQ(applicationCapture(), std::nullopt);
  EXPECT_EQ(page().mappingActionFilter.get(), F::customShortcuts);
  EXPECT_EQ(page().mappingFilterScrollRequest.get(), 1);

  // The shown editor completes the request on a later turn of the main queue.
  editor().shortcutEditorPresented();
  EXPECT_EQ(log.linesStartingWith("BUTTON MAPPING").size(), 1u);
  queue.runDue();
  editor().openCustomShortcutsFromBasicKeys();
  const lumaro::Uuid second = page().shortcutEditorNavigationID.get();
  EXPECT_NE(second, first);
  editor().shortcutEditorPresented();
  queue.runDue();
  EXPECT_EQ(page().mappingFilterScrollRequest.get(), 2);

  const std::string request =
      " phase=requested action=open_custom_shortcuts source=basic_keys_header";
  const std::string completion =
      " phase=completed action=open_custom_shortcuts result=editor_presented";
  EXPECT_EQ(log.linesStartingWith("BUTTON MAPPING"),
            (std::vector<std::string>{
                "BUTTON MAPPING operation_id=" + first.uuidString() + request,
                "BUTTON MAPPING operation_id=" + first.uuidString() + completion,
                "BUTTON MAPPING operation_id=" + second.uuidString() + request,
                "BUTTON MAPPING operation_id=" + second.uuidString() + completion,
            }));
  expectButtonConfigurationLinesFit(log.lines(), 4);
}

TEST_F(SettingsMappingBindingEditorTest, APresentationPostedByAClosedWindowLogsNothing) {
  editor().shortcutEditorPresented();
  view.reset();
  queue.runDue();
  EXPECT_TRUE(log.linesStartingWith("BUTTON MAPPING").empty());
}

// ---- The inline shortcut editor ----

TEST_F(SettingsMappingBindingEditorTest,
       ARecordedShortcutKeepsTheProfileAndMacroAndReportsSuccess) {
  ConfiguredButtonAction full = storeFull(A::escape);
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);
  editor().startShortcutRecording(okSingle);
  EXPECT_EQ(page().shortcutCaptureTarget.get(), okSingle);
  // Recording here ends the applications page's recording.
  EXPECT_EQ(applicationCapture(), std::nullopt);

  editor().shortcutCaptured(okSingle, shortcutK);
  full.action = A::customShortcut;
  full.shortcut = shortcutK;
  EXPECT_EQ(stored(), full);
  EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_EQ(feedbackUnder(okSingle)->textKey, "shortcut.editor.success");
  // Another editor shows nothing.
  EXPECT_EQ(feedbackUnder(okDouble), std::nullopt);
  EXPECT_EQ(log.linesStartingWith("SHORTCUT CAPTURE"),
            std::vector<std::string>{"SHORTCUT CAPTURE completed target=button"});

  // Recording again hides the feedback before listening; a cancel then writes nothing and keeps
  // whatever feedback there is.
  editor().startShortcutRecording(okSingle);
  EXPECT_EQ(page().shortcutCaptureFeedback.get(), std::nullopt);
  page().shortcutCaptureFeedback = ShortcutCaptureFeedback{okSingle.id(), {}};
  editor().cancelShortcutRecording();
  EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_TRUE(page().shortcutCaptureFeedback.get());
  EXPECT_EQ(stored(), full);
  expectButtonConfigurationLinesFit(log.lines(), 3);
}

TEST_F(SettingsMappingBindingEditorTest,
       ClearingDisablesACustomShortcutAndOtherwiseDropsTheShortcut) {
  ConfiguredButtonAction full = storeFull(A::customShortcut);
  page().shortcutCaptureFeedback = ShortcutCaptureFeedback{okSingle.id(), {}};
  editor().clearShortcut(okSingle);
  full.action = A::disabled;
  full.shortcut = std::nullopt;
  EXPECT_EQ(stored(), full);
  EXPECT_EQ(page().shortcutCaptureFeedback.get(), std::nullopt);

  full = storeFull(A::volumeUp);
  editor().clearShortcut(okSingle);
  full.shortcut = std::nullopt;
  EXPECT_EQ(stored(), full);
}

TEST_F(SettingsMappingBindingEditorTest, APickedShortcutIsWrittenWithoutTouchingTheRecording) {
  ConfiguredButtonAction full = storeFull(A::escape);
  page().shortcutCaptureTarget = okDouble;
  page().shortcutCaptureFeedback = ShortcutCaptureFeedback{okSingle.id(), {}};
  editor().shortcutPicked(okSingle, shortcutK);
  full.action = A::customShortcut;
  full.shortcut = shortcutK;
  EXPECT_EQ(stored(), full);
  EXPECT_EQ(page().shortcutCaptureFeedback.get(), std::nullopt);
  EXPECT_EQ(page().shortcutCaptureTarget.get(), okDouble);
  EXPECT_TRUE(log.linesStartingWith("SHORTCUT CAPTURE").empty());
}

TEST_F(SettingsMappingBindingEditorTest, StartFailuresReportTheirReasonAndOnlyMissingTrustPrompts) {
  const ConfiguredButtonAction full = storeFull(A::escape);
  struct Case {
    Failure failure;
    std::string_view key;
    int prompts;
    std::string line;
  };
  const std::vector<Case> cases{
      {Failure::eventTapUnavailable, "shortcut.editor.capture_unavailable", 0,
       "SHORTCUT CAPTURE failed reason=eventTapUnavailable"},
      {Failure::accessibilityPermissionRequired, "shortcut.editor.permission_required", 1,
       "SHORTCUT CAPTURE failed reason=accessibilityPermissionRequired"},
  };
  sim.setTrusted(false);
  for (const Case& c : cases) {
    editor().startShortcutRecording(okSingle);
    editor().shortcutCaptureFailed(okSingle, c.failure);
    EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
    EXPECT_EQ(feedbackUnder(okSingle)->textKey, c.key);
    EXPECT_EQ(sim.trustPromptCount(), c.prompts);
    EXPECT_EQ(log.linesStartingWith("SHORTCUT CAPTURE").back(), c.line);
    EXPECT_EQ(stored(), full);
  }
  expectButtonConfigurationLinesFit(log.lines(), 2);
}

TEST_F(SettingsMappingBindingEditorTest, HidingTheWindowWhileListeningEndsBothRecordings) {
  view->appeared();
  editor().startShortcutRecording(okSingle);
  page().shortcutCaptureFeedback = ShortcutCaptureFeedback{okSingle.id(), {}};
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);
  const ConfiguredButtonAction before = stored();

  view->disappeared();
  EXPECT_EQ(page().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_EQ(applicationCapture(), std::nullopt);
  // As a cancel: nothing written, the feedback kept.
  EXPECT_TRUE(page().shortcutCaptureFeedback.get());
  EXPECT_EQ(stored(), before);
}

}  // namespace
}  // namespace kestrune::test
