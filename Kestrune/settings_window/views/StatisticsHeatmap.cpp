#include "Kestrune/settings_window/views/StatisticsHeatmap.h"

#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Kestrune/settings_window/views/StatisticsPagePresenter.h"
#include "ViewKit/Annotations.h"
#include "ViewKit/Layout.h"
#include "ViewKit/Style.h"
#include "ViewKit/Text.h"

namespace kestrune {

using namespace lumaro::viewkit;

namespace {

constexpr double kPreferredWidth = 500;
// The month row and the gap under it; the weekday column starts as far down.
constexpr double kMonthRowHeight = 18;
constexpr double kGridTop = 26;
// Between the weekday column and the scroll area, and after the grid's last column.
constexpr double kColumnGap = 8;
constexpr double kTrailingPadding = 6;
constexpr double kSquareRadius = 2;
const FontSpec kLabelFont{12, FontWeight::regular};

int px(double length) {
  return static_cast<int>(std::round(length));
}

}  // namespace

// ---- StatisticsHeatmapSquare ----

StatisticsHeatmapSquare::StatisticsHeatmapSquare(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::NoFocus);
}

void StatisticsHeatmapSquare::setDay(std::optional<ColorSpec> fill, bool isToday) {
  if (fill_ != fill || today_ != isToday) {
    fill_ = std::move(fill);
    today_ = isToday;
    update();
  }
}

void StatisticsHeatmapSquare::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bounds(rect());
  if (fill_) {
    painter.fillPath(continuousRoundedRect(bounds, kSquareRadius), resolveColor(this, *fill_));
  }
  if (today_) {
    painter.strokePath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), kSquareRadius),
                       QPen(resolveColor(this, ColorSpec::system(SystemColor::accent)), 1));
  }
}

// ---- StatisticsHeatmap ----

StatisticsHeatmap::StatisticsHeatmap(StatisticsHeatmapPresenter presenter,
                                     std::function<void(const StatisticsCalendarDay&)> onPick,
                                     QWidget* parent)
    : QWidget(parent), presenter_(std::move(presenter)), onPick_(std::move(onPick)) {
  setObjectName("statistics.heatmap");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  weekdayColumn_ = new QWidget(this);
  scrollArea_ = new QScrollArea(this);
  scrollArea_->setObjectName("statistics.heatmap.scroll");
  scrollArea_->setFrameShape(QFrame::NoFrame);
  scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrollArea_->setWidgetResizable(false);
  scrollArea_->viewport()->setAutoFillBackground(false);
  scrollArea_->setAutoFillBackground(false);
  grid_ = new QWidget;
  grid_->setObjectName("calendar-trailing");
  scrollArea_->setWidget(grid_);
  grid_->setAutoFillBackground(false);
}

StatisticsHeatmapMetrics StatisticsHeatmap::metrics() const {
  return StatisticsHeatmapMetrics::forWidth(width(), columns());
}

StatisticsHeatmapSquare* StatisticsHeatmap::square(std::size_t index) const {
  return index < squares_.size() ? squares_[index] : nullptr;
}

void StatisticsHeatmap::setDays(std::vector<StatisticsCalendarDay> days, lumaro::Date now) {
  const auto lastID = [](const std::vector<StatisticsCalendarDay>& list) {
    return list.empty() ? std::optional<std::string>() : std::optional(list.back().id());
  };
  const auto todayIn = [&](const std::vector<StatisticsCalendarDay>& list) {
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto& day) { return presenter_.isToday(day, now); });
    return found - list.begin();
  };
  // Texts follow the locale, squares the days and today.
  if (days == days_ && !squares_.empty() && todayIn(days) == today_ &&
      presenter_.locale().identifier == shownLocale_) {
    return;
  }
  shownLocale_ = presenter_.locale().identifier;
  const bool lastChanged = lastID(days_) != lastID(days) || days_.size() != days.size();
  days_ = std::move(days);
  today_ = todayIn(days_);

  const std::size_t drawn = static_cast<std::size_t>(columns()) * 7;
  while (squares_.size() < drawn) {
    auto* square = new StatisticsHeatmapSquare(grid_);
    const std::size_t index = squares_.size();
    QObject::connect(square, &QAbstractButton::clicked, this, [this, index] {
      if (index < days_.size()) {
        onPick_(days_[index]);
      }
    });
    square->show();
    squares_.push_back(square);
  }
  while (squares_.size() > drawn) {
    delete squares_.back();
    squares_.pop_back();
  }
  for (std::size_t index = 0; index < squares_.size(); ++index) {
    StatisticsHeatmapSquare* square = squares_[index];
    if (index < days_.size()) {
      const StatisticsCalendarDay& day = days_[index];
      square->setDay(StatisticsHeatmapPresenter::fillColor(day),
                     static_cast<std::ptrdiff_t>(index) == today_);
      const QString summary = QString::fromStdString(presenter_.summary(day));
      square->setToolTip(summary);
      setAccessibilityLabel(square, summary.toStdString());
    } else {
      // Past the list: nothing to show or pick.
      square->setDay(std::nullopt, false);
      square->setToolTip({});
      setAccessibilityLabel(square, "");
    }
  }
  rebuildLabels();
  updateGeometry();
  place();
  if (lastChanged) {
    scrollToTrailingEnd();
  }
}

void StatisticsHeatmap::rebuildLabels() {
  const auto labelOf = [](const std::string& value, QWidget* parent) {
    auto* text = new Text(value, kLabelFont, parent);
    text->setColor(ColorSpec::system(SystemColor::secondary));
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text->show();
    return text;
  };
  for (Text* label : weekdayLabels_) {
    delete label;
  }
  weekdayLabels_.clear();
  for (const std::string& name : presenter_.weekdayLabels(days_)) {
    weekdayLabels_.push_back(labelOf(name, weekdayColumn_));
  }
  for (Text* label : monthLabels_) {
    delete label;
  }
  monthLabels_.clear();
  markers_ = presenter_.monthMarkers(days_);
  for (const StatisticsMonthMarker& marker : markers_) {
    monthLabels_.push_back(labelOf(marker.label, grid_));
  }
}

void StatisticsHeatmap::place() {
  const StatisticsHeatmapMetrics shown = metrics();
  const double step = shown.cellSize + kStatisticsHeatmapCellSpacing;
  const int cell = px(shown.cellSize);

  weekdayColumn_->setGeometry(0, 0, px(kStatisticsHeatmapWeekdayLabelWidth), height());
  for (std::size_t row = 0; row < weekdayLabels_.size(); ++row) {
    weekdayLabels_[row]->setGeometry(0, px(kGridTop + static_cast<double>(row) * step),
                                     px(kStatisticsHeatmapWeekdayLabelWidth), cell);
  }

  const int areaX = px(kStatisticsHeatmapWeekdayLabelWidth + kColumnGap);
  grid_->resize(px(shown.gridWidth + kTrailingPadding), px(shown.height));
  for (std::size_t index = 0; index < monthLabels_.size(); ++index) {
    Text* label = monthLabels_[index];
    label->setGeometry(px(statisticsMonthLabelOffset(markers_[index].column, shown)), 0,
                       label->sizeHint().width(), px(kMonthRowHeight));
  }
  for (std::size_t index = 0; index < squares_.size(); ++index) {
    const double column = static_cast<double>(index / 7);
    const double row = static_cast<double>(index % 7);
    squares_[index]->setGeometry(px(column * step), px(kGridTop + row * step), cell, cell);
  }
  scrollArea_->setGeometry(areaX, 0, std::max(0, width() - areaX), height());
}

void StatisticsHeatmap::scrollToTrailingEnd() {
  QScrollBar* bar = scrollArea_->horizontalScrollBar();
  bar->setValue(bar->maximum());
}

int StatisticsHeatmap::heightForWidth(int width) const {
  return static_cast<int>(std::ceil(StatisticsHeatmapMetrics::forWidth(width, columns()).height));
}

QSize StatisticsHeatmap::sizeHint() const {
  return {px(kPreferredWidth), heightForWidth(px(kPreferredWidth))};
}

QSize StatisticsHeatmap::minimumSizeHint() const {
  return {0, heightForWidth(px(kPreferredWidth))};
}

void StatisticsHeatmap::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
  if (width() != placedWidth_) {
    placedWidth_ = width();
    scrollToTrailingEnd();
  }
}

void StatisticsHeatmap::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) {
    place();
    scrollToTrailingEnd();
  }
}

}  // namespace kestrune
