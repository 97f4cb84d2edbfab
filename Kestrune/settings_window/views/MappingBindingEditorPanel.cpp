#include "Kestrune/settings_window/views/MappingBindingEditorPanel.h"

#include <QFontMetrics>
#include <QLayout>
#include <QPainter>
#include <QShowEvent>
#include <string>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/settings_window/views/InlineShortcutEditor.h"
#include "Kestrune/settings_window/views/MappingBindingEditorParts.h"
#include "Kestrune/settings_window/views/MappingSaveStatusRow.h"
#include "ViewKit/AdaptiveGrid.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/Environment.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Symbols.h"
#include "ViewKit/Text.h"
#include "ViewKit/Toggle.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

using Grid = MappingActionGridMetrics;
using Panel = MappingEditorPanelMetrics;

QFont cardFont(bool selected) {
  return systemFont({Grid::fontSize, selected ? FontWeight::semibold : FontWeight::regular});
}

// Puts a part into the editor, unless it is there already.
void adopt(QWidget* part, QWidget* editor) {
  if (part->parentWidget() != editor) {
    part->setParent(editor);
  }
}

}  // namespace

// ---- The card ----

MappingActionCardButton::MappingActionCardButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::ArrowCursor);
}

void MappingActionCardButton::setCard(const MappingActionCard& card) {
  card_ = card;
  setText(QString::fromStdString(card.title));
  setObjectName(
      QString::fromStdString("mappingActionCard:" + std::string(lumaro::toRaw(card.action))));
  setPlainToolTip(this, card.help);
  setAccessibilityLabel(this, card.help);
  setAccessibilitySelected(this, card.selected);
  setEnabled(card.enabled);
  updateGeometry();
  update();
}

QSize MappingActionCardButton::sizeHint() const {
  const QFontMetrics metrics(cardFont(card_.selected));
  return {points(Grid::minimumColumnWidth),
          std::max(points(Grid::cardMinimumHeight), metrics.height() + points(12))};
}

QSize MappingActionCardButton::minimumSizeHint() const {
  return {points(2 * Grid::cardHorizontalInset + Grid::fontSize), sizeHint().height()};
}

void MappingActionCardButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A disabled card fades with its content, as the platform draws a disabled control.
  painter.setOpacity(isEnabled() ? 1.0 : 0.45);
  const bool selected = card_.selected;
  const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const QPainterPath shape = continuousRoundedRect(area, Grid::cardCornerRadius);
  painter.fillPath(shape,
                   resolveColor(this, selected ? ColorSpec::system(SystemColor::accent, 0.13)
                                               : ColorSpec::system(SystemColor::primary, 0.045)));
  painter.strokePath(
      shape, QPen(resolveColor(this, selected ? ColorSpec::system(SystemColor::accent, 0.55)
                                              : ColorSpec::system(SystemColor::secondary, 0.16)),
                  1));
  const QFont font = cardFont(selected);
  const double inset = Grid::cardHorizontalInset;
  const double symbolSide = Grid::fontSize;
  const QRectF symbolBox(inset, (height() - symbolSide) / 2, symbolSide, symbolSide);
  drawSymbol(painter, symbolBox, selected ? "checkmark.circle.fill" : "circle", Grid::fontSize,
             selected ? FontWeight::semibold : FontWeight::regular,
             resolveColor(
                 this, ColorSpec::system(selected ? SystemColor::accent : SystemColor::secondary)));
  const double textLeft = symbolBox.right() + Grid::cardItemSpacing;
  const QRectF textBox(textLeft, 0, std::max(0.0, width() - textLeft - inset), height());
  painter.setFont(font);
  painter.setPen(resolveColor(this, ColorSpec::system(SystemColor::primary)));
  const QString shownTitle =
      QFontMetrics(font).elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width()));
  painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shownTitle);
}

// ---- The panel ----

MappingBindingEditorPanel::MappingBindingEditorPanel(
    MappingEditorPorts& ports, std::unique_ptr<MappingBindingEditorPanelParts> parts,
    MappingSaveStatusRow* saveStatus, ShortcutEditingTarget target, QWidget* parent)
    : QWidget(parent), ports_(ports), parts_(std::move(parts)), target_(target) {
  setObjectName("mappingBindingEditorPanel");
  const auto& texts = ports_.texts;

  header_ = new QWidget(this);
  header_->setObjectName("mappingEditorHeader");
  auto* symbol =
      new SymbolImage(systemImage(target.button), {Panel::buttonSymbolSize, FontWeight::semibold},
                      ColorSpec::system(SystemColor::accent), header_);
  auto* name = new Text(displayName(target.button, texts),
                        {Panel::buttonNameSize, FontWeight::semibold}, header_);
  auto* chip = RoundedFill::capsule(
      ColorSpec::system(SystemColor::accent, Panel::triggerChipOpacity), header_);
  chip->setObjectName("mappingTriggerChip");
  triggerChip_ = new Text(texts.text(triggerTitleKey(target.trigger)),
                          {Panel::triggerChipSize, FontWeight::semibold}, chip);
  triggerChip_->setColor(ColorSpec::system(SystemColor::accent));
  Stack::horizontal(chip, 0, Qt::AlignCenter, Insets::symmetric(10, 4)).add(triggerChip_);
  chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  saveStatus_ = saveStatus;
  saveStatus_->setParent(header_);

  switchFill_ = new RoundedFill(ColorSpec::system(SystemColor::red, Panel::switchFillOpacity),
                                Panel::switchCornerRadius, header_);
  switchFill_->setObjectName("mappingDisableSwitchFill");
  switch_ = new Toggle(ToggleStyle::switchStyle, switchFill_);
  switch_->setObjectName("mappingDisableSwitch");
  switch_->setIsOn({[this] { return shown_.switchOn; },
                    [this](const bool& disabled) {
                      ports_.requests.setMappingBindingDisabled(target_, disabled);
                    }});
  auto* label = new Text(texts.text("button_mapping.action.disable_switch"),
                         {Panel::switchFontSize, FontWeight::semibold}, switch_);
  Stack::horizontal(switch_, 0, Qt::AlignVCenter).add(label, 1);
  switch_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  switch_->setAccessibleName(label->text());
  Stack::horizontal(switchFill_, 0, Qt::AlignVCenter, Insets::symmetric(10, 6)).add(switch_);

  Stack::horizontal(header_, Panel::headerSpacing, Qt::AlignVCenter)
      .add(symbol)
      .add(name)
      .add(chip)
      .spacer()
      .add(saveStatus_)
      .add(switchFill_);

  editor_ = new QWidget(this);
  editor_->setObjectName("mappingTriggerEditor");
  Stack::vertical(editor_, Panel::editorSpacing, Qt::AlignLeft);

  Stack::vertical(this, Panel::spacing, {}).add(header_).add(editor_);
  following_ = ports_.source.changed().connect([this] { refresh(); });
  refresh();
}

MappingBindingEditorPanel::~MappingBindingEditorPanel() {
  // The kept parts are the editor's children and go with it.
  following_ = {};
}

MappingActionCardButton* MappingBindingEditorPanel::card(ButtonAction action) const {
  const auto found = cards_.find(action);
  return found == cards_.end() ? nullptr : found->second;
}

void MappingBindingEditorPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  tintSwitch();
}

void MappingBindingEditorPanel::tintSwitch() {
  // The switch is drawn in red over the environment the panel is in.
  Environment tinted = environment(switchFill_);
  tinted.accent = systemColorValue(SystemColor::red);
  setEnvironment(switch_, tinted);
}

void MappingBindingEditorPanel::refresh() {
  auto layout =
      mappingTriggerEditorLayout(mappingTriggerEditorInputs(ports_.source, target_), ports_.texts);
  const bool changed = !built_ || layout != shown_;
  shown_ = std::move(layout);
  built_ = true;
  switch_->setEnabled(shown_.switchEnabled);
  switch_->update();
  tintSwitch();
  editor_->setEnabled(shown_.editorEnabled);
  if (changed) {
    rebuildEditor();
  }
}

void MappingBindingEditorPanel::rebuildEditor() {
  const auto& texts = ports_.texts;

  bool wantsShortcutEditor = false;
  bool wantsMacroList = false;
  for (const MappingEditorSection& section : shown_.sections) {
    wantsShortcutEditor = wantsShortcutEditor || section.shortcutEditor;
    wantsMacroList = wantsMacroList || section.macroList;
  }
  // The parts that stay remain the editor's children, shown, so that a field in them keeps its
  // focus and caret; the others go with the old editor.
  const auto keepOrDrop = [](auto*& part, bool wanted) {
    if (!wanted) {
      part = nullptr;
    }
  };
  keepOrDrop(shortcutEditor_, wantsShortcutEditor);
  keepOrDrop(macroList_, wantsMacroList);
  keepOrDrop(applicationPicker_, shown_.applicationPicker);
  clearChildren(editor_, {shortcutEditor_, macroList_, applicationPicker_});
  cards_.clear();
  customShortcutsButton_ = nullptr;
  adaptationLink_ = nullptr;
  footnote_ = nullptr;

  QLayout* column = editor_->layout();
  const auto place = [column](QWidget* part) {
    column->addWidget(part);
    part->show();
  };
  for (const MappingEditorSection& section : shown_.sections) {
    if (section.macroList) {
      if (!macroList_) {
        macroList_ = parts_->macroList(target_);
        if (!macroList_) {
          macroList_ = new QWidget;
          macroList_->setObjectName("mappingMacroListSlot");
        }
      }
      adopt(macroList_, editor_);
      place(macroList_);
      continue;
    }
    if (section.group) {
      place(makeGroup(*section.group, editor_));
    }
    if (section.shortcutEditor) {
      if (!shortcutEditor_) {
        shortcutEditor_ = new InlineShortcutEditor(ports_, target_);
      }
      adopt(shortcutEditor_, editor_);
      shortcutEditor_->setEnabled(shown_.shortcutEditorEnabled);
      place(shortcutEditor_);
    }
  }
  if (shown_.applicationPicker) {
    if (!applicationPicker_) {
      applicationPicker_ = new RoundedFill(
          ColorSpec::system(SystemColor::primary, Panel::applicationPickerFillOpacity),
          Panel::applicationPickerCornerRadius);
      applicationPicker_->setObjectName("mappingApplicationPicker");
      QWidget* content = parts_->customApplicationPicker(target_);
      if (!content) {
        content = new QWidget;
        content->setObjectName("mappingApplicationPickerSlot");
      }
      Stack::vertical(applicationPicker_, 0, {}).add(content);
    }
    adopt(applicationPicker_, editor_);
    place(applicationPicker_);
  }
  if (shown_.footnote) {
    footnote_ = new Text(texts.text(shown_.footnote->key), {Panel::footnoteSize}, editor_);
    footnote_->setObjectName("mappingEditorFootnote");
    footnote_->setLineLimit(0);
    footnote_->setColor(ColorSpec::system(shown_.footnote->tone == MappingFootnoteTone::accent
                                              ? SystemColor::accent
                                              : SystemColor::secondary));
    place(footnote_);
  }
}

QWidget* MappingBindingEditorPanel::makeGroup(const MappingActionGroup& group, QWidget* parent) {
  const auto& texts = ports_.texts;
  MappingEditorRequests& requests = ports_.requests;
  auto* box = new QWidget(parent);
  box->setObjectName(
      QString::fromStdString("mappingActionGroup:" + std::string(lumaro::toRaw(group.category))));
  Stack rows = Stack::vertical(box, Grid::groupSpacing, {});

  auto* headerRow = new QWidget(box);
  Stack header = Stack::horizontal(headerRow, 0, Qt::AlignVCenter);
  header.add(new Text(texts.text(group.titleKey), {Panel::groupTitleSize, FontWeight::semibold},
                      headerRow));
  if (group.hasCustomShortcutsButton) {
    customShortcutsButton_ =
        standardBindingEditorButton(texts.text("button_mapping.action_filter.custom_shortcuts"),
                                    ports_.renderingPolicy, headerRow, Panel::smallControlSize);
    customShortcutsButton_->setObjectName("mappingOpenCustomShortcuts");
    customShortcutsButton_->setEnabled(group.customShortcutsButtonEnabled);
    customShortcutsButton_->setAction([&requests] { requests.openCustomShortcutsFromBasicKeys(); });
    header.spacer(8).add(customShortcutsButton_);
  } else {
    header.spacer();
  }
  rows.add(headerRow);

  if (!group.cards.empty()) {
    auto* grid = new AdaptiveGrid(Grid::minimumColumnWidth, Grid::spacing, box);
    grid->setObjectName("mappingActionGrid");
    for (const MappingActionCard& card : group.cards) {
      grid->add(makeCard(card, grid));
    }
    rows.add(grid);
  }

  if (group.hasInputFocusControls) {
    auto* controls = new QWidget(box);
    controls->setObjectName("mappingInputFocusControls");
    MappingActionCard focus = mappingActionCard(
        ButtonAction::focusInput,
        group.inputFocusSelected ? ButtonAction::focusInput : ButtonAction::disabled, {}, true,
        false, texts);
    focus.title = texts.text("action.focus_input");
    focus.enabled = group.inputFocusEnabled;
    MappingActionCardButton* focusCard = makeCard(focus, controls);
    focusCard->setFixedWidth(points(Grid::inputFocusCardWidth));
    setAccessibilityIdentifier(focusCard, "focus-input-action");

    auto* hint = new QWidget(controls);
    auto* prefix = new Text(texts.text("button_mapping.focus_input.app_adaptation_hint.prefix"),
                            {Panel::smallControlSize}, hint);
    prefix->setColor(ColorSpec::system(SystemColor::secondary));
    adaptationLink_ = new Button(ButtonStyle::plain, hint);
    adaptationLink_->setObjectName("mappingAdaptationLink");
    setAccessibilityIdentifier(adaptationLink_, "focus-input-app-adaptation-link");
    auto* linkTitle = new Text(texts.text("button_mapping.focus_input.app_adaptation_hint.action"),
                               {Panel::smallControlSize, FontWeight::semibold}, adaptationLink_);
    linkTitle->setColor(ColorSpec::system(SystemColor::accent));
    linkTitle->setAttribute(Qt::WA_TransparentForMouseEvents);
    Stack::horizontal(adaptationLink_, 0, Qt::AlignVCenter).add(linkTitle);
    adaptationLink_->setAccessibleName(linkTitle->text());
    adaptationLink_->setAction([&requests] { requests.openApplicationsPage(); });
    Stack::horizontal(hint, Panel::adaptationHintSpacing, Qt::AlignVCenter)
        .add(prefix)
        .add(adaptationLink_);

    Stack::horizontal(controls, Panel::inputFocusSpacing, Qt::AlignVCenter)
        .add(focusCard)
        .add(hint)
        .spacer();
    rows.add(controls);
  }
  return box;
}

MappingActionCardButton* MappingBindingEditorPanel::makeCard(const MappingActionCard& card,
                                                             QWidget* parent) {
  auto* button = new MappingActionCardButton(parent);
  button->setCard(card);
  const ButtonAction action = card.action;
  QObject::connect(button, &QAbstractButton::clicked, this,
                   [this, action] { ports_.requests.selectMappingAction(target_, action); });
  cards_[action] = button;
  return button;
}

}  // namespace kestrune
