#include "Kestrune/settings_window/views/StatisticsHeatmapPresenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/text/LocaleFormats.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using lumaro::Date;
using lumaro::platform::Calendar;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::SystemColor;

const Calendar kHeatmapCalendar = *Calendar::gregorian("Asia/Shanghai");

StatisticsCalendarDay dayOf(std::uint64_t presses, double voice) {
  StatisticsCalendarDay day;
  day.date = kHeatmapCalendar.date(2024, 3, 5);
  day.buttonPressCount = presses;
  day.voiceDuration = voice;
  return day;
}

class StatisticsHeatmapPresenterTest : public ::testing::Test {
 protected:
  test::TestTextTable texts{{"statistics.calendar.summary", "%@: %@ entries, %@ presses, %@"}};
  lumaro::platform::Locale locale{"en_US"};
  // The host is elsewhere; the heatmap still reads Shanghai's days.
  lumaro::platform::LocaleFormats formats{"America/New_York"};
  StatisticsHeatmapPresenter presenter{texts, locale, formats, kHeatmapCalendar};
};

TEST_F(StatisticsHeatmapPresenterTest, TheFillGrowsWithPressesOrVoiceTime) {
  struct Case {
    std::uint64_t presses;
    double voice;
    ColorSpec fill;
  };
  const Case cases[] = {
      {20, 0, ColorSpec::system(SystemColor::accent, 0.22 + 0.5 * 0.78)},
      {0, 600, ColorSpec::system(SystemColor::accent, 1.0)},
      {40, 0, ColorSpec::system(SystemColor::accent, 1.0)},
      {0, 150, ColorSpec::system(SystemColor::accent, 0.61)},
      {0, 0, ColorSpec::system(SystemColor::separator, 0.28)},
      {0, -5, ColorSpec::system(SystemColor::separator, 0.28)},
  };
  for (const auto& [presses, voice, fill] : cases) {
    SCOPED_TRACE(std::to_string(presses) + " " + std::to_string(voice));
    const auto shown = StatisticsHeatmapPresenter::fillColor(dayOf(presses, voice));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->base, fill.base);
    EXPECT_NEAR(shown->opacity, fill.opacity, 1e-12);
  }
  EXPECT_EQ(StatisticsHeatmapPresenter::fillColor(StatisticsCalendarDay{}), std::nullopt);
}

TEST_F(StatisticsHeatmapPresenterTest, TheSummaryNamesTheDayItsEntriesPressesAndVoiceTime) {
  StatisticsCalendarDay day = dayOf(12, 3725);
  day.reflectionCount = 2;
  EXPECT_EQ(presenter.summary(day), "Mar 5, 2024: 2 entries, 12 presses, 1:02:05");
  EXPECT_EQ(presenter.summary(StatisticsCalendarDay{}), "");
  EXPECT_EQ(presenter.dateText(Date::fromUnixSeconds(1709569800)), "Mar 5, 2024");
}

TEST_F(StatisticsHeatmapPresenterTest, TodayIsTheDayHoldingNowInShanghai) {
  const StatisticsCalendarDay day = dayOf(0, 0);
  EXPECT_TRUE(presenter.isToday(day, Date::fromUnixSeconds(1709569800)));  // 00:30 on the fifth
  EXPECT_FALSE(
      presenter.isToday(day, Date::fromUnixSeconds(1709567999)));  // 23:59:59 the day before
  EXPECT_FALSE(presenter.isToday(StatisticsCalendarDay{}, Date::fromUnixSeconds(1709569800)));
}

TEST_F(StatisticsHeatmapPresenterTest, LabelsAndMarkersComeFromTheLocale) {
  std::vector<StatisticsCalendarDay> days;
  for (int offset = 0; offset < 182; ++offset) {
    StatisticsCalendarDay day;
    day.date = kHeatmapCalendar.addingDays(*kHeatmapCalendar.date(2025, 12, 31), offset);
    days.push_back(day);
  }
  EXPECT_EQ(presenter.weekdayLabels(days),
            (std::vector<std::string>{"Wed", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue"}));
  EXPECT_EQ(
      presenter.monthMarkers(days),
      (std::vector<StatisticsMonthMarker>{
          {0, "Dec"}, {2, "Jan"}, {5, "Feb"}, {9, "Mar"}, {13, "Apr"}, {18, "May"}, {22, "Jun"}}));
  EXPECT_EQ(presenter.weekdayLabels({}),
            (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
}

}  // namespace
}  // namespace kestrune
