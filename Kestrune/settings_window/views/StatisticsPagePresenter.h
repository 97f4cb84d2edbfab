#pragma once

// The decisions of the statistics page's widgets, without Qt: how the summary cards share a
// width, the rows of a ranking with their rank marks and
// dividers, the colour of a rank mark and where a month label stands over the heatmap's grid.
// Pure functions; any thread.

#include <cstddef>
#include <span>
#include <vector>

#include "Kestrune/settings_window/StatisticsCalendarDays.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "ViewKit/Color.h"

namespace kestrune {

// The summary cards: 12 apart, in one row while each gets at least 170, else in two columns.
inline constexpr double kStatisticsSummarySpacing = 12;
inline constexpr double kStatisticsSummaryMinimumCardWidth = 170;
// The gap between the page's blocks and between its two columns.
inline constexpr double kStatisticsPageSpacing = 14;
// The heatmap's gaps and weekday column as the page draws it.
inline constexpr double kStatisticsHeatmapCellSpacing = 3;
inline constexpr double kStatisticsHeatmapWeekdayLabelWidth = 30;
// A month label's frame over the grid.
inline constexpr double kStatisticsMonthLabelWidth = 36;
// The most rows a press ranking shows.
inline constexpr std::size_t kStatisticsRankingRows = 10;

// The summary cards' columns at a width: 4 (one row) or 2.
int statisticsSummaryColumns(double width);

// A rank mark's colour: the accent for the first three places, else the secondary style.
lumaro::viewkit::ColorSpec statisticsRankMarkColor(std::size_t position);

// One shown row of a list: its 1-based place and whether a divider follows it (after every
// shown row but the last).
struct StatisticsListRow {
  std::size_t position = 0;
  bool dividerAfter = false;
  friend bool operator==(const StatisticsListRow&, const StatisticsListRow&) = default;
};
// The rows shown of a list of `count` entries, at most `limit`.
std::vector<StatisticsListRow> statisticsListRows(std::size_t count, std::size_t limit);

// A month label's distance from the grid's leading edge: its column's, but never past the
// grid's end less the label's frame.
double statisticsMonthLabelOffset(int column, const StatisticsHeatmapMetrics& metrics);

}  // namespace kestrune
