#pragma once

// The application detail panel's three editors, each for one profile, each following the
// applications page's source and reading its profile again by id (a profile gone leaves the
// editor as it last was). Their controls act through the page's requests. Main thread only.
//
// `ApplicationShortcutEditor`: the instructions, then while the profile records its focus
// shortcut the recording row (the prompt and Cancel) with the invisible recording field under
// it, else the shortcut field with Record and Clear and the feedback line of this profile's
// context.
//
// `ApplicationInputLearningEditor`: the help, a row of Record, Test and the status text, and once
// the profile recorded or tested the progress label. It also follows the list of targets that
// await confirmation.
//
// `ScrollRegionEditor`: the title with the status, the help, the action row (Learn, the countdown
// while one runs, Page Up, Page Down and, with a learned region, its reset), the edge row, and
// the last outcome's message.
//
// `ApplicationEditorSlots`: the detail panel's places filled with the three.

#include <QWidget>
#include <map>
#include <optional>
#include <string>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/settings_window/ports/ApplicationsPagePorts.h"
#include "Kestrune/settings_window/views/ApplicationDetailPanelSlots.h"
#include "Kestrune/settings_window/views/ApplicationEditorsPresenter.h"

namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class ShortcutCaptureView;
class ShortcutFeedbackLabel;

// A symbol and its text in one tone, 12 pt medium weight; the text wraps.
class ApplicationEditorLabelView final : public QWidget {
 public:
  ApplicationEditorLabelView(const ApplicationEditorLabel& label, const std::string& text,
                             QWidget* parent = nullptr);
  lumaro::viewkit::Text* text() const { return text_; }
  const ApplicationEditorLabel& label() const { return label_; }

 private:
  ApplicationEditorLabel label_;
  lumaro::viewkit::Text* text_;
};

class ApplicationShortcutEditor final : public QWidget {
 public:
  // The ports outlive the editor.
  ApplicationShortcutEditor(ApplicationsPagePorts& ports, const CustomApplicationProfile& profile,
                            QWidget* parent = nullptr);
  ~ApplicationShortcutEditor() override;

  // Shows the window's state now.
  void refresh();

  const ApplicationShortcutEditorLayout& shown() const { return shown_; }
  // ---- The parts, for tests; none while their mode is not shown ----
  lumaro::viewkit::Text* instructions() const { return instructions_; }
  QWidget* recordingRow() const { return recordingRow_; }
  lumaro::viewkit::Button* cancelButton() const { return cancel_; }
  ShortcutCaptureView* captureField() const { return captureField_; }
  QWidget* shortcutField() const { return field_; }
  lumaro::viewkit::Text* shortcutFieldTitle() const { return fieldTitle_; }
  lumaro::viewkit::Button* recordButton() const { return record_; }
  lumaro::viewkit::Button* clearButton() const { return clear_; }
  ShortcutFeedbackLabel* feedback() const { return feedback_; }

 private:
  void clearBody();
  void showRecording();
  void showIdle();

  ApplicationsPagePorts& ports_;
  CustomApplicationProfile profile_;
  ApplicationShortcutEditorLayout shown_;
  bool built_ = false;
  lumaro::viewkit::Text* instructions_;
  QWidget* body_;
  QWidget* recordingRow_ = nullptr;
  lumaro::viewkit::Button* cancel_ = nullptr;
  ShortcutCaptureView* captureField_ = nullptr;
  QWidget* field_ = nullptr;
  lumaro::viewkit::Text* fieldTitle_ = nullptr;
  lumaro::viewkit::Button* record_ = nullptr;
  lumaro::viewkit::Button* clear_ = nullptr;
  ShortcutFeedbackLabel* feedback_ = nullptr;
  lumaro::Subscription following_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_;
};

class ApplicationInputLearningEditor final : public QWidget {
 public:
  // The ports outlive the editor.
  ApplicationInputLearningEditor(ApplicationsPagePorts& ports,
                                 const CustomApplicationProfile& profile,
                                 QWidget* parent = nullptr);

  // Shows the window's state now.
  void refresh();

  const ApplicationInputLearningLayout& shown() const { return shown_; }
  // ---- The parts, for tests; the progress label is none while there is no progress ----
  lumaro::viewkit::Text* help() const { return help_; }
  lumaro::viewkit::Button* recordButton() const { return record_; }
  lumaro::viewkit::Button* testButton() const { return test_; }
  lumaro::viewkit::Text* statusText() const { return status_; }
  ApplicationEditorLabelView* progressLabel() const { return progress_; }

 private:
  ApplicationsPagePorts& ports_;
  CustomApplicationProfile profile_;
  ApplicationInputLearningLayout shown_;
  bool built_ = false;
  lumaro::viewkit::Text* help_;
  lumaro::viewkit::Button* record_;
  lumaro::viewkit::Button* test_;
  lumaro::viewkit::Text* status_;
  QWidget* progressHolder_;
  ApplicationEditorLabelView* progress_ = nullptr;
  lumaro::Subscription following_;
};

class ScrollRegionEditor final : public QWidget {
 public:
  // The ports outlive the editor.
  ScrollRegionEditor(ApplicationsPagePorts& ports, const CustomApplicationProfile& profile,
                     QWidget* parent = nullptr);

  // Shows the window's state now.
  void refresh();

  const ScrollRegionEditorLayout& shown() const { return shown_; }
  // ---- The parts, for tests; none while they are not shown ----
  lumaro::viewkit::Text* statusText() const { return status_; }
  lumaro::viewkit::Button* learnButton() const { return learn_; }
  lumaro::viewkit::Text* countdownText() const { return countdown_; }
  lumaro::viewkit::Button* pageUpButton() const { return pageUp_; }
  lumaro::viewkit::Button* pageDownButton() const { return pageDown_; }
  lumaro::viewkit::Button* resetButton() const { return reset_; }
  lumaro::viewkit::Button* edgeTopButton() const { return edgeTop_; }
  lumaro::viewkit::Button* edgeBottomButton() const { return edgeBottom_; }
  lumaro::viewkit::Text* messageText() const { return message_; }

 private:
  ApplicationsPagePorts& ports_;
  CustomApplicationProfile profile_;
  // The messages the shown layout refers to.
  std::map<lumaro::Uuid, std::string> messages_;
  ScrollRegionEditorLayout shown_;
  bool built_ = false;
  lumaro::viewkit::Text* status_;
  lumaro::viewkit::Button* learn_;
  lumaro::viewkit::Text* countdown_;
  lumaro::viewkit::Button* pageUp_;
  lumaro::viewkit::Button* pageDown_;
  lumaro::viewkit::Button* reset_;
  lumaro::viewkit::Button* edgeTop_;
  lumaro::viewkit::Button* edgeBottom_;
  lumaro::viewkit::Text* message_;
  lumaro::Subscription following_;
};

class ApplicationEditorSlots final : public ApplicationDetailPanelSlots {
 public:
  QWidget* shortcutEditor(ApplicationsPagePorts& ports,
                          const CustomApplicationProfile& profile) override;
  QWidget* inputTargetLearning(ApplicationsPagePorts& ports,
                               const CustomApplicationProfile& profile) override;
  QWidget* scrollRegionEditor(ApplicationsPagePorts& ports,
                              const CustomApplicationProfile& profile) override;
};

}  // namespace kestrune
