// The application detail panel's three editors over a window on a real settings store and a
// simulated desktop, offscreen: what their controls do and show as the window's state moves,
// and what the panel's places hold. Then their renders, light and dark, against the reviewed
// references.

#include "Kestrune/settings_window/views/ApplicationEditors.h"

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>

#include "Kestrune/settings_window/SettingsApplicationInputLearning.h"
#include "Kestrune/settings_window/SettingsApplicationShortcutEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsScrollRegionEditor.h"
#include "Kestrune/settings_window/views/InlineShortcutEditor.h"
#include "Kestrune/settings_window/views/ShortcutCaptureView.h"
#include "ViewKit/Button.h"
#include "ViewKit/Text.h"
#include "tests/Kestrune/settings_window/views/SettingsPartRender.h"
#include "tests/support/settings_window/ApplicationEditorsFixture.h"

namespace kestrune::test {
namespace {

class ApplicationEditorsViewTest : public ApplicationEditorsTest {
 protected:
  ApplicationEditorsViewTest() { makeView(); }
  ~ApplicationEditorsViewTest() override { view.reset(); }

  ApplicationsPagePorts& ports() { return view->ports().applications; }
  // The turn after a change, up to the page's source announcing it; what the editors post as
  // they re-render waits for a later turn.
  void rebuild() {
    bool announced = false;
    const lumaro::Subscription hearing =
        ports().source.changed().connect([&announced] { announced = true; });
    queue.runUntil(queue.clock().uptime() + lumaro::Duration(1),
                   [&announced] { return announced; });
  }
  static std::string shownText(lumaro::viewkit::Text* text) {
    return text ? text->text().toStdString() : std::string("<none>");
  }
};

TEST_F(ApplicationEditorsViewTest, TheShortcutEditorRecordsAndReportsUnderItsProfile) {
  ApplicationShortcutEditor shortcut(ports(), editor);
  ASSERT_TRUE(shortcut.recordButton());
  EXPECT_EQ(shortcut.recordButton()->text().toStdString(), texts.text("shortcut.action.record"));
  EXPECT_FALSE(shortcut.clearButton()->isEnabled());
  EXPECT_EQ(shortcut.feedback(), nullptr);

  shortcut.recordButton()->click();
  rebuild();
  EXPECT_TRUE(shortcut.recordingRow());
  EXPECT_EQ(shortcut.recordButton(), nullptr);
  // Without a keyboard to record over the recording fails a turn later, under this editor.
  advance(lumaro::Duration{});
  rebuild();
  EXPECT_EQ(shortcut.recordingRow(), nullptr);
  ASSERT_TRUE(shortcut.feedback());
  EXPECT_EQ(shortcut.feedback()->line().textKey, "shortcut.editor.capture_unavailable");

  shortcut.recordButton()->click();
  rebuild();
  shortcut.cancelButton()->click();
  rebuild();
  EXPECT_TRUE(shortcut.recordButton());

  editor.focusShortcut =
      CustomKeyboardShortcut{.keyCode = 0, .modifierFlagsRawValue = 0x100000, .keyLabel = "A"};
  settings->profiles().updateCustomApplicationProfile(editor);
  rebuild();
  EXPECT_EQ(shortcut.recordButton()->text().toStdString(),
            texts.text("shortcut.action.record_again"));
  EXPECT_EQ(shownText(shortcut.shortcutFieldTitle()), editor.focusShortcut->displayName(texts));
  shortcut.clearButton()->click();
  rebuild();
  EXPECT_EQ(settings->profiles().customApplicationProfile(editor.id)->focusShortcut, std::nullopt);
  EXPECT_FALSE(shortcut.clearButton()->isEnabled());
}

TEST_F(ApplicationEditorsViewTest, TheLearningEditorFollowsItsProfilesProgress) {
  ApplicationInputLearningEditor learning(ports(), editor);
  EXPECT_FALSE(learning.testButton()->isEnabled()) << "no target";
  EXPECT_EQ(shownText(learning.statusText()),
            texts.text("custom_application.accessibility.not_recorded"));
  EXPECT_EQ(learning.progressLabel(), nullptr);

  learning.recordButton()->click();
  rebuild();
  EXPECT_FALSE(learning.recordButton()->isEnabled());
  ASSERT_TRUE(learning.progressLabel());
  EXPECT_EQ(learning.progressLabel()->label().textKey, "custom_application.accessibility.learning");

  focusedBundle = editor.bundleIdentifier;
  focusedInput = editorsInput("body");
  completeOpens();
  advance(std::chrono::seconds(3));
  rebuild();
  EXPECT_TRUE(learning.recordButton()->isEnabled());
  EXPECT_TRUE(learning.testButton()->isEnabled());
  EXPECT_EQ(shownText(learning.statusText()),
            texts.text("custom_application.accessibility.recorded"));
  EXPECT_EQ(learning.progressLabel()->label().textKey,
            "custom_application.accessibility.learn_succeeded");

  // The pending list is followed too, a turn after it changed.
  domain.defaults.set("portableTransferPendingApplications",
                      std::vector<std::string>{editor.id.uuidString()});
  settings->profiles().portableTransferPendingChanged.emit();
  rebuild();
  EXPECT_EQ(shownText(learning.statusText()),
            texts.text("custom_application.accessibility.needs_verification"));
}

TEST_F(ApplicationEditorsViewTest, TheScrollEditorShowsTheCountdownTheResetAndTheMessage) {
  ScrollRegionEditor scroll(ports(), editor);
  EXPECT_TRUE(scroll.countdownText()->isHidden());
  EXPECT_TRUE(scroll.resetButton()->isHidden()) << "nothing learned";
  EXPECT_TRUE(scroll.messageText()->isHidden());
  EXPECT_EQ(shownText(scroll.statusText()), texts.text("scroll_region.status_needs_calibration"));

  events.setPointerLocation({200, 200});
  scroll.learnButton()->click();
  completeOpens();
  rebuild();
  EXPECT_FALSE(scroll.learnButton()->isEnabled());
  EXPECT_FALSE(scroll.countdownText()->isHidden());
  EXPECT_EQ(shownText(scroll.countdownText()), texts.formatted("scroll_region.countdown", {3}));
  advance(std::chrono::seconds(3));
  rebuild();
  EXPECT_TRUE(scroll.learnButton()->isEnabled());
  EXPECT_TRUE(scroll.countdownText()->isHidden());
  EXPECT_EQ(shownText(scroll.messageText()), texts.text("scroll_region.learn_succeeded"));
  EXPECT_FALSE(scroll.resetButton()->isHidden());
  EXPECT_EQ(scroll.resetButton()->text().toStdString(), texts.text("scroll_region.clear"));

  scroll.pageDownButton()->click();
  completeOpens();
  advance(std::chrono::milliseconds(600));
  rebuild();
  EXPECT_EQ(scrolls, std::vector<std::string>{"page down"});
  EXPECT_EQ(shownText(scroll.messageText()), texts.text("scroll_region.test_moved"));

  scroll.resetButton()->click();
  rebuild();
  EXPECT_TRUE(scroll.resetButton()->isHidden());
  EXPECT_TRUE(scroll.messageText()->isHidden());
}

TEST_F(ApplicationEditorsViewTest, ThePanelsPlacesHoldTheThreeEditors) {
  ApplicationEditorSlots slots;
  std::unique_ptr<QWidget> shortcut(slots.shortcutEditor(ports(), editor));
  std::unique_ptr<QWidget> learning(slots.inputTargetLearning(ports(), editor));
  std::unique_ptr<QWidget> scroll(slots.scrollRegionEditor(ports(), editor));
  EXPECT_TRUE(dynamic_cast<ApplicationShortcutEditor*>(shortcut.get()));
  EXPECT_TRUE(dynamic_cast<ApplicationInputLearningEditor*>(learning.get()));
  EXPECT_TRUE(dynamic_cast<ScrollRegionEditor*>(scroll.get()));
}

class ApplicationEditorsRenderTest : public ApplicationEditorsViewTest {
 protected:
  void expectRender(const std::function<QWidget*(QWidget* page)>& build, const std::string& name) {
    expectSettingsPartRender(build, name, 520);
  }
};

TEST_F(ApplicationEditorsRenderTest, TheShortcutEditorIdleAndRecording) {
  editor.focusShortcut =
      CustomKeyboardShortcut{.keyCode = 37, .modifierFlagsRawValue = 0x180000, .keyLabel = "L"};
  settings->profiles().updateCustomApplicationProfile(editor);
  view->applicationShortcutEditor().applicationShortcutCaptured(editor.id, *editor.focusShortcut);
  expectRender(
      [this](QWidget* page) { return new ApplicationShortcutEditor(ports(), editor, page); },
      "application-shortcut-editor-recorded");
  view->applicationShortcutEditor().startApplicationShortcutRecording(mail.id);
  expectRender([this](QWidget* page) { return new ApplicationShortcutEditor(ports(), mail, page); },
               "application-shortcut-editor-recording");
}

TEST_F(ApplicationEditorsRenderTest, TheLearningEditorRecordingAndAwaitingConfirmation) {
  view->applications().customApplicationLearningStates =
      std::map<lumaro::Uuid, CustomApplicationLearningState>{
          {mail.id, CustomApplicationLearningState::recording}};
  expectRender(
      [this](QWidget* page) { return new ApplicationInputLearningEditor(ports(), mail, page); },
      "application-input-learning-recording");
  editor.accessibilityTarget = editorsInput("body");
  settings->profiles().updateCustomApplicationProfile(editor);
  domain.defaults.set("portableTransferPendingApplications",
                      std::vector<std::string>{editor.id.uuidString()});
  view->applications().customApplicationLearningStates =
      std::map<lumaro::Uuid, CustomApplicationLearningState>{
          {editor.id, CustomApplicationLearningState::openFailed}};
  expectRender(
      [this](QWidget* page) { return new ApplicationInputLearningEditor(ports(), editor, page); },
      "application-input-learning-pending-open-failed");
}

TEST_F(ApplicationEditorsRenderTest, TheScrollEditorCountingAndLearned) {
  view->applications().scrollRegionCountdowns = std::map<lumaro::Uuid, int>{{mail.id, 2}};
  expectRender([this](QWidget* page) { return new ScrollRegionEditor(ports(), mail, page); },
               "scroll-region-editor-counting");
  editor.scrollRegionTarget = editorsScrollArea("transcript");
  settings->profiles().updateCustomApplicationProfile(editor);
  view->applications().scrollRegionMessages =
      std::map<lumaro::Uuid, std::string>{{editor.id, "scroll_region.test_unconfirmed"}};
  expectRender([this](QWidget* page) { return new ScrollRegionEditor(ports(), editor, page); },
               "scroll-region-editor-learned");
}

}  // namespace
}  // namespace kestrune::test
