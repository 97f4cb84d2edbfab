#include "Kestrune/settings_window/views/StatisticsPagePresenter.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

TEST(StatisticsPagePresenterTest, TheSummaryIsOneRowOnlyWhileEachCardGetsAtLeast170) {
  const struct {
    double width;
    int columns;
  } cases[] = {{1020, 4}, {716, 4}, {715.9, 2}, {600, 2}, {0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(statisticsSummaryColumns(c.width), c.columns);
  }
}

TEST(StatisticsPagePresenterTest, TheFirstThreeRankMarksAreInTheAccent) {
  for (std::size_t position = 1; position <= 10; ++position) {
    SCOPED_TRACE(position);
    EXPECT_EQ(statisticsRankMarkColor(position),
              ColorSpec::system(position <= 3 ? SystemColor::accent : SystemColor::secondary));
  }
}

TEST(StatisticsPagePresenterTest, AListShowsTenRowsAtMostWithADividerBetweenShownRows) {
  EXPECT_TRUE(statisticsListRows(0, 10).empty());
  EXPECT_EQ(statisticsListRows(1, 10), (std::vector<StatisticsListRow>{{1, false}}));
  EXPECT_EQ(statisticsListRows(3, 10),
            (std::vector<StatisticsListRow>{{1, true}, {2, true}, {3, false}}));
  const auto eleven = statisticsListRows(11, 10);
  ASSERT_EQ(eleven.size(), 10u);
  EXPECT_EQ(eleven[8], (StatisticsListRow{9, true}));
  EXPECT_EQ(eleven[9], (StatisticsListRow{10, false}));
}

TEST(StatisticsPagePresenterTest, AMonthLabelStopsItsFrameShortOfTheGridsEnd) {
  // 26 weeks at 700: squares about 22.35 wide, the grid 656 wide.
  const auto metrics = StatisticsHeatmapMetrics::forWidth(700, 26);
  EXPECT_DOUBLE_EQ(statisticsMonthLabelOffset(0, metrics), 0);
  EXPECT_NEAR(statisticsMonthLabelOffset(4, metrics), 4 * (metrics.cellSize + 3), 1e-9);
  EXPECT_NEAR(statisticsMonthLabelOffset(25, metrics), 656 - 36, 1e-9);
}

}  // namespace
}  // namespace kestrune
