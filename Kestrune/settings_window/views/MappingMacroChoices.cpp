#include "Kestrune/settings_window/views/MappingMacroChoices.h"

#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QShowEvent>

#include "Foundation/NotificationCenter.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/notices/views/NoticeInline.h"
#include "Kestrune/settings_window/SearchFocus.h"
#include "Kestrune/settings_window/views/MappingBindingEditorParts.h"
#include "ViewKit/Button.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;
using MacroMetrics = MappingMacroChoicesMetrics;

namespace {

constexpr std::string_view kMacroSearchSection = "mapping";

}  // namespace

MappingMacroCard::MappingMacroCard(const MappingMacroCardLayout& card, QWidget* parent)
    : SelectionTile(
          SelectionTileLook{
              .selectedFill =
                  ColorSpec::system(SystemColor::accent, MacroMetrics::selectedFillOpacity),
              .fill = ColorSpec::system(SystemColor::primary, MacroMetrics::fillOpacity),
              .selectedStroke = std::nullopt,
              .stroke = std::nullopt,
              .cornerRadius = MacroMetrics::cardCornerRadius,
          },
          parent),
      card_(card) {
  setObjectName(QString::fromStdString("mappingMacroCard:" + card.id));
  setSelected(card.selected);
  setText(QString::fromStdString(card.name));
  setAccessibleName(text());
  auto* titleRow = new QWidget;
  auto* name = new Text(card.name, {MacroMetrics::nameSize, FontWeight::medium});
  name->setLineLimit(MacroMetrics::nameLineLimit);
  Stack title = Stack::horizontal(titleRow, MacroMetrics::cardTitleSpacing, Qt::AlignVCenter);
  title
      .add(new SymbolImage("square.stack.3d.up", {MacroMetrics::nameSize},
                           ColorSpec::system(SystemColor::primary)))
      .add(name, 1);
  if (card.selected) {
    title.add(new SymbolImage("checkmark.circle.fill", {MacroMetrics::nameSize},
                              ColorSpec::system(SystemColor::accent)));
  }
  auto* steps = new Text(card.stepCount, {MacroMetrics::stepCountSize});
  steps->setColor(ColorSpec::system(SystemColor::secondary));
  Stack::vertical(this, MacroMetrics::cardPartSpacing, Qt::AlignLeft,
                  Insets::all(MacroMetrics::cardInset))
      .add(titleRow)
      .add(steps);
  letClicksThrough(titleRow);
  letClicksThrough(steps);
  setFixedWidth(points(MacroMetrics::cardWidth));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize MappingMacroCard::sizeHint() const {
  const int width = points(MacroMetrics::cardWidth);
  return {width, layout()->totalHeightForWidth(width)};
}

MappingMacroChoices::MappingMacroChoices(MappingEditorPorts& ports, ShortcutEditingTarget target,
                                         QWidget* parent)
    : QWidget(parent),
      ports_(ports),
      target_(target),
      search_(new MappingTextField(MacroMetrics::searchSize)),
      cardRow_(new QScrollArea),
      footer_(new QWidget) {
  setObjectName("mappingMacroChoices");
  shown_ = mappingMacroChoicesLayout(ports_.source, target_, ports_.texts);

  auto* title = new Text(shown_.title, {MacroMetrics::titleSize, FontWeight::semibold});
  search_->setObjectName("mappingMacroSearch");
  search_->setPlaceholderText(QString::fromStdString(shown_.searchPlaceholder));
  // As wide as it may be: the editor is always wider.
  search_->setFixedWidth(points(MacroMetrics::searchMaximumWidth));
  search_->setText(QString::fromStdString(ports_.source.macroSearch()));
  search_->installEventFilter(this);
  QObject::connect(search_, &QLineEdit::textEdited, this, [this](const QString& typed) {
    ports_.requests.setMacroSearch(typed.toStdString());
  });

  cardRow_->setObjectName("mappingMacroCards");
  cardRow_->setFrameShape(QFrame::NoFrame);
  cardRow_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cardRow_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cardRow_->setWidgetResizable(true);
  cardRow_->setAutoFillBackground(false);
  cardRow_->viewport()->setAutoFillBackground(false);
  Stack::vertical(footer_, 0, {});

  Stack::vertical(this, MacroMetrics::spacing, Qt::Alignment())
      .add(title)
      .add(search_)
      .add(cardRow_)
      .add(footer_);
  layout()->setAlignment(search_, Qt::AlignLeft);
  layout()->setAlignment(title, Qt::AlignLeft);

  if (lumaro::NotificationCenter* center = ports_.notifications) {
    focusRequests_ = center->addObserver(std::string(SearchFocusRequest::focusNotification),
                                         [this](const lumaro::Notification&) {
                                           ports_.requests.setMacroSearchFocused(true);
                                           search_->setFocus(Qt::ShortcutFocusReason);
                                         });
  }
  rebuildCards();
  rebuildFooter();
  built_ = true;
  following_ = ports_.source.changed().connect([this] { refresh(); });
}

MappingMacroChoices::~MappingMacroChoices() {
  following_ = {};
  focusRequests_ = {};
  registerSearch(false);
}

int MappingMacroChoices::heightForWidth(int width) const {
  return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                       : layout()->totalSizeHint().height();
}

void MappingMacroChoices::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) {
    registerSearch(true);
  }
}

void MappingMacroChoices::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) {
    registerSearch(false);
  }
}

bool MappingMacroChoices::eventFilter(QObject* watched, QEvent* event) {
  if (watched == search_ &&
      (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    ports_.requests.setMacroSearchFocused(event->type() == QEvent::FocusIn);
  }
  return QWidget::eventFilter(watched, event);
}

void MappingMacroChoices::registerSearch(bool isRegistered) {
  lumaro::NotificationCenter* center = ports_.notifications;
  if (!center || std::exchange(registered_, isRegistered) == isRegistered) {
    return;
  }
  SearchFieldRegistration::post(*center, kMacroSearchSection, isRegistered);
}

void MappingMacroChoices::refresh() {
  const std::string search = ports_.source.macroSearch();
  if (search_->text().toStdString() != search) {
    search_->setText(QString::fromStdString(search));
  }
  MappingMacroChoicesLayout layout =
      mappingMacroChoicesLayout(ports_.source, target_, ports_.texts);
  if (layout == shown_) {
    return;
  }
  const bool cardsChanged = layout.cards != shown_.cards;
  const bool footerChanged =
      layout.missingMacro != shown_.missingMacro || layout.manageTitle != shown_.manageTitle;
  shown_ = std::move(layout);
  if (cardsChanged) {
    rebuildCards();
  }
  if (footerChanged) {
    rebuildFooter();
  }
}

void MappingMacroChoices::rebuildCards() {
  // The row in use may hold the card that was pressed: it goes once the press has returned.
  if (QWidget* old = cardRow_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  cards_.clear();

  auto* row = new QWidget;
  Stack cards = Stack::horizontal(row, MacroMetrics::cardSpacing, Qt::AlignTop,
                                  Insets::symmetric(MacroMetrics::cardRowInset, 0));
  int height = 0;
  for (const MappingMacroCardLayout& card : shown_.cards) {
    auto* made = new MappingMacroCard(card);
    QObject::connect(made, &QAbstractButton::clicked, this,
                     [this, id = card.id] { ports_.requests.chooseMappingMacro(target_, id); });
    cards.add(made);
    cards_.push_back(made);
    height = std::max(height, made->sizeHint().height());
  }
  cards.spacer();
  cardRow_->setWidget(row);
  // The area fills the widget it is given; the row shows what lies behind it.
  row->setAutoFillBackground(false);
  cardRow_->setFixedHeight(height);
  cardRow_->setVisible(!cards_.empty());
}

void MappingMacroChoices::rebuildFooter() {
  const auto& texts = ports_.texts;
  // The button in use may be the one pressed: it goes once the press has returned.
  for (QWidget* old : {static_cast<QWidget*>(manage_), static_cast<QWidget*>(warning_)}) {
    if (old) {
      footer_->layout()->removeWidget(old);
      old->hide();
      old->deleteLater();
    }
  }
  manage_ = nullptr;
  warning_ = nullptr;
  MappingEditorRequests& requests = ports_.requests;
  const auto manage = [&requests] { requests.manageMappingMacros(); };
  if (shown_.missingMacro) {
    warning_ = new NoticeInline(NoticeTier::warning, texts.text("button_mapping.macro_unavailable"),
                                texts.text("button_mapping.macro_unavailable.detail"),
                                NoticeAction{shown_.manageTitle}, texts);
    warningActionPressed_ = warning_->actionPressed().connect(manage);
    warning_->setObjectName("mappingMacroUnavailable");
    footer_->layout()->addWidget(warning_);
  } else {
    manage_ = standardBindingEditorButton(shown_.manageTitle, ports_.renderingPolicy);
    manage_->setObjectName("mappingManageMacros");
    manage_->setAction(manage);
    footer_->layout()->addWidget(manage_);
    footer_->layout()->setAlignment(manage_, Qt::AlignLeft);
  }
}

}  // namespace kestrune
