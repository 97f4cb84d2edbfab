#include "Kestrune/settings_window/views/InlineShortcutEditor.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard/views/KeyboardShortcutPicker.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/views/MappingBindingEditorParts.h"
#include "Kestrune/settings_window/views/ShortcutCaptureView.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

ColorSpec toneColor(ShortcutFeedbackTone tone) {
  switch (tone) {
    case ShortcutFeedbackTone::green:
      return ColorSpec::system(SystemColor::green);
    case ShortcutFeedbackTone::red:
      return ColorSpec::system(SystemColor::red);
    case ShortcutFeedbackTone::orange:
      return ColorSpec::system(SystemColor::orange);
  }
  return ColorSpec::system(SystemColor::green);
}

}  // namespace

ShortcutFeedbackLabel::ShortcutFeedbackLabel(const ShortcutFeedbackLine& line,
                                             const TextLookup& texts, QWidget* parent)
    : QWidget(parent), line_(line) {
  setObjectName("shortcutCaptureFeedback");
  constexpr FontSpec font{12, FontWeight::semibold};
  auto* symbol = new SymbolImage(line.symbol, font, toneColor(line.tone), this);
  text_ = new Text(texts.text(line.textKey), font, this);
  text_->setColor(toneColor(line.tone));
  text_->setLineLimit(line.wraps ? 0 : 1);
  Stack::horizontal(this, 5, Qt::AlignTop).add(symbol).add(text_, 1);
  setAccessibilityLabel(this, texts.text(line.textKey));
}

InlineShortcutEditor::InlineShortcutEditor(MappingEditorPorts& ports, ShortcutEditingTarget target,
                                           QWidget* parent)
    : QWidget(parent), ports_(ports), target_(target), scope_(ports.mainQueue) {
  setObjectName("inlineShortcutEditor");
  hint_ = new Text(ports_.texts.text("shortcut.editor.click_first_help"), {12}, this);
  hint_->setColor(ColorSpec::system(SystemColor::secondary));
  hint_->setLineLimit(0);
  body_ = new QWidget(this);
  Stack::vertical(body_, InlineShortcutEditorMetrics::spacing, {});
  Stack::vertical(this, InlineShortcutEditorMetrics::spacing, {},
                  Insets::all(InlineShortcutEditorMetrics::inset))
      .add(hint_)
      .add(body_);
  following_ = ports_.source.changed().connect([this] { refresh(); });
  navigationID_ = ports_.source.shortcutEditorNavigationID();
  refresh();
  ports_.requests.shortcutEditorPresented();
}

InlineShortcutEditor::~InlineShortcutEditor() {
  scope_.end();
  following_ = {};
  // The recording field stops its monitor as it goes.
  delete captureField_;
}

void InlineShortcutEditor::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(continuousRoundedRect(QRectF(rect()), InlineShortcutEditorMetrics::cornerRadius),
                   resolveColor(this, ColorSpec::system(SystemColor::primary,
                                                        InlineShortcutEditorMetrics::fillOpacity)));
}

void InlineShortcutEditor::refresh() {
  const MappingEditorSource& source = ports_.source;
  const auto layout = inlineShortcutEditorLayout(target_, source.mappingConfiguration(target_),
                                                 source.shortcutCaptureTarget(),
                                                 source.shortcutCaptureFeedback(), ports_.texts);
  const bool modeChanged = !built_ || layout.listening != shown_.listening;
  const bool changed = modeChanged || layout != shown_;
  shown_ = layout;
  built_ = true;
  if (modeChanged) {
    layout.listening ? showListening() : showEditing();
  } else if (changed && !layout.listening) {
    refreshEditingRow();
  }
  if (const lumaro::Uuid current = source.shortcutEditorNavigationID(); navigationID_ != current) {
    navigationID_ = current;
    ports_.requests.shortcutEditorPresented();
  }
}

void InlineShortcutEditor::clearBody() {
  // The recording field goes at once, and its monitor with it.
  delete captureField_;
  captureField_ = nullptr;
  clearChildren(body_);
  recordingRow_ = nullptr;
  cancel_ = nullptr;
  editingRowHolder_ = nullptr;
  field_ = nullptr;
  fieldTitle_ = nullptr;
  record_ = nullptr;
  clear_ = nullptr;
  feedback_ = nullptr;
  picker_ = nullptr;
}

void InlineShortcutEditor::showListening() {
  clearBody();

  MappingEditorRequests& requests = ports_.requests;
  recordingRow_ = shortcutRecordingRow(ports_.texts, ports_.renderingPolicy, cancel_, body_);
  recordingRow_->setObjectName("shortcutRecordingRow");
  cancel_->setObjectName("shortcutRecordingCancel");
  cancel_->setAction([&requests] { requests.cancelShortcutRecording(); });

  const ShortcutEditingTarget target = target_;
  auto onCapture = [&requests, target](CustomKeyboardShortcut shortcut) {
    requests.shortcutCaptured(target, shortcut);
  };
  auto onFailure = [&requests, target](ShortcutCaptureStartFailure failure) {
    requests.shortcutCaptureFailed(target, failure);
  };
  const auto& dependencies = ports_.shortcutCapture;
  body_->layout()->addWidget(recordingRow_);
  if (dependencies) {
    captureField_ = new ShortcutCaptureView(*dependencies, onCapture, onFailure, body_);
    body_->layout()->addWidget(captureField_);
  } else {
    // Nothing to record over: the recording fails as without a tap, a turn later.
    scope_.post([this, onFailure] {
      if (shown_.listening) {
        onFailure(ShortcutCaptureStartFailure::eventTapUnavailable);
      }
    });
  }
  recordingRow_->show();
  if (captureField_) {
    captureField_->show();
  }
}

void InlineShortcutEditor::showEditing() {
  clearBody();

  auto* column = new QWidget(body_);
  editingRowHolder_ = new QWidget(column);
  Stack::vertical(editingRowHolder_, InlineShortcutEditorMetrics::editingSpacing, {});
  const ShortcutEditingTarget target = target_;
  MappingEditorRequests& requests = ports_.requests;
  picker_ = new KeyboardShortcutPicker(
      ports_.source.mappingConfiguration(target).shortcut,
      ports_.source.initialShortcutPickerShowsKeyboard(),
      [&requests, target](const CustomKeyboardShortcut& shortcut) {
        requests.shortcutPicked(target, shortcut);
      },
      ports_.texts, ports_.texts.locale(), column);
  picker_->setObjectName(QString::fromStdString(shown_.pickerIdentity));
  Stack::vertical(column, InlineShortcutEditorMetrics::editingSpacing, {})
      .add(editingRowHolder_)
      .add(picker_);
  body_->layout()->addWidget(column);
  column->show();
  refreshEditingRow();
}

void InlineShortcutEditor::refreshEditingRow() {
  clearChildren(editingRowHolder_);
  const auto& texts = ports_.texts;
  const InlineShortcutEditorLayout& layout = shown_;

  auto* row = new QWidget(editingRowHolder_);
  field_ = kestrune::shortcutField(layout.fieldSymbol, layout.fieldTitle, layout.hasShortcut,
                                   fieldTitle_, row);
  field_->setObjectName("shortcutField");
  setPlainToolTip(field_, layout.fieldTooltip);

  const ShortcutEditingTarget target = target_;
  MappingEditorRequests& requests = ports_.requests;
  record_ =
      standardBindingEditorButton(texts.text(layout.recordTitleKey), ports_.renderingPolicy, row);
  record_->setObjectName("shortcutRecord");
  record_->setAction([&requests, target] { requests.startShortcutRecording(target); });
  clear_ =
      standardBindingEditorButton(texts.text("common.action.clear"), ports_.renderingPolicy, row);
  clear_->setObjectName("shortcutClear");
  clear_->setEnabled(layout.clearEnabled);
  clear_->setAction([&requests, target] { requests.clearShortcut(target); });
  Stack::horizontal(row, 10, Qt::AlignVCenter).add(field_, 1).add(record_).add(clear_);
  editingRowHolder_->layout()->addWidget(row);
  row->show();

  feedback_ = nullptr;
  if (layout.feedback) {
    feedback_ = new ShortcutFeedbackLabel(*layout.feedback, texts, editingRowHolder_);
    editingRowHolder_->layout()->addWidget(feedback_);
    feedback_->show();
  }
  if (picker_) {
    picker_->setShortcut(ports_.source.mappingConfiguration(target).shortcut);
  }
}

}  // namespace kestrune
