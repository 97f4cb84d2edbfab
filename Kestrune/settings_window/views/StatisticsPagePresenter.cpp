#include "Kestrune/settings_window/views/StatisticsPagePresenter.h"

#include <algorithm>

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

int statisticsSummaryColumns(double width) {
  const double each = (width - 3 * kStatisticsSummarySpacing) / 4;
  return each >= kStatisticsSummaryMinimumCardWidth ? 4 : 2;
}

ColorSpec statisticsRankMarkColor(std::size_t position) {
  return ColorSpec::system(position >= 1 && position <= 3 ? SystemColor::accent
                                                          : SystemColor::secondary);
}

std::vector<StatisticsListRow> statisticsListRows(std::size_t count, std::size_t limit) {
  const std::size_t shown = std::min(count, limit);
  std::vector<StatisticsListRow> rows;
  rows.reserve(shown);
  for (std::size_t index = 0; index < shown; ++index) {
    rows.push_back({index + 1, index + 1 < shown});
  }
  return rows;
}

double statisticsMonthLabelOffset(int column, const StatisticsHeatmapMetrics& metrics) {
  return std::min(column * (metrics.cellSize + kStatisticsHeatmapCellSpacing),
                  metrics.gridWidth - kStatisticsMonthLabelWidth);
}

}  // namespace kestrune
