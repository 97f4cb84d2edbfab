#include "Kestrune/settings_window/StatisticsCalendarDays.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>

#include "Foundation/DecimalText.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Platform/calendar/Calendar.h"

namespace kestrune {

std::string StatisticsCalendarDay::id() const {
  if (date) {
    return lumaro::decimalText(date->secondsSinceReferenceDate);
  }
  // Never equal to another day's, nor to an earlier read's.
  static std::atomic<std::uint64_t> placeholders{0};
  return "placeholder-" + std::to_string(placeholders.fetch_add(1) + 1);
}

std::vector<StatisticsCalendarDay> StatisticsCalendarDay::recentDays(
    const UsageStatisticsStore& usage, lumaro::Date endingAt,
    const lumaro::platform::Calendar& calendar, std::span<const TranscriptRecord> records,
    std::span<const RecordingAssetManifest> assets) {
  std::set<lumaro::Uuid> transcribedSessions;
  std::map<std::string, int, std::less<>> entriesByDay;
  for (const auto& record : records) {
    transcribedSessions.insert(record.sessionID);
    ++entriesByDay[record.localDateKey];
  }
  for (const auto& asset : assets) {
    if (!transcribedSessions.contains(asset.sessionID)) {
      ++entriesByDay[asset.localDateKey];
    }
  }
  std::vector<StatisticsCalendarDay> days;
  days.reserve(kStatisticsCalendarDayCount);
  for (const auto& bucket :
       usage.dailyUsageStatistics(endingAt, kStatisticsCalendarDayCount, calendar)) {
    const auto entries =
        entriesByDay.find(UsageStatisticsStore::dayKey(bucket.startDate, calendar));
    days.push_back({bucket.startDate, bucket.statistics.buttonPressCount,
                    bucket.statistics.voiceDuration,
                    entries == entriesByDay.end() ? 0 : entries->second});
  }
  return days;
}

std::vector<std::string> StatisticsCalendarDay::weekdaySymbols(
    std::optional<lumaro::Date> firstDate, const lumaro::platform::Calendar& calendar,
    std::vector<std::string> sundayFirstSymbols) {
  if (!firstDate || sundayFirstSymbols.size() != 7) {
    return sundayFirstSymbols;
  }
  const int weekday = calendar.components(*firstDate).weekday;
  if (weekday < 1 || weekday > 7) {
    return sundayFirstSymbols;
  }
  std::ranges::rotate(sundayFirstSymbols, sundayFirstSymbols.begin() + (weekday - 1));
  return sundayFirstSymbols;
}

int statisticsHeatmapColumns(std::size_t dayCount) {
  return dayCount < 7 ? 1 : static_cast<int>(dayCount / 7);
}

std::vector<StatisticsMonthMarker> statisticsMonthMarkers(
    std::span<const StatisticsCalendarDay> days,
    const std::function<std::string(lumaro::Date)>& monthLabel) {
  std::vector<StatisticsMonthMarker> markers;
  std::set<std::string, std::less<>> used;
  int nextFreeColumn = 0;
  const int columns = statisticsHeatmapColumns(days.size());
  for (int column = 0; column < columns; ++column) {
    const std::size_t first = static_cast<std::size_t>(column) * 7;
    const auto week =
        days.subspan(std::min(first, days.size()),
                     std::min<std::size_t>(7, days.size() - std::min(first, days.size())));
    const auto dated =
        std::ranges::find_if(week, [](const auto& day) { return day.date.has_value(); });
    if (dated == week.end()) {
      continue;
    }
    std::string label = monthLabel(*dated->date);
    if (used.contains(label)) {
      continue;
    }
    const int at = std::max(column, nextFreeColumn);
    used.insert(label);
    markers.push_back({at, std::move(label)});
    nextFreeColumn = at + 2;
  }
  return markers;
}

StatisticsHeatmapMetrics StatisticsHeatmapMetrics::forWidth(double width, int columns) {
  constexpr double kLabelWidth = 30;
  constexpr double kSpacing = 3;
  const double n = std::max(columns, 1);
  const double gaps = (n - 1) * kSpacing;
  const double available = std::max(width - kLabelWidth - 8 - 6, 0.0);
  const double cellSize = std::max(std::min((available - gaps) / n, 28.0), 14.0);
  return {cellSize, gaps + cellSize * n, cellSize * 7 + 26 + 18};
}

}  // namespace kestrune
