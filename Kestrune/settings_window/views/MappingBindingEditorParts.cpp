#include "Kestrune/settings_window/views/MappingBindingEditorParts.h"

#include <QLayout>
#include <QPainter>
#include <algorithm>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

RoundedFill::RoundedFill(ColorSpec fill, double cornerRadius, QWidget* parent)
    : QWidget(parent), fill_(std::move(fill)), cornerRadius_(cornerRadius) {}

RoundedFill* RoundedFill::capsule(ColorSpec fill, QWidget* parent) {
  auto* capsule = new RoundedFill(std::move(fill), 0, parent);
  capsule->cornerRadius_.reset();
  return capsule;
}

void RoundedFill::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF area(rect());
  painter.fillPath(continuousRoundedRect(area, cornerRadius_.value_or(area.height() / 2)),
                   resolveColor(this, fill_));
}

Button* standardBindingEditorButton(const std::string& title,
                                    const SettingsVisualRenderingPolicy& renderingPolicy,
                                    QWidget* parent, double fontSize) {
  auto* button = new Button(ButtonStyle::bordered, parent);
  compatibilityButtonStyle(button, CompatibilityButtonStyle::standard, renderingPolicy);
  button->setAccessibleName(QString::fromStdString(title));
  if (fontSize == 13) {
    button->setTitle(title);
    return button;
  }
  // The bezel's own title is drawn at 13 pt: a title of another size is laid out inside the
  // button, which then draws only its bezel.
  auto* label = new Text(title, {fontSize}, button);
  label->setObjectName("title");
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  Stack::horizontal(button, 0, Qt::AlignCenter, Insets::symmetric(10, 3)).add(label);
  return button;
}

namespace {

void takeItems(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QLayout* nested = item->layout()) {
      takeItems(nested);
    }
    delete item;
  }
}

bool isKept(const QWidget* widget, std::initializer_list<const QWidget*> kept) {
  return std::find(kept.begin(), kept.end(), widget) != kept.end();
}

}  // namespace

RoundedFill* shortcutRecordingRow(const LocalizationStore& texts,
                                  const SettingsVisualRenderingPolicy& renderingPolicy,
                                  Button*& cancel, QWidget* parent) {
  auto* row = new RoundedFill(ColorSpec::system(SystemColor::accent, 0.10),
                              InlineShortcutEditorMetrics::recordingRowCornerRadius, parent);
  constexpr FontSpec promptFont{13, FontWeight::semibold};
  auto* symbol =
      new SymbolImage("keyboard.fill", promptFont, ColorSpec::system(SystemColor::accent));
  auto* prompt = new Text(texts.text("shortcut.editor.recording_prompt"), promptFont);
  prompt->setColor(ColorSpec::system(SystemColor::accent));
  prompt->setLineLimit(0);
  cancel = standardBindingEditorButton(texts.text("common.action.cancel"), renderingPolicy);
  Stack::horizontal(row, 10, Qt::AlignVCenter, Insets::all(12))
      .add(symbol)
      .add(prompt, 1)
      .spacer(10)
      .add(cancel);
  return row;
}

RoundedFill* shortcutField(std::string_view symbol, const std::string& title, bool hasShortcut,
                           Text*& titleText, QWidget* parent) {
  auto* field = new RoundedFill(ColorSpec::system(SystemColor::quaternaryFill),
                                InlineShortcutEditorMetrics::fieldCornerRadius, parent);
  field->setMinimumHeight(points(InlineShortcutEditorMetrics::fieldMinimumHeight));
  constexpr FontSpec fieldFont{16, FontWeight::semibold};
  auto* image = new SymbolImage(
      symbol, fieldFont,
      ColorSpec::system(hasShortcut ? SystemColor::green : SystemColor::secondary), field);
  titleText = new Text(title, fieldFont, field);
  titleText->setColor(
      ColorSpec::system(hasShortcut ? SystemColor::primary : SystemColor::secondary));
  Stack::horizontal(field, 8, Qt::AlignVCenter, Insets::symmetric(12, 0))
      .add(image)
      .add(titleText, 1);
  return field;
}

void clearChildren(QWidget* widget, std::initializer_list<const QWidget*> kept) {
  if (QLayout* layout = widget->layout()) {
    takeItems(layout);
  }
  for (QObject* child : widget->children()) {
    if (auto* childWidget = qobject_cast<QWidget*>(child);
        childWidget && !isKept(childWidget, kept)) {
      childWidget->hide();
      childWidget->setParent(nullptr);
      childWidget->deleteLater();
    }
  }
}

}  // namespace kestrune
