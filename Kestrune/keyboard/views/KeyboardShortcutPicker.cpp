#include "Kestrune/keyboard/views/KeyboardShortcutPicker.h"

#include <QAbstractButton>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>
#include <cmath>

#include "Kestrune/localization/TextLookup.h"
#include "ViewKit/AdaptiveGrid.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace detail_keyboard_shortcut_picker {

// A plain button drawn as a rounded rectangle with a fill and an optional one-point outline;
// its content is whatever is laid out inside it.
class PickerTile final : public QAbstractButton {
 public:
  explicit PickerTile(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
  }

  void setLook(const ShortcutPickerButtonLook& look) {
    look_ = look;
    update();
  }
  const ShortcutPickerButtonLook& look() const { return look_; }

  QSize sizeHint() const override {
    const QSize content = layout() ? layout()->sizeHint() : QSize();
    return content.expandedTo(minimumSize());
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(box, look_.cornerRadius);
    painter.fillPath(shape, resolveColor(this, look_.fill));
    if (look_.outline) {
      painter.setPen(QPen(resolveColor(this, *look_.outline), 1));
      painter.drawPath(shape);
    }
  }

 private:
  ShortcutPickerButtonLook look_;
};

}  // namespace detail_keyboard_shortcut_picker

namespace {

using detail_keyboard_shortcut_picker::PickerTile;

// The chosen mode's segment stands out from the track as a raised face: white in a light
// appearance, a lighter grey than the window in a dark one.
constexpr DynamicColor kPickerSelectedSegment{
    "selectedSegment", {1.0, 1.0, 1.0, 1}, {0.39, 0.39, 0.4, 1}};

Text* pickerCaption(std::string_view text, FontSpec font, bool secondary, QWidget* parent) {
  auto* caption = new Text(text, font, parent);
  caption->setLineLimit(0);
  if (secondary) {
    caption->setColor(ColorSpec::system(SystemColor::secondary));
  }
  return caption;
}

}  // namespace

KeyboardShortcutPicker::KeyboardShortcutPicker(std::optional<CustomKeyboardShortcut> shortcut,
                                               bool showsStandardKeyboardInitially,
                                               OnSelect onSelect, const TextLookup& texts,
                                               lumaro::platform::Locale locale, QWidget* parent)
    : QWidget(parent),
      presenter_(std::move(shortcut), showsStandardKeyboardInitially),
      onSelect_(std::move(onSelect)),
      texts_(texts),
      locale_(std::move(locale)) {
  setObjectName("keyboardShortcutPicker");
  auto stack = Stack::vertical(this, 12, Qt::AlignLeft);
  stack.add(makeModeControl());
  presetGrid_ = makePresetGrid();
  standardKeyboard_ = makeStandardKeyboard();
  // The contents and their grids take the full width, so that the grids' columns fill it.
  stack.layout()->addWidget(presetGrid_);
  stack.layout()->addWidget(standardKeyboard_);
  stack.layout()->addStretch(1);
  refresh();
}

KeyboardShortcutPicker::~KeyboardShortcutPicker() = default;

QWidget* KeyboardShortcutPicker::makeModeControl() {
  auto* control = new Surface(this);
  SurfaceStyle track;
  track.cornerRadius = 7;
  track.fills = {ColorSpec::system(SystemColor::quaternaryFill)};
  control->setSurfaceStyle(track);
  control->setObjectName("selectionMethod");
  setAccessibilityLabel(control, KeyboardShortcutPickerPresenter::selectionMethodLabel(texts_));
  auto row = Stack::horizontal(control, 2, Qt::AlignVCenter, Insets::all(2));
  for (const auto mode : lumaro::allCases<ShortcutPickerMode>()) {
    auto* segment = new Button(ButtonStyle::plain, control);
    segment->setObjectName(QStringLiteral("mode.%1").arg(toQString(lumaro::toRaw(mode))));
    segment->setTitle(KeyboardShortcutPickerPresenter::modeTitle(mode, texts_));
    segment->setFont(systemFont(13, FontWeight::medium));
    segment->setMinimumSize(120, 22);
    segment->setFocusEffectEnabled(false);
    segment->setAction([this, mode] {
      presenter_.setMode(mode);
      refresh();
    });
    modeButtons_.push_back(segment);
    row.add(segment);
  }
  control->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  return control;
}

KeyboardShortcutPicker::ChoicePart KeyboardShortcutPicker::makeChoice(QWidget* parent,
                                                                      const char* objectName) {
  ChoicePart part;
  part.tile = new PickerTile(parent);
  part.tile->setObjectName(objectName);
  part.tile->setMinimumHeight(
      static_cast<int>(KeyboardShortcutPickerPresenter::kChoiceMinimumHeight));
  part.status = new SymbolImage(kPickerUnselectedSymbol, {13},
                                ColorSpec::system(SystemColor::secondary), part.tile);
  part.title = new Text("", {13, FontWeight::medium}, part.tile);
  auto row = Stack::horizontal(part.tile, 8, Qt::AlignVCenter, Insets::symmetric(10, 0));
  // The second line (the shortcut's name) is always empty for presets and modifier keys.
  auto lines = Stack::vertical(nullptr, 2, Qt::AlignLeft);
  lines.add(part.title);
  row.add(part.status).add(lines).spacer();
  return part;
}

QWidget* KeyboardShortcutPicker::makePresetGrid() {
  auto* content = new QWidget(this);
  content->setObjectName("presetGrid");
  auto stack = Stack::vertical(content, 8, Qt::AlignLeft);
  stack.layout()->addWidget(
      pickerCaption(KeyboardShortcutPickerPresenter::presetsHelp(texts_), {12}, true, content));
  auto* grid =
      new AdaptiveGrid(KeyboardShortcutPickerPresenter::kPresetColumnMinimumWidth, 8, content);
  for (const auto preset : lumaro::allCases<KeyboardShortcutPreset>()) {
    const std::string name = "preset." + std::string(lumaro::toRaw(preset));
    auto part = makeChoice(grid, name.c_str());
    QObject::connect(part.tile, &QAbstractButton::clicked, this,
                     [this, preset] { choose(presenter_.choosePreset(preset)); });
    grid->add(part.tile);
    presetChoices_.push_back(part);
  }
  stack.layout()->addWidget(grid);
  return content;
}

QWidget* KeyboardShortcutPicker::makeStandardKeyboard() {
  auto* content = new QWidget(this);
  content->setObjectName("standardKeyboard");
  auto stack = Stack::vertical(content, 14, Qt::AlignLeft);

  auto modifiers = Stack::vertical(nullptr, 8, Qt::AlignLeft);
  modifiers.layout()->addWidget(
      pickerCaption(KeyboardShortcutPickerPresenter::modifiersTitle(texts_),
                    {13, FontWeight::semibold}, false, content));
  modifiers.layout()->addWidget(
      pickerCaption(KeyboardShortcutPickerPresenter::modifiersHelp(texts_), {12}, true, content));
  auto* toggles =
      new AdaptiveGrid(KeyboardShortcutPickerPresenter::kModifierColumnMinimumWidth, 7, content);
  for (const auto& toggle : presenter_.modifierToggles(texts_)) {
    auto* tile = new PickerTile(toggles);
    tile->setObjectName(
        QStringLiteral("modifier.%1").arg(toQString(lumaro::toRaw(toggle.modifier))));
    tile->setMinimumHeight(static_cast<int>(KeyboardShortcutPickerPresenter::kKeyMinimumHeight));
    auto row = Stack::horizontal(tile, 0, Qt::AlignVCenter, Insets::symmetric(9, 0));
    row.add(new Text(toggle.symbol, {15, FontWeight::semibold}, tile)).spacer();
    setPlainToolTip(tile, toggle.name);
    setAccessibilityLabel(tile, toggle.name);
    const auto modifier = toggle.modifier;
    QObject::connect(tile, &QAbstractButton::clicked, this, [this, modifier] {
      presenter_.toggleModifier(modifier);
      refresh();
    });
    toggles->add(tile);
    modifierToggles_.push_back(tile);
  }
  modifiers.layout()->addWidget(toggles);
  stack.add(modifiers);

  for (const auto& section : presenter_.keyboardSections(texts_, locale_)) {
    auto block = Stack::vertical(nullptr, 7, Qt::AlignLeft);
    block.layout()->addWidget(
        pickerCaption(section.title, {13, FontWeight::semibold}, false, content));
    for (const auto& row : section.rows) {
      auto line = Stack::horizontal(nullptr, 4, Qt::AlignVCenter);
      for (const auto& button : row) {
        KeyPart part{button.key, new PickerTile(content), nullptr};
        part.tile->setObjectName(QStringLiteral("key.%1").arg(toQString(button.key.id)));
        part.tile->setMinimumSize(
            static_cast<int>(std::round(button.minimumWidth)),
            static_cast<int>(KeyboardShortcutPickerPresenter::kKeyMinimumHeight));
        part.label = new Text(button.label, {12}, part.tile);
        part.label->setAlignment(Qt::AlignCenter);
        Stack::horizontal(part.tile, 0, Qt::AlignCenter).add(part.label);
        const auto key = button.key;
        QObject::connect(part.tile, &QAbstractButton::clicked, this,
                         [this, key] { choose(presenter_.chooseKey(key)); });
        line.add(part.tile);
        keys_.push_back(std::move(part));
      }
      line.spacer(0);
      block.add(line);
    }
    stack.add(block);
  }

  auto standalone = Stack::vertical(nullptr, 8, Qt::AlignLeft);
  standalone.layout()->addWidget(
      pickerCaption(KeyboardShortcutPickerPresenter::standaloneModifiersTitle(texts_),
                    {13, FontWeight::semibold}, false, content));
  standalone.layout()->addWidget(pickerCaption(
      KeyboardShortcutPickerPresenter::standaloneModifiersHelp(texts_), {12}, true, content));
  auto* grid =
      new AdaptiveGrid(KeyboardShortcutPickerPresenter::kStandaloneColumnMinimumWidth, 7, content);
  for (const auto modifier : lumaro::allCases<StandaloneKeyboardModifier>()) {
    const std::string name = "standalone." + std::string(lumaro::toRaw(modifier));
    auto part = makeChoice(grid, name.c_str());
    QObject::connect(part.tile, &QAbstractButton::clicked, this,
                     [this, modifier] { choose(presenter_.chooseStandaloneModifier(modifier)); });
    grid->add(part.tile);
    standaloneChoices_.push_back(part);
  }
  standalone.layout()->addWidget(grid);
  stack.add(standalone);
  return content;
}

void KeyboardShortcutPicker::choose(const CustomKeyboardShortcut& shortcut) {
  refresh();
  if (onSelect_) {
    auto onSelect = onSelect_;
    onSelect(shortcut);
  }
}

void KeyboardShortcutPicker::setShortcut(std::optional<CustomKeyboardShortcut> shortcut) {
  presenter_.setShortcut(std::move(shortcut));
  refresh();
}

void KeyboardShortcutPicker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) {
    presenter_.appear();
    refresh();
  }
}

void KeyboardShortcutPicker::refresh() {
  const auto mode = presenter_.mode();
  const auto modes = lumaro::allCases<ShortcutPickerMode>();
  for (std::size_t i = 0; i < modeButtons_.size(); ++i) {
    const bool current = modes[i] == mode;
    modeButtons_[i]->setBackground(
        current ? std::optional(ColorSpec::dynamic(kPickerSelectedSegment)) : std::nullopt, 5.0);
    setAccessibilitySelected(modeButtons_[i], current);
  }
  presetGrid_->setVisible(mode == ShortcutPickerMode::presets);
  standardKeyboard_->setVisible(mode == ShortcutPickerMode::keyboard);

  const auto bindChoices = [](std::vector<ChoicePart>& parts,
                              const std::vector<ShortcutChoicePresentation>& choices) {
    for (std::size_t i = 0; i < parts.size() && i < choices.size(); ++i) {
      const auto& choice = choices[i];
      parts[i].tile->setLook(choice.look);
      parts[i].status->setName(choice.symbol);
      parts[i].status->setColor(choice.symbolColor);
      parts[i].title->setText(choice.title);
      parts[i].title->setFontSpec(
          {13, choice.selected ? FontWeight::semibold : FontWeight::medium});
      setPlainToolTip(parts[i].tile, choice.detail);
      setAccessibilityLabel(parts[i].tile, choice.detail);
      setAccessibilitySelected(parts[i].tile, choice.selected);
    }
  };
  bindChoices(presetChoices_, presenter_.presetChoices(texts_));
  bindChoices(standaloneChoices_, presenter_.standaloneChoices(texts_));

  const auto toggles = presenter_.modifierToggles(texts_);
  for (std::size_t i = 0; i < modifierToggles_.size() && i < toggles.size(); ++i) {
    modifierToggles_[i]->setLook(toggles[i].look);
    setAccessibilitySelected(modifierToggles_[i], toggles[i].on);
  }
  for (auto& part : keys_) {
    const auto button = presenter_.keyButton(part.key, texts_, locale_);
    part.tile->setLook(button.look);
    part.label->setFontSpec({12, button.selected ? FontWeight::semibold : FontWeight::regular});
    setPlainToolTip(part.tile, button.help);
    setAccessibilityLabel(part.tile, button.accessibilityLabel);
    setAccessibilitySelected(part.tile, button.selected);
  }
}

}  // namespace kestrune
