#include "Kestrune/settings_window/views/TranscriptHistorySection.h"

#include <QHideEvent>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>
#include <utility>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/TranscriptApplicationIconView.h"
#include "ViewKit/AdaptiveGrid.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/ForegroundStyles.h"
#include "ViewKit/Layout.h"
#include "ViewKit/ScrollView.h"
#include "ViewKit/Style.h"
#include "ViewKit/Surface.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

namespace {

using lumaro::viewkit::AdaptiveGrid;
using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::points;
using lumaro::viewkit::ScrollAxis;
using lumaro::viewkit::ScrollView;
using lumaro::viewkit::Stack;
using lumaro::viewkit::Surface;
using lumaro::viewkit::SurfaceStyle;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

constexpr double kSwitcherStripSpacing = 10;
constexpr double kSwitcherDividerHeight = 42;
constexpr double kSwitcherButtonSpacing = 8;
constexpr double kSwitcherIconSize = 32;
constexpr double kSwitcherTileRadius = 8;
constexpr double kSwitcherSelectedRadius = 10;
constexpr double kSwitcherSelectedOpacity = 0.12;
constexpr double kSwitcherIdleTileOpacity = 0.06;
constexpr int kSwitcherAnimationMilliseconds =
    static_cast<int>(kTranscriptSwitcherAnimationSeconds * 1000 + 0.5);

ColorSpec switcherAccent(double opacity = 1) {
  return ColorSpec::system(SystemColor::accent, opacity);
}

QString historyQString(const std::string& text) {
  return QString::fromStdString(text);
}

// Lets every click inside the button reach the button.
void historyPassClicks(QWidget* button) {
  for (QWidget* child : button->findChildren<QWidget*>()) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }
}

}  // namespace

// ---- TranscriptApplicationSwitcher ----

TranscriptApplicationSwitcher::TranscriptApplicationSwitcher(TranscriptTimelineContext context,
                                                             QWidget* parent)
    : QWidget(parent), context_(context), scrolling_(context_.section.activeApplicationKey()) {
  setObjectName("transcriptApplicationSwitcher");
  Stack::vertical(this, 0, Qt::Alignment{});
  changes_ = context_.section.changed().connect([this] { refresh(); });
  refresh();
}

void TranscriptApplicationSwitcher::refresh() {
  TranscriptHistorySectionModel& section = context_.section;
  const bool expanded = section.isApplicationSwitcherExpanded.get();
  std::vector<TranscriptApplicationButton> buttons = transcriptApplicationButtons(section);
  std::vector<std::optional<std::string>> keys;
  keys.reserve(buttons.size());
  for (const auto& button : buttons) {
    keys.push_back(button.applicationKey);
  }
  if (builtExpanded_ != expanded || keys != builtKeys_) {
    const bool flipped = builtExpanded_.has_value() && *builtExpanded_ != expanded;
    const int before = height();
    shown_ = buttons;
    builtKeys_ = std::move(keys);
    builtExpanded_ = expanded;
    rebuild(expanded);
    if (flipped) {
      animateFlip(before);
    }
  } else {
    for (std::size_t index = 0; index < buttons.size(); ++index) {
      if (buttons[index] != shown_[index]) {
        present(parts_[index], buttons[index]);
      }
    }
    shown_ = std::move(buttons);
  }
  if (const auto key = scrolling_.activeKeyChanged(section.activeApplicationKey(), !expanded)) {
    scrollToCentre(*key);
  }
}

void TranscriptApplicationSwitcher::rebuild(bool expanded) {
  if (scrollAnimation_) {
    scrollAnimation_->stop();
  }
  buttons_.clear();
  parts_.clear();
  divider_ = nullptr;
  scroll_ = nullptr;
  grid_ = nullptr;

  auto* fresh = new QWidget;
  if (expanded) {
    grid_ = new AdaptiveGrid(kApplicationGridColumnMinimumWidth, kSwitcherButtonSpacing, fresh);
    grid_->setObjectName("transcriptApplicationGrid");
    grid_->setMaximumColumnWidth(kApplicationGridColumnMaximumWidth);
    for (const auto& shown : shown_) {
      grid_->add(makeButton(shown, true));
    }
    Stack::vertical(fresh, 0, Qt::Alignment{}).add(grid_);
  } else {
    Button* all = makeButton(shown_.front(), false);
    divider_ = new PanelVerticalDivider(kSwitcherDividerHeight);
    scroll_ = new ScrollView(ScrollAxis::horizontal);
    scroll_->setObjectName("transcriptApplicationStrip");
    scroll_->setShowsIndicators(false);
    auto* row = new QWidget;
    Stack strip = Stack::horizontal(row, kSwitcherButtonSpacing, Qt::AlignVCenter);
    for (std::size_t index = 1; index < shown_.size(); ++index) {
      strip.add(makeButton(shown_[index], false));
    }
    strip.spacer();
    scroll_->setContent(row);
    Stack::horizontal(fresh, kSwitcherStripSpacing, Qt::AlignVCenter)
        .add(all)
        .add(divider_)
        .add(scroll_, 1);
  }
  if (body_ != nullptr) {
    delete layout()->replaceWidget(body_, fresh);
    // Its button may be running the click that changed the list.
    body_->hide();
    body_->deleteLater();
  } else {
    layout()->addWidget(fresh);
  }
  body_ = fresh;
}

Button* TranscriptApplicationSwitcher::makeButton(const TranscriptApplicationButton& shown,
                                                  bool fills) {
  const bool isAll = !shown.applicationKey.has_value();
  ButtonParts parts;
  auto* button = new Button(ButtonStyle::plain);
  button->setObjectName(isAll ? "transcriptAllApplicationsButton" : "transcriptApplicationButton");
  parts.button = button;

  QWidget* tile = nullptr;
  if (isAll) {
    auto* surface = new Surface(button);
    parts.symbol = new SymbolImage(kAllApplicationsSymbol, {16, FontWeight::semibold},
                                   ColorSpec::system(SystemColor::secondary), surface);
    Stack::vertical(surface, 0, Qt::AlignCenter).add(parts.symbol);
    tile = surface;
    parts.tile = surface;
  } else {
    tile = new TranscriptApplicationIconView(context_.icons, shown.bundleIdentifier,
                                             kSwitcherIconSize, button);
  }
  lumaro::viewkit::setFixedFrame(tile, kSwitcherIconSize, kSwitcherIconSize);

  auto* texts = new QWidget(button);
  parts.name =
      panelText({}, {13, FontWeight::medium}, ColorSpec::system(SystemColor::primary), 1, texts);
  parts.count = panelText({}, {12}, ColorSpec::system(SystemColor::secondary), 1, texts);
  Stack::vertical(texts, 3, Qt::AlignLeft).add(parts.name).add(parts.count);
  Stack::horizontal(button, 9, Qt::AlignVCenter, Insets::symmetric(9, 7))
      .add(tile)
      .add(texts)
      .spacer(4);
  historyPassClicks(button);
  if (fills) {
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    button->setFixedWidth(
        points(isAll ? kAllApplicationsButtonStripWidth : kApplicationButtonStripWidth));
  }
  button->setAction([this, key = shown.applicationKey] {
    TranscriptApplicationButton choice;
    choice.applicationKey = key;
    chooseApplication(context_.section, choice);
  });
  buttons_.push_back(button);
  parts_.push_back(parts);
  present(parts_.back(), shown);
  return button;
}

void TranscriptApplicationSwitcher::present(ButtonParts& parts,
                                            const TranscriptApplicationButton& shown) {
  parts.name->setText(shown.name);
  parts.name->setColor(
      ColorSpec::system(shown.isSelected ? SystemColor::accent : SystemColor::primary));
  parts.count->setText(shown.countText);
  if (shown.isSelected) {
    parts.button->setBackground(switcherAccent(kSwitcherSelectedOpacity), kSwitcherSelectedRadius);
  } else {
    parts.button->setBackground(std::nullopt, std::nullopt);
  }
  if (parts.symbol != nullptr) {
    parts.symbol->setColor(shown.isSelected ? switcherAccent()
                                            : ColorSpec::system(SystemColor::secondary));
    SurfaceStyle style;
    style.cornerRadius = kSwitcherTileRadius;
    style.fills = {
        switcherAccent(shown.isSelected ? kSwitcherSelectedOpacity : kSwitcherIdleTileOpacity)};
    static_cast<Surface*>(parts.tile)->setSurfaceStyle(style);
  }
  parts.button->setAccessibleName(historyQString(shown.name));
  lumaro::viewkit::setAccessibilityValue(parts.button, shown.accessibilityValue);
  lumaro::viewkit::setAccessibilitySelected(parts.button, shown.isSelected);
  parts.button->update();
}

void TranscriptApplicationSwitcher::scrollToCentre(const std::string& applicationKey) {
  if (scroll_ == nullptr) {
    return;
  }
  const auto found = std::find(builtKeys_.begin(), builtKeys_.end(), applicationKey);
  if (found == builtKeys_.end()) {
    return;
  }
  Button* button = buttons_[static_cast<std::size_t>(found - builtKeys_.begin())];
  if (QLayout* row = scroll_->widget()->layout()) {
    row->activate();
  }
  QScrollBar* bar = scroll_->horizontalScrollBar();
  const int target = std::clamp(button->geometry().center().x() - scroll_->viewport()->width() / 2,
                                bar->minimum(), bar->maximum());
  if (scrollAnimation_) {
    scrollAnimation_->stop();
  }
  auto* animation = new QPropertyAnimation(bar, "value", this);
  animation->setObjectName("transcriptStripScroll");
  animation->setStartValue(bar->value());
  animation->setEndValue(target);
  animation->setDuration(kSwitcherAnimationMilliseconds);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  scrollAnimation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TranscriptApplicationSwitcher::animateFlip(int fromHeight) {
  if (flipAnimation_) {
    flipAnimation_->stop();
  }
  setMinimumHeight(0);
  setMaximumHeight(QWIDGETSIZE_MAX);
  const int target = layout()->hasHeightForWidth() && width() > 0
                         ? layout()->totalHeightForWidth(width())
                         : sizeHint().height();
  if (fromHeight <= 0 || fromHeight == target) {
    return;
  }
  // Growing, the height is held down and let go; shrinking, it is held up and let down.
  const bool grows = target > fromHeight;
  auto* animation = new QPropertyAnimation(this, grows ? "maximumHeight" : "minimumHeight", this);
  animation->setObjectName("transcriptSwitcherFlip");
  animation->setStartValue(fromHeight);
  animation->setEndValue(target);
  animation->setDuration(kSwitcherAnimationMilliseconds);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  QObject::connect(animation, &QAbstractAnimation::finished, this, [this] {
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
  });
  flipAnimation_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QAbstractAnimation* TranscriptApplicationSwitcher::scrollAnimation() const {
  return scrollAnimation_ && scrollAnimation_->state() == QAbstractAnimation::Running
             ? scrollAnimation_.data()
             : nullptr;
}

QAbstractAnimation* TranscriptApplicationSwitcher::flipAnimation() const {
  return flipAnimation_ && flipAnimation_->state() == QAbstractAnimation::Running
             ? flipAnimation_.data()
             : nullptr;
}

// ---- TranscriptHistoryHeaderRow ----

TranscriptHistoryHeaderRow::TranscriptHistoryHeaderRow(TranscriptTimelineContext context,
                                                       QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("transcriptHistoryHeader");
  auto* titles = new QWidget(this);
  title_ =
      panelText({}, {22, FontWeight::semibold}, ColorSpec::system(SystemColor::primary), 1, titles);
  count_ = panelText({}, {12}, ColorSpec::system(SystemColor::secondary), 1, titles);
  Stack::vertical(titles, 2, Qt::AlignLeft).add(title_).add(count_);

  const FontSpec controlFont{12, FontWeight::medium};
  toggle_ = new Button(ButtonStyle::plain, this);
  toggle_->setObjectName("transcriptSwitcherToggle");
  toggleTitle_ = panelText({}, controlFont, switcherAccent(), 1, toggle_);
  toggleSymbol_ = new SymbolImage("chevron.down", controlFont, switcherAccent(), toggle_);
  Stack::horizontal(toggle_, 5, Qt::AlignVCenter).add(toggleTitle_).add(toggleSymbol_);
  historyPassClicks(toggle_);
  toggle_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  toggle_->setAction([this] {
    auto& expanded = context_.section.isApplicationSwitcherExpanded;
    expanded = !expanded.get();
  });

  deleteApplication_ = new Button(ButtonStyle::borderless, this);
  deleteApplication_->setObjectName("transcriptDeleteApplication");
  deleteApplication_->setTint(ColorSpec::system(SystemColor::red));
  deleteApplication_->setFont(lumaro::viewkit::systemFont(controlFont));
  deleteApplication_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  deleteApplication_->setAction([this] {
    if (deleteRequest_) {
      context_.section.deletionRequest = *deleteRequest_;
    }
  });

  Stack::horizontal(this, 14, Qt::AlignVCenter)
      .add(titles)
      .spacer(16)
      .add(toggle_)
      .add(deleteApplication_);
  changes_ = context_.section.changed().connect([this] { refresh(); });
  refresh();
}

void TranscriptHistoryHeaderRow::refresh() {
  const TranscriptHistoryHeader header = transcriptHistoryHeader(context_.section);
  title_->setText(header.title);
  count_->setText(header.countText);
  const TranscriptSwitcherToggle toggle = transcriptSwitcherToggle(
      context_.section.isApplicationSwitcherExpanded.get(), context_.texts);
  toggleTitle_->setText(toggle.title);
  toggleSymbol_->setName(toggle.symbol);
  toggle_->setAccessibleName(historyQString(toggle.title));
  deleteApplication_->setTitle(header.deleteApplicationTitle);
  deleteRequest_ = header.deleteApplication;
  deleteApplication_->setVisible(deleteRequest_.has_value());
}

// ---- TranscriptHistoryEmptyStateView ----

TranscriptHistoryEmptyStateView::TranscriptHistoryEmptyStateView(const LocalizationStore& texts,
                                                                 QWidget* parent)
    : QWidget(parent), texts_(texts) {
  setObjectName("transcriptHistoryEmptyState");
  symbol_ = new SymbolImage("text.bubble", {28}, lumaro::viewkit::tertiaryStyle(), this);
  text_ = panelText({}, {13}, ColorSpec::system(SystemColor::secondary), 0, this);
  text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Stack::vertical(this, 8, Qt::AlignHCenter).spacer().add(symbol_).add(text_).spacer();
  setMinimumHeight(points(kTranscriptHistoryEmptyStateMinimumHeight));
  setHistoryEnabled(true);
}

void TranscriptHistoryEmptyStateView::setHistoryEnabled(bool historyEnabled) {
  const auto shown = transcriptHistoryEmptyState(historyEnabled);
  symbol_->setName(shown.symbol);
  text_->setText(texts_.text(shown.textKey));
}

// ---- TranscriptHistorySectionView ----

TranscriptHistorySectionView::TranscriptHistorySectionView(TranscriptTimelineContext context,
                                                           QWidget* parent)
    : QWidget(parent), context_(context) {
  setObjectName("transcriptHistorySection");
  historyContent_ = new QWidget(this);
  historyContent_->setObjectName("transcriptHistoryContent");
  header_ = new TranscriptHistoryHeaderRow(context_, historyContent_);
  switcher_ = new TranscriptApplicationSwitcher(context_, historyContent_);
  banner_ = new TranscriptPlaybackFailureBanner(context_, historyContent_);
  noRecent_ = new TranscriptNoRecentRecordsPanel(context_.texts, historyContent_);
  timeline_ = new TranscriptTimeline(context_, historyContent_);
  Stack::vertical(historyContent_, 16, Qt::Alignment{})
      .add(header_)
      .add(switcher_)
      .add(banner_)
      .add(noRecent_)
      .add(timeline_);
  empty_ = new TranscriptHistoryEmptyStateView(context_.texts, this);
  deleteAll_ = new TranscriptDeleteAllRow(context_, this);
  Stack::vertical(this, 14, Qt::Alignment{}).add(historyContent_).add(empty_).add(deleteAll_);
  changes_ = context_.section.changed().connect([this] { refresh(); });
  refresh();
}

TranscriptHistorySectionView::~TranscriptHistorySectionView() {
  changes_ = {};
  if (alert_) {
    // Dropped unanswered with the section, whose request goes with it.
    alert_->disconnect(this);
    delete alert_.data();
  }
}

void TranscriptHistorySectionView::refresh() {
  TranscriptHistorySectionModel& section = context_.section;
  const TranscriptHistorySectionLayout layout = transcriptHistorySectionLayout(section);
  historyContent_->setVisible(layout.showsHistoryContent);
  empty_->setVisible(!layout.showsHistoryContent);
  empty_->setHistoryEnabled(section.isHistoryEnabled());
  noRecent_->setVisible(layout.showsNoRecentPanel);
  timeline_->setVisible(!layout.showsNoRecentPanel);
  followDeletionRequest();
}

void TranscriptHistorySectionView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!onScreen_) {
    onScreen_ = true;
    context_.section.appeared();
  }
}

void TranscriptHistorySectionView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (!event->spontaneous()) {
    onScreen_ = false;
  }
}

void TranscriptHistorySectionView::followDeletionRequest() {
  const std::optional<TranscriptDeletionRequest>& request = context_.section.deletionRequest.get();
  if (!request) {
    if (alert_) {
      alert_->disconnect(this);
      alert_->close();
      alert_ = nullptr;
    }
    return;
  }
  if (alert_) {
    return;
  }
  const TranscriptDeletionAlert shown = kestrune::deletionAlert(*request, context_.texts);
  auto* alert = new QMessageBox(window());
  alert->setObjectName("transcriptDeletionAlert");
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setWindowModality(Qt::WindowModal);
  alert->setIcon(QMessageBox::Warning);
  alert->setTextFormat(Qt::PlainText);
  alert->setWindowTitle(historyQString(shown.title));
  alert->setText(historyQString(shown.title));
  alert->setInformativeText(historyQString(shown.message));
  // The box guesses the message's format; the texts are plain, whatever they contain.
  if (auto* message = alert->findChild<QLabel*>("qt_msgbox_informativelabel")) {
    message->setTextFormat(Qt::PlainText);
  }
  QPushButton* remove =
      alert->addButton(historyQString(shown.deleteButton), QMessageBox::DestructiveRole);
  QPushButton* cancel =
      alert->addButton(historyQString(shown.cancelButton), QMessageBox::RejectRole);
  // Return never deletes by itself.
  alert->setDefaultButton(cancel);
  alert->setEscapeButton(cancel);
  // Whatever ends the alert but its delete button (its cancel button, Escape, closing it) is
  // the cancel.
  QObject::connect(alert, &QMessageBox::finished, this, [this, alert, remove] {
    const bool confirmed = alert->clickedButton() == remove;
    alert_ = nullptr;
    answerDeletionAlert(context_.section, confirmed ? TranscriptDeletionAlertAnswer::confirm
                                                    : TranscriptDeletionAlertAnswer::cancel);
  });
  alert_ = alert;
  alert->open();
}

}  // namespace kestrune
