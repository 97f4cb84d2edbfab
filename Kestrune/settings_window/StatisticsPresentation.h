#pragma once

// The statistics page's figures and texts that need no widget: durations rounded to whole
// seconds, their clock and word forms, the rows of the two press rankings with their order and
// identity, and the figures of the summary cards. Pure functions; any thread, except where a
// text store is read (main queue, like the store).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

class TextLookup;

struct UsageStatisticsPresentation {
  UsageStatisticsPresentation() = delete;

  // A duration in seconds as whole seconds: rounded to the nearest, halves away from zero;
  // 0 for zero, a negative value or not a number; the largest 64-bit integer for +infinity and
  // any value that rounds to 2^63 or more.
  static std::int64_t wholeSeconds(double seconds);
};

// Clock form: "m:ss" under an hour ("0:59", "59:59"), else "h:mm:ss" ("1:00:00", "25:01:01").
// A negative duration reads as 0:00.
std::string chartDurationText(std::int64_t seconds);
// Always "h:mm:ss" ("0:00:59", "1:02:05"): the duration in a calendar day's summary.
std::string heatmapDurationText(std::int64_t seconds);

// A count in the locale's decimal style with grouping.
using StatisticsNumberText = std::function<std::string(std::uint64_t)>;

// Voice time in words: "usage.duration.compact_hours_minutes" (hours, minutes) from an hour on,
// "usage.duration.compact_minutes_seconds" (minutes, seconds) from a minute on, else
// "usage.duration.seconds" (seconds); the duration is taken in whole seconds and every
// argument is the number already written by `number`.
LocalizedMessage voiceDurationMessage(double seconds, const StatisticsNumberText& number);

// One figure of the summary cards.
struct ProfileMetric {
  std::string id;
  std::string systemImage;
  // The caption, already localized.
  std::string title;
  // The figure, already written.
  std::string value;
  std::optional<std::string> unit;

  // The unit a card shows after the figure: only one that is present and not empty.
  std::optional<std::string> shownUnit() const;

  friend bool operator==(const ProfileMetric&, const ProfileMetric&) = default;
};

// One row of a press ranking.
struct StatisticsRankingEntry {
  std::string title;
  std::uint64_t count = 0;

  // "<title>-<count>": two rows with the same title and count share it.
  std::string id() const;

  friend bool operator==(const StatisticsRankingEntry&, const StatisticsRankingEntry&) = default;
};

// Higher count first; equal counts by the canonically composed titles in code point order;
// rows equal in both keep their order.
void sortStatisticsRanking(std::vector<StatisticsRankingEntry>& entries);

// The all-time presses of a control, by its text ("button.<raw value>").
using StatisticsControlCounts = std::map<std::string, std::uint64_t>;
// The title of a button's action row; none when its action is left out of the ranking.
using StatisticsActionTitle = std::function<std::optional<std::string>(RemoteButton)>;

// Presses by the buttons' action titles: every button with presses whose action has a title,
// in declaration order, rows of one title adding up (stopping at the largest count), sorted.
std::vector<StatisticsRankingEntry> statisticsActionRanking(const StatisticsControlCounts& counts,
                                                            const StatisticsActionTitle& title);
// Presses by button, each titled with its display name, sorted.
std::vector<StatisticsRankingEntry> statisticsButtonRanking(const StatisticsControlCounts& counts,
                                                            const TextLookup& texts);

}  // namespace kestrune
