// The binding editor panel over a window with a real settings store, the simulated input
// session and accessibility, the real event-tap thread and the virtual main queue, offscreen:
// what its cards, switch, header button, link and inline shortcut editor do; the recording field
// it places while listening, with the capture or failure it reports and the tap it stops when
// listening ends or the window hides; the presentation lines; the grid's columns; the slots it
// leaves empty. Then its renders, light and dark, against the reviewed references.

#include "Kestrune/settings_window/views/ApplicationTargetPicker.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPanel.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Kestrune/keyboard/KeyboardModifiers.h"
#include "Kestrune/keyboard/views/KeyboardShortcutPicker.h"
#include "Kestrune/keyboard_output/EventTapRunLoop.h"
#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/views/InlineShortcutEditor.h"
#include "Kestrune/settings_window/views/MappingBindingEditorSlots.h"
#include "Kestrune/settings_window/views/MappingMacroChoices.h"
#include "Kestrune/settings_window/views/ShortcutCaptureView.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/InputEventMaking.h"
#include "Platform/events/sim/SimInputSession.h"
#include "ViewKit/AdaptiveGrid.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Render.h"
#include "ViewKit/Style.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"
#include "tests/Kestrune/settings_window/views/SettingsPartRender.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune::test {
namespace {

using A = ButtonAction;
using B = RemoteButton;
using F = MappingActionFilter;
using T = ButtonTrigger;
using lumaro::platform::InputEvent;

// A key down carrying the modifier flags.
InputEvent keyDown(std::uint16_t keyCode, std::uint64_t flags) {
  InputEvent event = lumaro::platform::makeKeyboardEvent(keyCode, true);
  event.flags = flags;
  return event;
}

class MappingBindingEditorPanelTest : public SettingsViewTest {
 protected:
  MappingBindingEditorPanelTest() {
    settings->profiles().remoteDeviceProfiles = {remoteProfile(1)};
    settings->profiles().selectRemoteProfile(profileUuid(1));
    accessibility = &sim;
    shortcutCapture.emplace(ShortcutCaptureMonitor::Dependencies{session, runLoop, queue, sim});
    makeView();
    view->appeared();
  }

  // The panel of the target, shown at the width.
  std::unique_ptr<MappingBindingEditorPanel> showPanel(ShortcutEditingTarget target,
                                                       int width = 640) {
    auto panel = std::unique_ptr<MappingBindingEditorPanel>(
        static_cast<MappingBindingEditorPanel*>(slots.actionEditor(view->ports(), target)));
    panel->resize(width, panel->heightForWidth(width) > 0 ? panel->heightForWidth(width)
                                                          : panel->sizeHint().height());
    panel->show();
    QApplication::processEvents();
    return panel;
  }
  // What the window does after a change: the sources announce it a turn later.
  void rebuild() {
    queue.runDue();
    QApplication::processEvents();
  }
  ConfiguredButtonAction stored(B button = B::ok, T trigger = T::singleClick) {
    return settings->profiles().configuredBaseAction(button, trigger, profileUuid(1));
  }
  void store(ConfiguredButtonAction binding, B button = B::ok, T trigger = T::singleClick) {
    settings->profiles().setBaseBinding(binding, button, trigger, profileUuid(1));
  }
  std::string presented(const lumaro::Uuid& id) const {
    return "BUTTON MAPPING operation_id=" + id.uuidString() +
           " phase=completed action=open_custom_shortcuts result=editor_presented";
  }

  const ShortcutEditingTarget okSingle{B::ok, T::singleClick};
  const CustomKeyboardShortcut shortcutS{0x01, 0x100000, "S"};
  lumaro::platform::SimAccessibility sim;
  lumaro::platform::SimInputSession session;
  EventTapRunLoop runLoop;
  MappingBindingEditorSlots slots;
};

TEST_F(MappingBindingEditorPanelTest, CardsTheSwitchTheHeaderButtonAndTheLinkActThroughTheWindow) {
  ConfiguredButtonAction full = configured(A::commandCopy);
  full.shortcut = shortcutS;
  full.macroID = "M";
  store(full);
  auto panel = showPanel(okSingle);
  EXPECT_EQ(panel->triggerChip()->text().toStdString(), texts.text("trigger.single_click"));
  ASSERT_NE(panel->card(A::commandCopy), nullptr);
  EXPECT_TRUE(panel->card(A::commandCopy)->card().selected);
  EXPECT_FALSE(panel->disableSwitch()->isOn());
  // Under "all" the shortcut editor waits for a custom shortcut binding or a recording.
  EXPECT_EQ(panel->shortcutEditor(), nullptr);

  QTest::mouseClick(panel->disableSwitch(), Qt::LeftButton);
  rebuild();
  full.action = A::disabled;
  EXPECT_EQ(stored(), full);
  EXPECT_TRUE(panel->disableSwitch()->isOn());
  QTest::mouseClick(panel->disableSwitch(), Qt::LeftButton);
  rebuild();
  full.action = A::escape;
  EXPECT_EQ(stored(), full);
  EXPECT_TRUE(panel->card(A::escape)->card().selected);

  QTest::mouseClick(panel->card(A::volumeUp), Qt::LeftButton);
  rebuild();
  EXPECT_EQ(stored().action, A::volumeUp);
  EXPECT_TRUE(panel->card(A::volumeUp)->card().selected);
  EXPECT_EQ(lumaro::viewkit::plainToolTip(panel->card(A::arrowUp)).toStdString(),
            displayName(A::arrowUp, texts) + " \u00B7 " + texts.text("action.arrow_up_detail"));

  // The header button shows the custom shortcuts, whose editor logs its presentation under the
  // request's identifier.
  panel->customShortcutsButton()->click();
  rebuild();
  EXPECT_EQ(view->mapping().mappingActionFilter.get(), F::customShortcuts);
  ASSERT_NE(panel->shortcutEditor(), nullptr);
  queue.runDue();
  const lumaro::Uuid requested = view->mapping().shortcutEditorNavigationID.get();
  EXPECT_EQ(log.linesStartingWith("BUTTON MAPPING").back(), presented(requested));

  view->mapping().mappingActionFilter = F::all;
  rebuild();
  panel->adaptationLink()->click();
  EXPECT_EQ(selected(), SettingsSection::applications());

  // While a mapping profile is edited the header stays, but neither the switch nor the editor
  // can be used.
  view->mapping().editingMappingProfileID = profileUuid(5);
  rebuild();
  EXPECT_TRUE(panel->header()->isVisible());
  EXPECT_FALSE(panel->disableSwitch()->isEnabled());
  EXPECT_FALSE(panel->triggerEditor()->isEnabled());
  EXPECT_FALSE(panel->card(A::escape)->isEnabled());
}

TEST_F(MappingBindingEditorPanelTest, TheEditorRepeatsItsPresentationForEachNewRequestWhileShown) {
  view->mapping().mappingActionFilter = F::customShortcuts;
  auto panel = showPanel(okSingle);
  InlineShortcutEditor* editor = panel->shortcutEditor();
  ASSERT_NE(editor, nullptr);
  queue.runDue();
  EXPECT_EQ(log.linesStartingWith("BUTTON MAPPING"),
            std::vector<std::string>{presented(view->mapping().shortcutEditorNavigationID.get())});

  // Another request while shown: the same editor logs once more, under the new identifier.
  view->bindingEditor().openCustomShortcutsFromBasicKeys();
  rebuild();
  queue.runDue();
  EXPECT_EQ(panel->shortcutEditor(), editor);
  const auto lines = log.linesStartingWith("BUTTON MAPPING");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], presented(view->mapping().shortcutEditorNavigationID.get()));
  // A rebuild without a new request logs nothing.
  rebuild();
  queue.runDue();
  EXPECT_EQ(log.linesStartingWith("BUTTON MAPPING").size(), 3u);
}

TEST_F(MappingBindingEditorPanelTest, ARecordingFieldCapturesWritesAndGoesWithItsTap) {
  ConfiguredButtonAction full = configured(A::escape);
  full.macroID = "M";
  full.applicationProfileID = profileUuid(30);
  store(full);
  auto panel = showPanel(okSingle);
  QTest::mouseClick(panel->card(A::customShortcut), Qt::LeftButton);
  rebuild();
  InlineShortcutEditor* editor = panel->shortcutEditor();
  ASSERT_NE(editor, nullptr);
  // Listening shows only the hint, the recording row and the field.
  ASSERT_NE(editor->captureField(), nullptr);
  EXPECT_NE(editor->recordingRow(), nullptr);
  EXPECT_EQ(editor->shortcutField(), nullptr);
  EXPECT_EQ(editor->picker(), nullptr);
  EXPECT_EQ(editor->feedback(), nullptr);
  EXPECT_TRUE(editor->captureField()->isMonitoring());
  EXPECT_EQ(session.validTapCount(), 1u);

  EXPECT_FALSE(session.injectNativeEvent(keyDown(0x01, ModifierFlags::command.rawValue)));
  rebuild();
  EXPECT_EQ(session.validTapCount(), 0u);
  EXPECT_EQ(stored().action, A::customShortcut);
  EXPECT_EQ(stored().macroID, full.macroID);
  EXPECT_EQ(stored().applicationProfileID, full.applicationProfileID);
  // Editing again, with the success line under this editor and the recorded shortcut's field.
  EXPECT_EQ(editor->captureField(), nullptr);
  ASSERT_NE(editor->feedback(), nullptr);
  EXPECT_EQ(editor->feedback()->line().textKey, "shortcut.editor.success");
  EXPECT_EQ(editor->recordButton()->accessibleName().toStdString(),
            texts.text("shortcut.action.record_again"));
  EXPECT_NE(editor->picker(), nullptr);

  // Record again hides the feedback; Cancel writes nothing and stops the tap.
  editor->recordButton()->click();
  rebuild();
  EXPECT_EQ(editor->feedback(), nullptr);
  EXPECT_EQ(session.validTapCount(), 1u);
  editor->cancelButton()->click();
  rebuild();
  EXPECT_EQ(session.validTapCount(), 0u);
  EXPECT_EQ(stored().action, A::customShortcut);

  // Clear on a custom shortcut leaves the binding disabled.
  editor->clearButton()->click();
  rebuild();
  EXPECT_EQ(stored().action, A::disabled);
  EXPECT_EQ(stored().shortcut, std::nullopt);
}

TEST_F(MappingBindingEditorPanelTest, UntrustedTheFieldReportsThePermissionAndPromptsOnce) {
  sim.setTrusted(false);
  view->mapping().mappingActionFilter = F::customShortcuts;
  auto panel = showPanel(okSingle);
  panel->shortcutEditor()->recordButton()->click();
  rebuild();
  EXPECT_EQ(session.validTapCount(), 0u);
  rebuild();
  InlineShortcutEditor* editor = panel->shortcutEditor();
  EXPECT_EQ(view->mapping().shortcutCaptureTarget.get(), std::nullopt);
  ASSERT_NE(editor->feedback(), nullptr);
  EXPECT_EQ(editor->feedback()->line().textKey, "shortcut.editor.permission_required");
  EXPECT_EQ(sim.trustPromptCount(), 1);
  EXPECT_EQ(log.linesStartingWith("SHORTCUT CAPTURE").back(),
            "SHORTCUT CAPTURE failed reason=accessibilityPermissionRequired");
}

TEST_F(MappingBindingEditorPanelTest, WithoutATapTheFieldReportsItUnavailable) {
  session.failTapCreation(lumaro::platform::EventTapLocation::session, true);
  view->mapping().mappingActionFilter = F::customShortcuts;
  auto panel = showPanel(okSingle);
  panel->shortcutEditor()->recordButton()->click();
  rebuild();
  rebuild();
  ASSERT_NE(panel->shortcutEditor()->feedback(), nullptr);
  EXPECT_EQ(panel->shortcutEditor()->feedback()->line().textKey,
            "shortcut.editor.capture_unavailable");
  EXPECT_EQ(sim.trustPromptCount(), 0);
}

TEST_F(MappingBindingEditorPanelTest, HidingTheWindowWhileListeningStopsTheTap) {
  auto panel = showPanel(okSingle);
  QTest::mouseClick(panel->card(A::customShortcut), Qt::LeftButton);
  rebuild();
  view->applications().applicationShortcutCaptureProfileID = profileUuid(9);
  EXPECT_EQ(session.validTapCount(), 1u);
  view->disappeared();
  rebuild();
  EXPECT_EQ(session.validTapCount(), 0u);
  EXPECT_EQ(view->mapping().shortcutCaptureTarget.get(), std::nullopt);
  EXPECT_EQ(view->applications().applicationShortcutCaptureProfileID.get(), std::nullopt);
  // Under "all" with another binding, the editor goes with the recording.
  EXPECT_EQ(panel->shortcutEditor(), nullptr);
  EXPECT_TRUE(session.injectNativeEvent(keyDown(0, 0)));
}

TEST_F(MappingBindingEditorPanelTest, TheManagedPowerClickDisablesEverythingButTheLink) {
  settings->voiceAudio().experimentalContinuousRecordingEnabled = true;
  view->mapping().mappingActionFilter = F::customShortcuts;
  auto managed = showPanel({B::power, T::singleClick});
  EXPECT_FALSE(managed->disableSwitch()->isEnabled());
  EXPECT_FALSE(managed->shortcutEditor()->isEnabled());
  EXPECT_EQ(managed->footnote()->text().toStdString(),
            texts.text("button_mapping.continuous_recording_experiment.power_managed"));
  view->mapping().mappingActionFilter = F::all;
  rebuild();
  EXPECT_FALSE(managed->card(A::escape)->isEnabled());
  EXPECT_FALSE(managed->card(A::focusInput)->isEnabled());
  EXPECT_FALSE(managed->customShortcutsButton()->isEnabled());
  EXPECT_TRUE(managed->adaptationLink()->isEnabled());
  const ConfiguredButtonAction before = stored(B::power, T::singleClick);
  QTest::mouseClick(managed->card(A::volumeUp), Qt::LeftButton);
  EXPECT_EQ(stored(B::power, T::singleClick), before);

  auto other = showPanel({B::power, T::doubleClick});
  EXPECT_TRUE(other->disableSwitch()->isEnabled());
  EXPECT_TRUE(other->card(A::escape)->isEnabled());
}

TEST_F(MappingBindingEditorPanelTest, GridColumnsAreAtLeast148Wide8ApartAndTheSlotsStayEmpty) {
  store(configured(A::openCustomApplication));
  for (const int width : {500, 640, 900}) {
    auto panel = showPanel(okSingle, width);
    auto* grid = panel->findChild<lumaro::viewkit::AdaptiveGrid*>("mappingActionGrid");
    ASSERT_NE(grid, nullptr);
    const auto& items = grid->items();
    ASSERT_GE(items.size(), 2u);
    const int columns = grid->columnCount(grid->width());
    EXPECT_EQ(columns, (grid->width() + 8) / (148 + 8)) << width;
    EXPECT_GE(items[0]->width(), 148);
    if (columns > 1) {
      EXPECT_NEAR(items[1]->x() - items[0]->geometry().right() - 1, 8, 1);
    }
    EXPECT_NEAR(items[columns]->y() - items[0]->geometry().bottom() - 1, 8, 1);
    EXPECT_EQ(panel->card(A::focusInput)->width(), 148);
    // The custom application's target picker, on its rounded fill.
    ASSERT_NE(panel->applicationPicker(), nullptr);
    const auto parts = panel->applicationPicker()->findChildren<QWidget*>();
    EXPECT_TRUE(std::ranges::any_of(
        parts, [](QWidget* part) { return dynamic_cast<ApplicationTargetPicker*>(part); }));
  }
  macroFeature.isFeatureVisible = true;
  view->mapping().mappingActionFilter = F::combinations;
  auto panel = showPanel(okSingle);
  ASSERT_NE(panel->macroList(), nullptr);
  EXPECT_NE(dynamic_cast<MappingMacroChoices*>(panel->macroList()), nullptr);
  EXPECT_EQ(panel->card(A::combinationAction), nullptr);
}

TEST_F(MappingBindingEditorPanelTest, TheMacroSearchKeepsItsFocusAndCaretThroughAnnouncedChanges) {
  macroFeature.isFeatureVisible = true;
  auto panel = showPanel(okSingle);
  auto* choices = dynamic_cast<MappingMacroChoices*>(panel->macroList());
  ASSERT_NE(choices, nullptr);
  QLineEdit* search = choices->searchField();
  panel->activateWindow();
  search->setFocus(Qt::MouseFocusReason);
  QTest::keyClicks(search, "mute");
  search->setCursorPosition(3);
  QApplication::processEvents();
  ASSERT_TRUE(search->hasFocus());

  // The coordinator announces a change the panel does not show, then one that rebuilds its
  // trigger editor (another binding): the macro list and its field stay as they were.
  coordinator.window.willChange.emit();
  rebuild();
  const MappingTriggerEditorLayout before = panel->shown();
  store(configured(A::volumeUp));
  coordinator.window.willChange.emit();
  rebuild();
  ASSERT_NE(panel->shown(), before) << "the trigger editor is built again";
  EXPECT_EQ(panel->macroList(), choices);
  EXPECT_EQ(choices->searchField(), search);
  EXPECT_TRUE(search->hasFocus());
  EXPECT_EQ(search->text().toStdString(), "mute");
  EXPECT_EQ(search->cursorPosition(), 3);
  EXPECT_EQ(view->mapping().mappingMacroSearch.get(), "mute");
}

TEST(MappingBindingEditorSymbols, TheEditorsSymbolsAreDrawn) {
  for (const std::string_view name :
       {"keyboard.fill", "keyboard.badge.checkmark", "lock.trianglebadge.exclamationmark",
        "keyboard", "checkmark.circle.fill", "circle", "exclamationmark.triangle.fill"}) {
    EXPECT_TRUE(lumaro::viewkit::hasSymbol(name)) << name;
  }
  for (RemoteButton button : lumaro::allCases<RemoteButton>()) {
    EXPECT_TRUE(lumaro::viewkit::hasSymbol(systemImage(button))) << systemImage(button);
  }
}

// ---- Renders ----

class MappingBindingEditorRenderTest : public MappingBindingEditorPanelTest {
 protected:
  // The part at the width, measured once shown (the shortcut picker settles its modes then).
  void expectRender(const std::function<QWidget*(QWidget* page)>& build, const std::string& name,
                    double width) {
    expectSettingsPartRender(build, name, width, true);
  }
  QWidget* panelOf(ShortcutEditingTarget target, QWidget* page) {
    auto* panel =
        static_cast<MappingBindingEditorPanel*>(slots.actionEditor(view->ports(), target));
    panel->setParent(page);
    return panel;
  }
};

TEST_F(MappingBindingEditorRenderTest, OkSingleClickUnderAllAndCustomShortcuts) {
  store(configured(A::commandCopy));
  expectRender([this](QWidget* page) { return panelOf(okSingle, page); }, "binding-editor-ok-all",
               640);
  ConfiguredButtonAction bound = configured(A::customShortcut);
  bound.shortcut = shortcutS;
  store(bound);
  view->mapping().mappingActionFilter = F::customShortcuts;
  expectRender([this](QWidget* page) { return panelOf(okSingle, page); },
               "binding-editor-ok-custom-shortcuts", 640);
}

TEST_F(MappingBindingEditorRenderTest, TheShortcutEditorListeningAndEditing) {
  ConfiguredButtonAction bound = configured(A::customShortcut);
  bound.shortcut = shortcutS;
  store(bound);
  expectRender(
      [this](QWidget* page) {
        return new InlineShortcutEditor(view->ports().mappingEditor, okSingle, page);
      },
      "shortcut-editor-editing", 560);
  view->mapping().shortcutCaptureTarget = okSingle;
  expectRender(
      [this](QWidget* page) {
        return new InlineShortcutEditor(view->ports().mappingEditor, okSingle, page);
      },
      "shortcut-editor-listening", 560);
}

TEST_F(MappingBindingEditorRenderTest, TheThreeFeedbackLabels) {
  using Failure = ShortcutCaptureStartFailure;
  struct Case {
    std::variant<ShortcutCaptureFeedback::Succeeded, ShortcutCaptureFeedback::Failed> result;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{
           {ShortcutCaptureFeedback::Succeeded{}, "shortcut-feedback-success"},
           {ShortcutCaptureFeedback::Failed{Failure::eventTapUnavailable},
            "shortcut-feedback-capture-unavailable"},
           {ShortcutCaptureFeedback::Failed{Failure::accessibilityPermissionRequired},
            "shortcut-feedback-permission-required"},
       }) {
    const auto line = shortcutCaptureFeedbackLine(ShortcutCaptureFeedback{okSingle.id(), c.result},
                                                  okSingle.id());
    ASSERT_TRUE(line);
    expectRender([&](QWidget* page) { return new ShortcutFeedbackLabel(*line, texts, page); },
                 c.name, 260);
  }
}

TEST_F(MappingBindingEditorRenderTest, TheManagedPowerPanel) {
  settings->voiceAudio().experimentalContinuousRecordingEnabled = true;
  view->mapping().mappingActionFilter = F::systemAndMedia;
  expectRender(
      [this](QWidget* page) {
        return panelOf({B::power, T::singleClick}, page);
      },
      "binding-editor-power-managed", 640);
}

}  // namespace
}  // namespace kestrune::test
