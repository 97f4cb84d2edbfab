#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsStatisticsCalendar.h"
#include "Kestrune/settings_window/SettingsStatisticsFigures.h"
#include "Kestrune/settings_window/StatisticsCalendarDays.h"
#include "Kestrune/settings_window/StatisticsPresentation.h"
#include "tests/support/KnownAnswers.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using lumaro::Date;
using lumaro::platform::Calendar;

const Calendar kStatisticsCalendar = *Calendar::gregorian("Asia/Shanghai");

Date utcDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  const Calendar calendar = *Calendar::gregorian("UTC");
  return calendar.date(year, month, day)->addingSeconds(hour * 3600 + minute * 60 + second);
}

lumaro::Uuid sessionNumber(int index) {
  return *lumaro::Uuid::parse("00000000-0000-0000-0000-00000000000" + std::to_string(index));
}

TranscriptRecord transcriptOf(int sessionIndex, std::string dayKey) {
  TranscriptRecord record;
  record.sessionID = sessionNumber(sessionIndex);
  record.localDateKey = std::move(dayKey);
  return record;
}

RecordingAssetManifest recordingOf(int sessionIndex, std::string dayKey) {
  RecordingAssetManifest manifest;
  manifest.sessionID = sessionNumber(sessionIndex);
  manifest.localDateKey = std::move(dayKey);
  return manifest;
}

class StatisticsCalendarTest : public test::SettingsViewTest {
 protected:
  SettingsStatisticsCalendar& calendarPanel() {
    if (!view) {
      makeView();
    }
    return view->statisticsCalendar();
  }
};

TEST_F(StatisticsCalendarTest, TheDaysAreTwentySixWeeksEndingWithTheDayInShanghai) {
  // 2026-06-30 08:00 in Shanghai.
  const auto days = calendarPanel().statisticsCalendarDays(utcDate(2026, 6, 30));
  ASSERT_EQ(days.size(), 182u);
  EXPECT_EQ(days.front().date, kStatisticsCalendar.date(2025, 12, 31));
  EXPECT_EQ(days.back().date, kStatisticsCalendar.date(2026, 6, 30));
  EXPECT_EQ(days.back().id(), "804441600.0");
  for (std::size_t index = 1; index < days.size(); ++index) {
    ASSERT_EQ(kStatisticsCalendar.addingDays(*days[index - 1].date, 1), days[index].date) << index;
  }
  // A placeholder's identity is new on every read.
  const StatisticsCalendarDay placeholder;
  EXPECT_NE(placeholder.id(), placeholder.id());
}

TEST_F(StatisticsCalendarTest, DaysCountPressesVoiceAndEntriesOnceASession) {
  // Already the fifth in Shanghai, still the fourth in UTC.
  const Date evening = utcDate(2024, 3, 4, 16, 30);
  settings->usage().recordButtonPress(ButtonUsageControl{RemoteButton::ok},
                                      UsageEventSource::bluetoothRemote, evening,
                                      kStatisticsCalendar);
  settings->usage().recordVoiceDuration(42, std::nullopt, UsageEventSource::bluetoothRemote,
                                        std::nullopt, evening, kStatisticsCalendar);
  // Sessions A and B have transcripts; A's recording is counted through its transcript even
  // on another day, C's on its own.
  coordinator.transcripts.records = {transcriptOf(1, "2024-03-05"), transcriptOf(2, "2024-03-05")};
  coordinator.transcripts.assets = {recordingOf(1, "2024-03-04"), recordingOf(3, "2024-03-05")};
  const auto days = calendarPanel().statisticsCalendarDays(evening);
  ASSERT_EQ(days.size(), 182u);
  EXPECT_EQ(days.back().date, kStatisticsCalendar.date(2024, 3, 5));
  EXPECT_EQ(days.back().buttonPressCount, 1u);
  EXPECT_EQ(days.back().voiceDuration, 42);
  EXPECT_EQ(days.back().reflectionCount, 3);
  EXPECT_EQ(days[180].reflectionCount, 0);
}

TEST_F(StatisticsCalendarTest, MarkersStandAtTheFirstWeekOfEachMonthTwoColumnsApart) {
  const auto days = calendarPanel().statisticsCalendarDays(utcDate(2026, 6, 30));
  const auto markers = statisticsMonthMarkers(days, [](Date date) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return std::string(kMonths[kStatisticsCalendar.components(date).month - 1]);
  });
  EXPECT_EQ(
      markers,
      (std::vector<StatisticsMonthMarker>{
          {0, "Dec"}, {2, "Jan"}, {5, "Feb"}, {9, "Mar"}, {13, "Apr"}, {18, "May"}, {22, "Jun"}}));
  // Two months in a row: the second moves one column right; a label already used adds nothing.
  std::vector<StatisticsCalendarDay> weeks(21);
  for (std::size_t index = 0; index < weeks.size(); ++index) {
    weeks[index].date = Date{static_cast<double>(index)};
  }
  const auto labels = [](Date date) {
    return std::string(date.secondsSinceReferenceDate < 7    ? "A"
                       : date.secondsSinceReferenceDate < 14 ? "B"
                                                             : "A");
  };
  EXPECT_EQ(statisticsMonthMarkers(weeks, labels),
            (std::vector<StatisticsMonthMarker>{{0, "A"}, {2, "B"}}));
}

TEST_F(StatisticsCalendarTest, WeekdayLabelsStartWithTheFirstDaysWeekday) {
  const std::vector<std::string> sundayFirst{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // 2025-12-31 was a Wednesday.
  EXPECT_EQ(StatisticsCalendarDay::weekdaySymbols(kStatisticsCalendar.date(2025, 12, 31),
                                                  kStatisticsCalendar, sundayFirst),
            (std::vector<std::string>{"Wed", "Thu", "Fri", "Sat", "Sun", "Mon", "Tue"}));
  EXPECT_EQ(StatisticsCalendarDay::weekdaySymbols(std::nullopt, kStatisticsCalendar, sundayFirst),
            sundayFirst);
  EXPECT_EQ(StatisticsCalendarDay::weekdaySymbols(kStatisticsCalendar.date(2025, 12, 31),
                                                  kStatisticsCalendar, {"a", "b"}),
            (std::vector<std::string>{"a", "b"}));
}

// Python's answers, written by statistics_calendar_oracle.py beside this file.
const nlohmann::json& calendarKnownAnswers() {
  static const nlohmann::json document = lumaro::test::readKnownAnswers(
      "tests/Kestrune/settings_window/statistics_calendar.vectors.json");
  return document;
}

TEST_F(StatisticsCalendarTest, DayWindowsAgreeWithZoneinfo) {
  for (const auto& vector : calendarKnownAnswers().at("windows")) {
    const auto zone = vector.at("zone").get<std::string>();
    const auto unix = vector.at("unixSeconds").get<double>();
    SCOPED_TRACE(zone + " " + std::to_string(unix));
    const Calendar calendar = *Calendar::gregorian(zone);
    const auto days = StatisticsCalendarDay::recentDays(
        settings->usage(), Date::fromUnixSeconds(unix), calendar, {}, {});
    ASSERT_EQ(days.size(), calendarKnownAnswers().at("days").get<std::size_t>());
    ASSERT_TRUE(days.front().date && days.back().date);
    EXPECT_EQ(days.front().date->secondsSinceReferenceDate, vector.at("firstStart").get<double>());
    EXPECT_EQ(days.back().date->secondsSinceReferenceDate, vector.at("lastStart").get<double>());
    EXPECT_EQ(UsageStatisticsStore::dayKey(*days.front().date, calendar), vector.at("firstDayKey"));
    EXPECT_EQ(UsageStatisticsStore::dayKey(*days.back().date, calendar), vector.at("lastDayKey"));
    EXPECT_EQ(days.back().id(), vector.at("lastID"));
  }
}

TEST(StatisticsClockTexts, AgreeWithPythonsFormatting) {
  for (const auto& vector : calendarKnownAnswers().at("clocks")) {
    const auto seconds = vector.at("seconds").get<std::int64_t>();
    SCOPED_TRACE(seconds);
    EXPECT_EQ(chartDurationText(seconds), vector.at("chart"));
    EXPECT_EQ(heatmapDurationText(seconds), vector.at("heatmap"));
  }
}

TEST(StatisticsHeatmapMetrics, CellsFillTheWidthBetweenFourteenAndTwentyEight) {
  struct Case {
    double width;
    int columns;
    double cellSize;
    double gridWidth;
    double height;
  };
  const Case cases[] = {
      {700, 26, 581.0 / 26, 656, 581.0 / 26 * 7 + 44},
      {1000, 26, 28, 803, 240},
      {300, 26, 14, 439, 142},
      {0, 0, 14, 14, 142},
  };
  for (const auto& [width, columns, cellSize, gridWidth, height] : cases) {
    SCOPED_TRACE(width);
    const auto metrics = StatisticsHeatmapMetrics::forWidth(width, columns);
    EXPECT_DOUBLE_EQ(metrics.cellSize, cellSize);
    EXPECT_DOUBLE_EQ(metrics.gridWidth, gridWidth);
    EXPECT_DOUBLE_EQ(metrics.height, height);
  }
  EXPECT_NEAR(StatisticsHeatmapMetrics::forWidth(700, 26).cellSize, 22.3462, 1e-4);
  EXPECT_NEAR(StatisticsHeatmapMetrics::forWidth(700, 26).height, 200.423, 1e-3);
  EXPECT_EQ(statisticsHeatmapColumns(182), 26);
  EXPECT_EQ(statisticsHeatmapColumns(3), 1);
  EXPECT_EQ(statisticsHeatmapColumns(0), 1);
}

TEST_F(StatisticsCalendarTest, AppearingReloadsTheListsAndMidnightInShanghaiMovesTheDays) {
  // 23:59:30 in Shanghai.
  queue.virtualClock().setNow(utcDate(2026, 6, 29, 15, 59, 30));
  calendarPanel().appeared();
  EXPECT_EQ(calls,
            (std::vector<std::string>{"refreshTranscriptRecords", "refreshRecordingAssets"}));
  ASSERT_EQ(calendarPanel().days().get().size(), 182u);
  EXPECT_EQ(calendarPanel().days().get().back().date, kStatisticsCalendar.date(2026, 6, 29));
  queue.advance(lumaro::fromSeconds(29));
  EXPECT_EQ(calendarPanel().days().get().back().date, kStatisticsCalendar.date(2026, 6, 29));
  queue.advance(lumaro::fromSeconds(1));
  ASSERT_EQ(calendarPanel().days().get().size(), 182u);
  EXPECT_EQ(calendarPanel().days().get().back().date, kStatisticsCalendar.date(2026, 6, 30));
  EXPECT_EQ(calendarPanel().days().get().front().date, kStatisticsCalendar.date(2025, 12, 31));
  // The timer keeps to whole minutes until the panel goes.
  queue.advance(lumaro::fromSeconds(60 * 60 * 24));
  EXPECT_EQ(calendarPanel().days().get().back().date, kStatisticsCalendar.date(2026, 7, 1));
  calendarPanel().disappeared();
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST_F(StatisticsCalendarTest, ShownDaysFollowTheListsAndTheStore) {
  const Date now = utcDate(2026, 6, 29, 12);
  queue.virtualClock().setNow(now);
  calendarPanel().appeared();
  EXPECT_EQ(calendarPanel().days().get().back().reflectionCount, 0);
  EXPECT_EQ(calendarPanel().days().get().back().date, kStatisticsCalendar.date(2026, 6, 29));
  coordinator.transcripts.records = {transcriptOf(1, "2026-06-29")};
  EXPECT_EQ(calendarPanel().days().get().back().reflectionCount, 1);
  coordinator.transcripts.assets = {recordingOf(2, "2026-06-29")};
  EXPECT_EQ(calendarPanel().days().get().back().reflectionCount, 2);
  settings->usage().recordButtonPress(ButtonUsageControl{RemoteButton::ok},
                                      UsageEventSource::bluetoothRemote, now, kStatisticsCalendar);
  queue.runDue();
  EXPECT_EQ(calendarPanel().days().get().back().buttonPressCount, 1u);
  settings->usage().recordVoiceDuration(42, std::nullopt, UsageEventSource::bluetoothRemote,
                                        std::nullopt, now, kStatisticsCalendar);
  queue.runDue();
  EXPECT_EQ(calendarPanel().days().get().back().voiceDuration, 42);
  calendarPanel().disappeared();
  coordinator.transcripts.records = std::vector<TranscriptRecord>{};
  EXPECT_EQ(calendarPanel().days().get().back().reflectionCount, 2);
}

TEST_F(StatisticsCalendarTest, ThePickedDayReadsInShanghaiAndTheLinksOnlyChangeTheSection) {
  hostTimeZoneIdentifier = "America/New_York";
  makeView();
  auto& panel = calendarPanel();
  const auto days = panel.statisticsCalendarDays(utcDate(2024, 3, 4, 16, 30));
  panel.pickDay(days.back());
  EXPECT_EQ(view->statistics().selectedStatisticsDate.get(), kStatisticsCalendar.date(2024, 3, 5));
  EXPECT_EQ(panel.calendarDateText(*days.back().date), "Mar 5, 2024");
  // A session's end reads in the host's zone.
  EXPECT_EQ(panel.voiceSessionDateText(utcDate(2024, 3, 4, 16, 30)), "Mar 4, 2024, 11:30\u202fAM");
  panel.pickDay(StatisticsCalendarDay{});
  EXPECT_EQ(view->statistics().selectedStatisticsDate.get(), kStatisticsCalendar.date(2024, 3, 5));
  panel.openTranscripts();
  EXPECT_EQ(selected(), SettingsSection::transcripts());
  EXPECT_EQ(view->statistics().selectedStatisticsDate.get(), kStatisticsCalendar.date(2024, 3, 5));
}

TEST_F(StatisticsCalendarTest, TheSessionPanelListsTheFirstTenWithTheirApplications) {
  std::vector<VoiceSessionUsageRecord> ranking(12);
  for (std::size_t index = 0; index < ranking.size(); ++index) {
    ranking[index].id = sessionNumber(static_cast<int>(index % 10));
    ranking[index].duration = 100.0 - static_cast<double>(index);
  }
  ranking[1].applicationName = "";
  ranking[2].applicationName = "Editor";
  settings->usage().voiceSessionRanking = ranking;
  auto& panel = calendarPanel();
  const auto shown = panel.voiceSessions();
  ASSERT_EQ(shown.size(), 10u);
  EXPECT_EQ(shown, std::vector(ranking.begin(), ranking.begin() + 10));
  EXPECT_EQ(panel.applicationName(shown[0]), texts.text("statistics.ranking.unknown_app"));
  EXPECT_EQ(panel.applicationName(shown[1]), "");
  EXPECT_EQ(panel.applicationName(shown[2]), "Editor");
  VoiceSessionUsageRecord longest;
  longest.duration = 3725.4;
  EXPECT_EQ(SettingsStatisticsCalendar::durationText(longest), "1:02:05");
}

}  // namespace
}  // namespace kestrune
