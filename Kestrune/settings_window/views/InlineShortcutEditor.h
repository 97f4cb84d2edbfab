#pragma once

// The binding editor's inline shortcut editor of one button and trigger, on its rounded panel:
// the hint, then either the listening row (the recording prompt and Cancel) with the invisible
// recording field below it, or the editing column (the shortcut field with Record and Clear,
// the feedback line of this editor's context, and the keyboard shortcut picker). The picker
// keeps its mode while the editor edits; it starts afresh after listening. The editor logs its
// presentation when it is made and whenever the editors' navigation identifier changes while it
// stays. Its controls act through the editors' requests. It follows its source's changes,
// touching nothing while what it shows is unchanged. Main thread only.

#include <QWidget>
#include <optional>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/MainQueueScope.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Kestrune/settings_window/views/MappingBindingEditorPresenter.h"

namespace lumaro::viewkit {
class Button;
class SymbolImage;
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class KeyboardShortcutPicker;
class ShortcutCaptureView;

// A feedback line: the symbol and the text in the tone's colour, 12 pt semibold; the failure
// lines wrap.
class ShortcutFeedbackLabel final : public QWidget {
 public:
  ShortcutFeedbackLabel(const ShortcutFeedbackLine& line, const TextLookup& texts,
                        QWidget* parent = nullptr);
  const ShortcutFeedbackLine& line() const { return line_; }
  lumaro::viewkit::Text* text() const { return text_; }

 private:
  ShortcutFeedbackLine line_;
  lumaro::viewkit::Text* text_;
};

class InlineShortcutEditor final : public QWidget {
 public:
  // The ports outlive the editor.
  InlineShortcutEditor(MappingEditorPorts& ports, ShortcutEditingTarget target,
                       QWidget* parent = nullptr);
  ~InlineShortcutEditor() override;

  // Shows the source's state now.
  void refresh();

  const InlineShortcutEditorLayout& shown() const { return shown_; }
  // ---- The parts, for tests; none while their mode is not shown ----
  lumaro::viewkit::Text* hint() const { return hint_; }
  QWidget* recordingRow() const { return recordingRow_; }
  lumaro::viewkit::Button* cancelButton() const { return cancel_; }
  ShortcutCaptureView* captureField() const { return captureField_; }
  QWidget* shortcutField() const { return field_; }
  lumaro::viewkit::Text* shortcutFieldTitle() const { return fieldTitle_; }
  lumaro::viewkit::Button* recordButton() const { return record_; }
  lumaro::viewkit::Button* clearButton() const { return clear_; }
  ShortcutFeedbackLabel* feedback() const { return feedback_; }
  KeyboardShortcutPicker* picker() const { return picker_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Empties the mode's part, every part pointer with it.
  void clearBody();
  void showListening();
  void showEditing();
  void refreshEditingRow();

  MappingEditorPorts& ports_;
  const ShortcutEditingTarget target_;
  InlineShortcutEditorLayout shown_;
  bool built_ = false;
  lumaro::Uuid navigationID_;

  lumaro::viewkit::Text* hint_;
  QWidget* body_;
  QWidget* recordingRow_ = nullptr;
  lumaro::viewkit::Button* cancel_ = nullptr;
  ShortcutCaptureView* captureField_ = nullptr;
  QWidget* editingRowHolder_ = nullptr;
  QWidget* field_ = nullptr;
  lumaro::viewkit::Text* fieldTitle_ = nullptr;
  lumaro::viewkit::Button* record_ = nullptr;
  lumaro::viewkit::Button* clear_ = nullptr;
  ShortcutFeedbackLabel* feedback_ = nullptr;
  KeyboardShortcutPicker* picker_ = nullptr;
  lumaro::Subscription following_;
  // Last: what it queued for itself ends first.
  lumaro::MainQueueScope scope_;
};

}  // namespace kestrune
