#include "Kestrune/settings_window/StatisticsPresentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();

TEST(UsageStatisticsPresentation, WholeSecondsRoundHalvesAwayAndNeverOverflow) {
  struct Case {
    double seconds;
    std::int64_t whole;
  };
  const Case cases[] = {
      {2.5, 3},
      {59.5, 60},
      {59.4, 59},
      {0.5, 1},
      {0.49, 0},
      {0, 0},
      {-0.0, 0},
      {-5, 0},
      {-2.5, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {-std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::infinity(), kLargest},
      {1e300, kLargest},
      // 2^63 itself and the largest double below it.
      {9223372036854775808.0, kLargest},
      {9223372036854774784.0, 9223372036854774784},
  };
  for (const auto& [seconds, whole] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(UsageStatisticsPresentation::wholeSeconds(seconds), whole);
  }
}

TEST(UsageStatisticsPresentation, ClockTextsShowHoursOnlyFromAnHour) {
  struct Case {
    std::int64_t seconds;
    std::string chart;
    std::string heatmap;
  };
  const Case cases[] = {
      {0, "0:00", "0:00:00"},       {59, "0:59", "0:00:59"},
      {3599, "59:59", "0:59:59"},   {3600, "1:00:00", "1:00:00"},
      {3725, "1:02:05", "1:02:05"}, {90061, "25:01:01", "25:01:01"},
      {-5, "0:00", "0:00:00"},      {kLargest, "2562047788015215:30:07", "2562047788015215:30:07"},
  };
  for (const auto& [seconds, chart, heatmap] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(chartDurationText(seconds), chart);
    EXPECT_EQ(heatmapDurationText(seconds), heatmap);
  }
  // A session's duration goes through the rounding first.
  EXPECT_EQ(chartDurationText(UsageStatisticsPresentation::wholeSeconds(3725.4)), "1:02:05");
}

TEST(UsageStatisticsPresentation, VoiceTimeInWordsPassesWrittenNumbers) {
  const StatisticsNumberText number = [](std::uint64_t value) {
    return "<" + std::to_string(value) + ">";
  };
  struct Case {
    double seconds;
    LocalizedMessage message;
  };
  const Case cases[] = {
      {0, {"usage.duration.seconds", {"<0>"}}},
      {std::numeric_limits<double>::quiet_NaN(), {"usage.duration.seconds", {"<0>"}}},
      {59.4, {"usage.duration.seconds", {"<59>"}}},
      {59.5, {"usage.duration.compact_minutes_seconds", {"<1>", "<0>"}}},
      {60, {"usage.duration.compact_minutes_seconds", {"<1>", "<0>"}}},
      {3599.4, {"usage.duration.compact_minutes_seconds", {"<59>", "<59>"}}},
      {3599.5, {"usage.duration.compact_hours_minutes", {"<1>", "<0>"}}},
      {90061, {"usage.duration.compact_hours_minutes", {"<25>", "<1>"}}},
      {std::numeric_limits<double>::infinity(),
       {"usage.duration.compact_hours_minutes", {"<2562047788015215>", "<30>"}}},
  };
  for (const auto& [seconds, message] : cases) {
    SCOPED_TRACE(seconds);
    EXPECT_EQ(voiceDurationMessage(seconds, number), message);
  }
}

std::vector<StatisticsRankingEntry> sorted(std::vector<StatisticsRankingEntry> entries) {
  sortStatisticsRanking(entries);
  return entries;
}

TEST(StatisticsRanking, RowsGoByCountThenByComposedTitleKeepingTies) {
  EXPECT_EQ(sorted({{"b", 5}, {"z", 9}, {"a", 5}}),
            (std::vector<StatisticsRankingEntry>{{"z", 9}, {"a", 5}, {"b", 5}}));
  // A decomposed and a composed é are one title: they tie and keep their order either way.
  EXPECT_EQ(sorted({{"e\u0301", 3}, {"\u00e9", 3}, {"a", 3}}),
            (std::vector<StatisticsRankingEntry>{{"a", 3}, {"e\u0301", 3}, {"\u00e9", 3}}));
  EXPECT_EQ(sorted({{"\u00e9", 3}, {"e\u0301", 3}}),
            (std::vector<StatisticsRankingEntry>{{"\u00e9", 3}, {"e\u0301", 3}}));
  // Code points, not a collation: capitals before small letters, "é" after "z".
  EXPECT_EQ(sorted({{"\u00e9", 1}, {"z", 1}, {"a", 1}, {"Z", 1}}),
            (std::vector<StatisticsRankingEntry>{{"Z", 1}, {"a", 1}, {"z", 1}, {"\u00e9", 1}}));
  EXPECT_EQ((StatisticsRankingEntry{"Copy", 12}.id()), "Copy-12");
  EXPECT_EQ((StatisticsRankingEntry{"a-1", 18446744073709551615u}.id()),
            "a-1-18446744073709551615");
}

TEST(StatisticsRanking, ActionRowsOfOneTitleAddUpAndLeftOutActionsKeepTheirButtons) {
  const StatisticsControlCounts counts{
      {"button.up", 4},   {"button.down", 6},      {"button.ok", 2}, {"button.home", 7},
      {"button.back", 0}, {"button.volume_up", 3}, {"voice", 50},    {"button.menu", 1},
  };
  // Up and down share a title; home's action is disabled; menu's is a shortcut with none.
  const StatisticsActionTitle title = [](RemoteButton button) -> std::optional<std::string> {
    switch (button) {
      case RemoteButton::up:
      case RemoteButton::down:
        return "Scroll";
      case RemoteButton::ok:
        return "Return";
      case RemoteButton::volumeUp:
        return "Volume";
      default:
        return std::nullopt;
    }
  };
  EXPECT_EQ(statisticsActionRanking(counts, title),
            (std::vector<StatisticsRankingEntry>{{"Scroll", 10}, {"Volume", 3}, {"Return", 2}}));
  const test::TestTextTable texts{
      {"remote.button.full.home", "Home"},           {"remote.button.full.up", "Up"},
      {"remote.button.full.down", "Down"},           {"remote.button.full.ok", "OK"},
      {"remote.button.full.volume_up", "Volume Up"}, {"remote.button.full.menu", "Menu"}};
  EXPECT_EQ(statisticsButtonRanking(counts, texts),
            (std::vector<StatisticsRankingEntry>{
                {"Home", 7}, {"Down", 6}, {"Up", 4}, {"Volume Up", 3}, {"OK", 2}, {"Menu", 1}}));
}

TEST(StatisticsRanking, ActionSumsStopAtTheLargestCount) {
  const StatisticsControlCounts counts{{"button.up", 18446744073709551610u}, {"button.down", 10}};
  const StatisticsActionTitle title = [](RemoteButton) { return std::optional<std::string>("A"); };
  EXPECT_EQ(statisticsActionRanking(counts, title),
            (std::vector<StatisticsRankingEntry>{{"A", 18446744073709551615u}}));
  EXPECT_TRUE(statisticsActionRanking({}, title).empty());
}

}  // namespace
}  // namespace kestrune
