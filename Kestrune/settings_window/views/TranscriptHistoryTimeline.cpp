#include "Kestrune/settings_window/views/TranscriptHistoryTimeline.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/TranscriptHistorySectionModel.h"
#include "Kestrune/settings_window/views/CardPanels.h"
#include "Kestrune/settings_window/views/PanelParts.h"
#include "Kestrune/settings_window/views/SettingsBuildingBlocks.h"
#include "Kestrune/settings_window/views/TranscriptApplicationIconView.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Button.h"
#include "ViewKit/ForegroundStyles.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/SymbolImage.h"
#include "ViewKit/Text.h"

namespace kestrune {

namespace {

using lumaro::viewkit::Button;
using lumaro::viewkit::ButtonStyle;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontDesign;
using lumaro::viewkit::FontSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Insets;
using lumaro::viewkit::Stack;
using lumaro::viewkit::SymbolImage;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::Text;

constexpr double kMarkerWidth = 28;
constexpr double kMarkerDot = 8;
constexpr double kMarkerDotTop = 17;
constexpr double kTimeWidth = 54;
constexpr double kApplicationWidth = 126;
constexpr double kRowIconSize = 24;
constexpr double kButtonWidth = 20;
constexpr double kButtonHeight = 24;
constexpr double kButtonSymbolSize = 13;
constexpr int kExpandMilliseconds = 180;

ColorSpec secondary() {
  return ColorSpec::system(SystemColor::secondary);
}

// The timeline's line down the full height of the row, under the entry's dot.
class TimelineMarker final : public QWidget {
 public:
  TimelineMarker(ColorSpec color, QWidget* parent) : QWidget(parent), color_(color) {
    setFixedWidth(lumaro::viewkit::points(kMarkerWidth));
    lumaro::viewkit::setAccessibilityHidden(this, true);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double centre = kMarkerWidth / 2;
    painter.fillRect(QRectF(centre - 0.5, 0, 1, height()),
                     lumaro::viewkit::resolveColor(this, color_.withOpacity(0.78)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(lumaro::viewkit::resolveColor(this, color_));
    painter.drawEllipse(QRectF(centre - kMarkerDot / 2, kMarkerDotTop, kMarkerDot, kMarkerDot));
  }

 private:
  ColorSpec color_;
};

// A transcript's text: plain, wrapping, selectable with the mouse, in the primary colour of
// the environment.
class SelectableText final : public QLabel {
 public:
  SelectableText(const std::string& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(QString::fromStdString(text));
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFont(lumaro::viewkit::systemFont(13));
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
  }

  // Its width is what the row leaves it and its height follows from that width, as a text
  // that wraps; the label's own hints assume a width of their choosing.
  QSize sizeHint() const override {
    return {static_cast<int>(std::ceil(fontMetrics().horizontalAdvance(text()))),
            fontMetrics().height()};
  }
  QSize minimumSizeHint() const override { return {0, fontMetrics().height()}; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QColor ink = lumaro::viewkit::resolveColor(this, ColorSpec::system(SystemColor::primary));
    if (palette().color(QPalette::WindowText) != ink) {
      QPalette inked = palette();
      inked.setColor(QPalette::WindowText, ink);
      inked.setColor(QPalette::Text, ink);
      setPalette(inked);
    }
    QLabel::paintEvent(event);
  }
};

// A borderless button showing a symbol in a 20 × 24 frame.
Button* symbolButton(QWidget* parent, SymbolImage** symbol) {
  auto* button = new Button(ButtonStyle::plain, parent);
  *symbol =
      new SymbolImage("", {kButtonSymbolSize}, ColorSpec::system(SystemColor::accent), button);
  (*symbol)->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  Stack::horizontal(button, 0, Qt::AlignCenter).add(*symbol);
  lumaro::viewkit::setFixedFrame(button, kButtonWidth, kButtonHeight);
  return button;
}

}  // namespace

// ---- TranscriptEntryRow ----

TranscriptEntryRow::TranscriptEntryRow(TranscriptTimelineContext context,
                                       TranscriptHistoryEntry entry, bool isLast, QWidget* parent)
    : QWidget(parent), context_(context), entry_(std::move(entry)), isLast_(isLast) {
  if (const auto* record = entry_.transcript()) {
    const auto recordings = context_.section.recordingAssetsBySessionID();
    if (const auto found = recordings.find(record->sessionID); found != recordings.end()) {
      recording_ = found->second;
    }
  }
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  marker_ = new TimelineMarker(timelineMarkerColor(entry_.recording() != nullptr), this);
  row->addWidget(marker_);
  auto* content = new QWidget(this);
  auto column = Stack::vertical(content, 0, Qt::Alignment{});
  column.add(makeLine());
  if (!isLast_) {
    divider_ = new PanelDivider(content);
    column.add(divider_);
  }
  row->addWidget(content, 1, Qt::AlignTop);
  refresh();
}

QWidget* TranscriptEntryRow::makeLine() {
  auto* line = new QWidget(this);
  const auto* record = entry_.transcript();
  const auto* asset = entry_.recording();
  const std::string& zone = record ? record->timeZoneIdentifier : asset->timeZoneIdentifier;
  const std::optional<std::string> name =
      record ? std::optional(record->applicationName) : asset->applicationName;
  const std::optional<std::string> bundle =
      record ? std::optional(record->bundleIdentifier) : asset->bundleIdentifier;

  auto* time =
      panelText(context_.section.timeText(entry_.endedAt(), zone),
                {12, FontWeight::regular, FontDesign::monospacedDigits}, secondary(), 1, line);
  time->setFixedWidth(lumaro::viewkit::points(kTimeWidth));

  auto* application = new QWidget(line);
  application->setFixedWidth(lumaro::viewkit::points(kApplicationWidth));
  Stack::horizontal(application, 8, Qt::AlignVCenter)
      .add(new TranscriptApplicationIconView(context_.icons, bundle.value_or(""), kRowIconSize,
                                             application))
      .add(panelText(context_.section.applicationDisplayName(nilIfBlank(name), bundle),
                     {12, FontWeight::medium}, ColorSpec::system(SystemColor::primary), 1,
                     application),
           1);

  auto* actions = new QWidget(line);
  auto actionRow = Stack::horizontal(actions, 10, Qt::AlignVCenter);
  for (std::size_t index = 0; index < presentedButtons().size(); ++index) {
    SymbolImage* symbol = nullptr;
    Button* button = symbolButton(actions, &symbol);
    button->setAction([this, index] { press(shown_[index].action); });
    buttons_.push_back(button);
    symbols_.push_back(symbol);
    actionRow.add(button);
  }
  actions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

  if (asset) {
    auto* duration = new QWidget(line);
    Stack::horizontal(duration, 6, Qt::AlignVCenter)
        .add(new SymbolImage("waveform", {13}, secondary(), duration))
        .add(panelText(recordingDurationText(asset->durationMilliseconds, context_.texts), {13},
                       secondary(), 1, duration));
    Stack::horizontal(line, 10, Qt::AlignVCenter, Insets::symmetric(0, 9))
        .add(time)
        .add(application)
        .add(duration)
        .spacer(8)
        .add(actions);
  } else {
    Stack::horizontal(line, 12, Qt::AlignTop, Insets::symmetric(0, 9))
        .add(time)
        .add(application)
        .add(new SelectableText(record->originalTranscript, line), 1)
        .add(actions);
  }
  return line;
}

std::vector<TranscriptRowButton> TranscriptEntryRow::presentedButtons() const {
  const RecordingPlaybackState playback{context_.section.loadedRecordingID(),
                                        context_.section.isRecordingPlaying()};
  if (const auto* record = entry_.transcript()) {
    return transcriptRowButtons(*record, recording_ ? &*recording_ : nullptr, playback,
                                context_.section.copiedRecordID.get());
  }
  return recordingRowButtons(*entry_.recording(), playback);
}

void TranscriptEntryRow::refresh() {
  shown_ = presentedButtons();
  for (std::size_t index = 0; index < shown_.size() && index < buttons_.size(); ++index) {
    const TranscriptRowButton& shown = shown_[index];
    const ColorSpec tint =
        ColorSpec::system(shown.destructive ? SystemColor::red : SystemColor::accent);
    symbols_[index]->setName(shown.symbol);
    symbols_[index]->setColor(shown.enabled ? tint : tint.withOpacity(0.4));
    buttons_[index]->setEnabled(shown.enabled);
    const std::string tooltip = context_.texts.text(shown.tooltipKey);
    lumaro::viewkit::setPlainToolTip(buttons_[index], tooltip);
    if (shown.action == TranscriptRowAction::stop) {
      lumaro::viewkit::setAccessibilityLabel(buttons_[index], tooltip);
    }
  }
}

void TranscriptEntryRow::press(TranscriptRowAction action) {
  TranscriptHistorySectionModel& section = context_.section;
  const RecordingAssetManifest* asset =
      entry_.recording() ? entry_.recording() : (recording_ ? &*recording_ : nullptr);
  switch (action) {
    case TranscriptRowAction::copy:
      section.copyTranscript(*entry_.transcript());
      break;
    case TranscriptRowAction::play:
      section.playRecording(*asset);
      break;
    case TranscriptRowAction::stop:
      section.stopRecordingPlayback();
      break;
    case TranscriptRowAction::exportRecording:
      section.exportRecording(*asset);
      break;
    case TranscriptRowAction::requestDeletion:
      section.deletionRequest =
          entry_.transcript()
              ? transcriptRowDeletionRequest(*entry_.transcript(), asset)
              : TranscriptDeletionRequest{TranscriptDeletionRequest::Recording{*asset}};
      break;
  }
}

// ---- TranscriptDayHeader ----

TranscriptDayHeader::TranscriptDayHeader(TranscriptTimelineContext context,
                                         const TranscriptDayGroup& group, bool isFirstItem,
                                         std::function<void()> onToggle, QWidget* parent)
    : QWidget(parent), context_(context) {
  button_ = new Button(ButtonStyle::plain, this);
  chevron_ = new SymbolImage("chevron.right", {12, FontWeight::semibold}, secondary(), button_);
  chevron_->setFixedWidth(lumaro::viewkit::points(14));
  title_ = panelText("", {14, FontWeight::semibold}, secondary(), 1, button_);
  separator_ =
      panelText(context_.texts.text("·"), {12}, lumaro::viewkit::tertiaryStyle(), 1, button_);
  count_ = panelText("", {12, FontWeight::medium}, secondary(), 1, button_);
  for (QWidget* part : {static_cast<QWidget*>(chevron_), static_cast<QWidget*>(title_),
                        static_cast<QWidget*>(separator_), static_cast<QWidget*>(count_)}) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  }
  Stack::horizontal(button_, 9, Qt::AlignVCenter, Insets::symmetric(4, 9))
      .add(chevron_)
      .add(title_)
      .add(separator_)
      .add(count_)
      .spacer(12);
  compatibilityFocusEffectDisabled(button_);
  button_->setAction([this, onToggle = std::move(onToggle)] {
    onToggle();
    context_.section.toggleDay(dayKey_);
  });
  Stack::vertical(this, 0, Qt::Alignment{}).add(button_).add(new PanelDivider(this));
  refresh(group, isFirstItem);
}

void TranscriptDayHeader::refresh(const TranscriptDayGroup& group, bool isFirstItem) {
  dayKey_ = group.id;
  const TranscriptDayHeaderPresentation shown =
      dayHeaderPresentation(group, context_.section.expandedDayKeys.get().contains(group.id),
                            isFirstItem, context_.section);
  chevron_->setName(shown.chevronSymbol);
  chevron_->setColor(shown.tint);
  title_->setText(shown.title);
  title_->setColor(shown.tint);
  count_->setText(shown.countText);
  count_->setColor(shown.tint);
  lumaro::viewkit::setAccessibilityValue(button_, shown.countText);
  layout()->setContentsMargins(0, lumaro::viewkit::points(shown.topPadding), 0, 0);
}

// ---- TranscriptTimeline ----

TranscriptTimeline::TranscriptTimeline(TranscriptTimelineContext context, QWidget* parent)
    : QWidget(parent), context_(context), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setSpacing(0);
  changes_ = context_.section.changed().connect([this] { refresh(); });
  refresh();
}

void TranscriptTimeline::refresh() {
  const bool animated = std::exchange(animateNextChange_, false);
  const std::vector<TranscriptTimelineItem> items = context_.section.timelineItems();
  std::vector<std::pair<std::string, QWidget*>> kept;
  std::map<std::string, QWidget*> previous(items_.begin(), items_.end());
  for (std::size_t index = 0; index < items.size(); ++index) {
    const TranscriptTimelineItem& item = items[index];
    const std::string id = item.id();
    QWidget* widget = nullptr;
    if (auto found = previous.find(id); found != previous.end()) {
      widget = found->second;
      previous.erase(found);
    }
    if (const auto* header = std::get_if<TranscriptTimelineItem::DayHeader>(&item.item)) {
      if (auto* existing = dynamic_cast<TranscriptDayHeader*>(widget)) {
        existing->refresh(header->group, index == 0);
      } else {
        widget = new TranscriptDayHeader(
            context_, header->group, index == 0, [this] { animateNextChange_ = true; }, this);
      }
    } else {
      const auto& entry = std::get<TranscriptTimelineItem::Entry>(item.item);
      auto* existing = dynamic_cast<TranscriptEntryRow*>(widget);
      if (existing && existing->entry() == entry.entry && existing->isLast() == entry.isLast) {
        existing->refresh();
      } else {
        const bool entering = widget == nullptr;
        delete widget;
        widget = new TranscriptEntryRow(context_, entry.entry, entry.isLast, this);
        if (animated && entering) {
          animate(widget, true);
        }
      }
    }
    kept.emplace_back(id, widget);
  }
  // What left: faded out where a header's click took it, else gone at once.
  for (auto& [id, widget] : previous) {
    if (animated && dynamic_cast<TranscriptEntryRow*>(widget)) {
      animate(widget, false);
    } else {
      delete widget;
    }
  }
  // The layout in the new order; leaving rows keep their place until they have faded.
  std::vector<QWidget*> order;
  for (const auto& [id, widget] : kept) {
    order.push_back(widget);
  }
  for (std::size_t index = 0; index < items_.size(); ++index) {
    QWidget* widget = items_[index].second;
    if (previous.contains(items_[index].first) && animated &&
        dynamic_cast<TranscriptEntryRow*>(widget)) {
      const auto before = index == 0
                              ? order.end()
                              : std::find(order.begin(), order.end(), items_[index - 1].second);
      order.insert(before == order.end() ? order.begin() : before + 1, widget);
    }
  }
  while (layout_->count() > 0) {
    delete layout_->takeAt(0);
  }
  for (QWidget* widget : order) {
    layout_->addWidget(widget);
    widget->show();
  }
  items_ = std::move(kept);
}

void TranscriptTimeline::animate(QWidget* widget, bool entering) {
  auto* opacity = new QGraphicsOpacityEffect(widget);
  widget->setGraphicsEffect(opacity);
  auto* group = new QParallelAnimationGroup(widget);
  group->setObjectName("transition");
  auto* fade = new QPropertyAnimation(opacity, "opacity", group);
  fade->setStartValue(entering ? 0.0 : 1.0);
  fade->setEndValue(entering ? 1.0 : 0.0);
  auto* reveal = new QPropertyAnimation(widget, "maximumHeight", group);
  const int full = widget->hasHeightForWidth() && width() > 0 ? widget->heightForWidth(width())
                                                              : widget->sizeHint().height();
  reveal->setStartValue(entering ? 0 : std::max(full, widget->height()));
  reveal->setEndValue(entering ? full : 0);
  for (auto* animation : {fade, reveal}) {
    animation->setDuration(kExpandMilliseconds);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
  }
  QObject::connect(group, &QAbstractAnimation::finished, widget, [widget, group, entering] {
    group->deleteLater();
    if (entering) {
      widget->setGraphicsEffect(nullptr);
      widget->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
      widget->deleteLater();
    }
  });
  group->start();
}

std::vector<std::string> TranscriptTimeline::itemIDs() const {
  std::vector<std::string> ids;
  for (const auto& [id, widget] : items_) {
    ids.push_back(id);
  }
  return ids;
}

QWidget* TranscriptTimeline::itemWidget(const std::string& id) const {
  for (const auto& [itemID, widget] : items_) {
    if (itemID == id) {
      return widget;
    }
  }
  return nullptr;
}

bool TranscriptTimeline::isAnimating(const std::string& id) const {
  const QWidget* widget = itemWidget(id);
  const auto* group =
      widget ? widget->findChild<QAbstractAnimation*>("transition", Qt::FindDirectChildrenOnly)
             : nullptr;
  return group && group->state() == QAbstractAnimation::Running;
}

// ---- TranscriptPlaybackFailureBanner ----

TranscriptPlaybackFailureBanner::TranscriptPlaybackFailureBanner(TranscriptTimelineContext context,
                                                                 QWidget* parent)
    : QWidget(parent), context_(context) {
  auto* row = new QWidget;
  message_ = panelText("", {12}, secondary(), 0, row);
  SymbolImage* mark = nullptr;
  close_ = symbolButton(row, &mark);
  mark->setName("xmark");
  lumaro::viewkit::setPlainToolTip(close_, context_.texts.text("common.action.close"));
  close_->setAction([this] { context_.section.closePlaybackFailure(); });
  Stack::horizontal(row, 8, Qt::AlignVCenter, Insets::all(10))
      .add(new SymbolImage("exclamationmark.triangle.fill", {13},
                           ColorSpec::system(SystemColor::orange), row))
      .add(message_)
      .spacer(8)
      .add(close_);
  Stack::vertical(this, 0, Qt::Alignment{}).add(new GlassPanel(row, this));
  changes_ = context_.section.changed().connect([this] { refresh(); });
  refresh();
}

void TranscriptPlaybackFailureBanner::refresh() {
  const auto failure = context_.section.playbackFailure();
  setVisible(failure.has_value());
  if (failure) {
    message_->setText(context_.texts.text(playbackFailureKey(*failure)));
  }
}

// ---- TranscriptNoRecentRecordsPanel ----

TranscriptNoRecentRecordsPanel::TranscriptNoRecentRecordsPanel(const LocalizationStore& texts,
                                                               QWidget* parent)
    : QWidget(parent) {
  auto* padded = new QWidget;
  Stack::vertical(padded, 0, Qt::AlignLeft, Insets::all(12))
      .add(panelText(texts.text("statistics.transcripts.no_recent_records"), {13}, secondary(), 0,
                     padded));
  Stack::vertical(this, 0, Qt::Alignment{}).add(new GlassPanel(padded, this));
}

// ---- TranscriptDeleteAllRow ----

TranscriptDeleteAllRow::TranscriptDeleteAllRow(TranscriptTimelineContext context, QWidget* parent)
    : QWidget(parent), context_(context) {
  deleteAll_ = new Button(ButtonStyle::borderless, this);
  deleteAll_->setTitle(context_.texts.text("statistics.transcripts.delete_all"));
  deleteAll_->setTint(ColorSpec::system(SystemColor::red));
  deleteAll_->setFont(lumaro::viewkit::systemFont(12, FontWeight::medium));
  deleteAll_->setAction([this] {
    context_.section.deletionRequest = TranscriptDeletionRequest{TranscriptDeletionRequest::All{}};
  });
  Stack::horizontal(this, 16, Qt::AlignVCenter, Insets::symmetric(0, 4))
      .add(panelText(context_.texts.text("statistics.transcripts.description"), {12}, secondary(),
                     0, this))
      .spacer(18)
      .add(deleteAll_);
  changes_ = context_.section.changed().connect([this] { refresh(); });
  refresh();
}

void TranscriptDeleteAllRow::refresh() {
  deleteAll_->setVisible(context_.section.hasHistory());
}

}  // namespace kestrune
