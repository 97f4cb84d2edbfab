#include "Kestrune/settings_window/views/InlineShortcutEditor.h"

#include <QPainter>
#include <QVBoxLayout>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard/views/KeyboardShortcutPicker.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsView.h"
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

InlineShortcutEditor::InlineShortcutEditor(SettingsPageContext& context,
                                           ShortcutEditingTarget target, QWidget* parent)
    : QWidget(parent),
      context_(context),
      target_(target),
      scope_(context.view.services().mainQueue) {
  setObjectName("inlineShortcutEditor");
  SettingsView& view = context_.view;
  hint_ = new Text(view.services().texts.text("shortcut.editor.click_first_help"), {12}, this);
  hint_->setColor(ColorSpec::system(SystemColor::secondary));
  hint_->setLineLimit(0);
  body_ = new QWidget(this);
  Stack::vertical(body_, InlineShortcutEditorMetrics::spacing, {});
  Stack::vertical(this, InlineShortcutEditorMetrics::spacing, {},
                  Insets::all(InlineShortcutEditorMetrics::inset))
      .add(hint_)
      .add(body_);
  following_ = context_.rebuilt.connect([this] { refresh(); });
  navigationID_ = view.mapping().shortcutEditorNavigationID.get();
  refresh();
  view.bindingEditor().shortcutEditorPresented();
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
  SettingsView& view = context_.view;
  SettingsMappingPage& page = view.mapping();
  const auto layout = inlineShortcutEditorLayout(
      target_, view.mappingEditor().mappingConfiguration(target_.button, target_.trigger),
      page.shortcutCaptureTarget.get(), page.shortcutCaptureFeedback.get(), view.services().texts);
  const bool modeChanged = !built_ || layout.listening != shown_.listening;
  const bool changed = modeChanged || layout != shown_;
  shown_ = layout;
  built_ = true;
  if (modeChanged) {
    layout.listening ? showListening() : showEditing();
  } else if (changed && !layout.listening) {
    refreshEditingRow();
  }
  if (navigationID_ != page.shortcutEditorNavigationID.get()) {
    navigationID_ = page.shortcutEditorNavigationID.get();
    view.bindingEditor().shortcutEditorPresented();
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

  SettingsView& view = context_.view;
  recordingRow_ = shortcutRecordingRow(view, cancel_, body_);
  recordingRow_->setObjectName("shortcutRecordingRow");
  cancel_->setObjectName("shortcutRecordingCancel");
  cancel_->setAction([&view] { view.bindingEditor().cancelShortcutRecording(); });

  const ShortcutEditingTarget target = target_;
  auto onCapture = [&view, target](CustomKeyboardShortcut shortcut) {
    view.bindingEditor().shortcutCaptured(target, shortcut);
  };
  auto onFailure = [&view, target](ShortcutCaptureStartFailure failure) {
    view.bindingEditor().shortcutCaptureFailed(target, failure);
  };
  const auto& dependencies = view.services().shortcutCapture;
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

  SettingsView& view = context_.view;
  auto* column = new QWidget(body_);
  editingRowHolder_ = new QWidget(column);
  Stack::vertical(editingRowHolder_, InlineShortcutEditorMetrics::editingSpacing, {});
  const ShortcutEditingTarget target = target_;
  picker_ = new KeyboardShortcutPicker(
      view.mappingEditor().mappingConfiguration(target.button, target.trigger).shortcut,
      view.mapping().initialShortcutPickerShowsKeyboard,
      [&view, target](const CustomKeyboardShortcut& shortcut) {
        view.bindingEditor().shortcutPicked(target, shortcut);
      },
      view.services().texts, view.services().texts.locale(), column);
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
  SettingsView& view = context_.view;
  const auto& texts = view.services().texts;
  const InlineShortcutEditorLayout& layout = shown_;

  auto* row = new QWidget(editingRowHolder_);
  field_ = kestrune::shortcutField(layout.fieldSymbol, layout.fieldTitle, layout.hasShortcut,
                                   fieldTitle_, row);
  field_->setObjectName("shortcutField");
  setPlainToolTip(field_, layout.fieldTooltip);

  const ShortcutEditingTarget target = target_;
  record_ = standardBindingEditorButton(texts.text(layout.recordTitleKey), view, row);
  record_->setObjectName("shortcutRecord");
  record_->setAction([&view, target] { view.bindingEditor().startShortcutRecording(target); });
  clear_ = standardBindingEditorButton(texts.text("common.action.clear"), view, row);
  clear_->setObjectName("shortcutClear");
  clear_->setEnabled(layout.clearEnabled);
  clear_->setAction([&view, target] { view.bindingEditor().clearShortcut(target); });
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
    picker_->setShortcut(
        view.mappingEditor().mappingConfiguration(target.button, target.trigger).shortcut);
  }
}

}  // namespace kestrune
