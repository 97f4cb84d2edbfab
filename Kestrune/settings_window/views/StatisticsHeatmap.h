#pragma once

// The activity calendar's heatmap: the weekday column (the locale's short names, starting with
// the first day's weekday), then a sideways scroll area without indicators holding the month row
// over seven rows of squares, one column per whole week. Each square is filled as the presenter
// says; today's, in the statistics calendar, is outlined in the accent; its tooltip and
// accessibility label are the day's summary; a click hands the day to `onPick` (which leaves a
// placeholder day alone). The heatmap is as high as its geometry for the width it gets, and 500
// wide when it is asked for its preferred size. The scroll area shows its trailing end when first
// shown, when the width changes and when the last day changes. Main thread only.

#include <QAbstractButton>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/settings_window/StatisticsCalendarDays.h"
#include "Kestrune/settings_window/views/StatisticsHeatmapPresenter.h"

class QScrollArea;

namespace lumaro::viewkit {
class Text;
}  // namespace lumaro::viewkit

namespace kestrune {

class StatisticsHeatmapSquare;

class StatisticsHeatmap final : public QWidget {
 public:
  StatisticsHeatmap(StatisticsHeatmapPresenter presenter,
                    std::function<void(const StatisticsCalendarDay&)> onPick,
                    QWidget* parent = nullptr);

  // Shows the days (oldest first, in whole weeks) with `now` deciding which is today.
  void setDays(std::vector<StatisticsCalendarDay> days, lumaro::Date now);

  const std::vector<StatisticsCalendarDay>& days() const { return days_; }
  int columns() const { return statisticsHeatmapColumns(days_.size()); }
  StatisticsHeatmapMetrics metrics() const;

  // ---- Parts, for tests ----
  QScrollArea* scrollArea() const { return scrollArea_; }
  // The square of the day at the index; null past the drawn weeks.
  StatisticsHeatmapSquare* square(std::size_t index) const;
  const std::vector<lumaro::viewkit::Text*>& weekdayLabels() const { return weekdayLabels_; }
  const std::vector<lumaro::viewkit::Text*>& monthLabels() const { return monthLabels_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuildLabels();
  void place();
  void scrollToTrailingEnd();

  StatisticsHeatmapPresenter presenter_;
  std::function<void(const StatisticsCalendarDay&)> onPick_;
  std::vector<StatisticsCalendarDay> days_;
  QWidget* weekdayColumn_ = nullptr;
  QScrollArea* scrollArea_ = nullptr;
  QWidget* grid_ = nullptr;
  std::vector<lumaro::viewkit::Text*> weekdayLabels_;
  std::vector<lumaro::viewkit::Text*> monthLabels_;
  std::vector<StatisticsMonthMarker> markers_;
  std::vector<StatisticsHeatmapSquare*> squares_;
  // The index of today's day in the list; its size when none is today.
  std::ptrdiff_t today_ = 0;
  // The locale of the texts shown.
  std::string shownLocale_;
  int placedWidth_ = -1;
};

// One day's square: a small rounded tile in the day's fill, outlined while it is today.
class StatisticsHeatmapSquare final : public QAbstractButton {
 public:
  explicit StatisticsHeatmapSquare(QWidget* parent);

  void setDay(std::optional<lumaro::viewkit::ColorSpec> fill, bool isToday);
  const std::optional<lumaro::viewkit::ColorSpec>& fill() const { return fill_; }
  bool isToday() const { return today_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<lumaro::viewkit::ColorSpec> fill_;
  bool today_ = false;
};

}  // namespace kestrune
