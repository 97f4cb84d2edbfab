#pragma once

// The activity calendar's data: one record per day of the last 182 days with the day's presses,
// voice time and archive entries (transcripts, and recordings of sessions without a transcript),
// the heatmap's columns of whole weeks, its weekday labels starting at the first day's weekday,
// its month markers and its geometry for an available width. Pure functions; any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/TranscriptRecord.h"

namespace lumaro::platform {
class Calendar;
}  // namespace lumaro::platform

namespace kestrune {

class UsageStatisticsStore;

// The number of days the activity calendar shows: 26 weeks.
inline constexpr int kStatisticsCalendarDayCount = 182;

struct StatisticsCalendarDay {
  // The start of the day; none for a placeholder.
  std::optional<lumaro::Date> date;
  std::uint64_t buttonPressCount = 0;
  double voiceDuration = 0;  // seconds
  // Transcripts of the day, and recordings of the day whose session has no transcript.
  int reflectionCount = 0;

  // The start's seconds since 2001-01-01 00:00 UTC as a decimal double ("804441600.0"); a
  // placeholder's is new on every read.
  std::string id() const;

  // The `kStatisticsCalendarDayCount` days ending with the day that holds `endingAt` in the
  // calendar, oldest first.
  static std::vector<StatisticsCalendarDay> recentDays(
      const UsageStatisticsStore& usage, lumaro::Date endingAt,
      const lumaro::platform::Calendar& calendar, std::span<const TranscriptRecord> records,
      std::span<const RecordingAssetManifest> assets);

  // The seven weekday names (Sunday first, as a locale lists them) turned to start with the
  // weekday of `firstDate` in the calendar; as given when there is no first date or the names
  // are not seven.
  static std::vector<std::string> weekdaySymbols(std::optional<lumaro::Date> firstDate,
                                                 const lumaro::platform::Calendar& calendar,
                                                 std::vector<std::string> sundayFirstSymbols);

  friend bool operator==(const StatisticsCalendarDay&, const StatisticsCalendarDay&) = default;
};

// The heatmap's columns: one per whole week, at least one.
int statisticsHeatmapColumns(std::size_t dayCount);

// A month label over the heatmap's grid.
struct StatisticsMonthMarker {
  int column = 0;
  std::string label;
  friend bool operator==(const StatisticsMonthMarker&, const StatisticsMonthMarker&) = default;
};

// A marker at the first week of each newly labelled month, at least two columns after the one
// before; `monthLabel` writes a date's abbreviated month.
std::vector<StatisticsMonthMarker> statisticsMonthMarkers(
    std::span<const StatisticsCalendarDay> days,
    const std::function<std::string(lumaro::Date)>& monthLabel);

// The heatmap's geometry for the weekday column of 30 and gaps of 3 that the page uses: cells
// between 14 and 28 points filling the width after the labels, the gap after them and the
// grid's trailing padding.
struct StatisticsHeatmapMetrics {
  double cellSize = 0;
  double gridWidth = 0;
  double height = 0;

  static StatisticsHeatmapMetrics forWidth(double width, int columns);
};

}  // namespace kestrune
