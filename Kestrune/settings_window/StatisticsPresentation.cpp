#include "Kestrune/settings_window/StatisticsPresentation.h"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/EnumTable.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

std::int64_t UsageStatisticsPresentation::wholeSeconds(double seconds) {
  constexpr auto kLargest = std::numeric_limits<std::int64_t>::max();
  // Also false for not a number.
  if (!(seconds > 0)) {
    return 0;
  }
  const double rounded = std::round(seconds);
  // 2^63 is the first double past the largest integer; infinity is above it too.
  if (rounded >= 9223372036854775808.0) {
    return kLargest;
  }
  return static_cast<std::int64_t>(rounded);
}

std::string chartDurationText(std::int64_t seconds) {
  const std::int64_t s = std::max<std::int64_t>(seconds, 0);
  if (s < 3600) {
    return fmt::format("{}:{:02}", (s % 3600) / 60, s % 60);
  }
  return fmt::format("{}:{:02}:{:02}", s / 3600, (s % 3600) / 60, s % 60);
}

std::string heatmapDurationText(std::int64_t seconds) {
  const std::int64_t s = std::max<std::int64_t>(seconds, 0);
  return fmt::format("{}:{:02}:{:02}", s / 3600, (s / 60) % 60, s % 60);
}

LocalizedMessage voiceDurationMessage(double seconds, const StatisticsNumberText& number) {
  const auto s = static_cast<std::uint64_t>(UsageStatisticsPresentation::wholeSeconds(seconds));
  if (s >= 3600) {
    return {"usage.duration.compact_hours_minutes", {number(s / 3600), number((s % 3600) / 60)}};
  }
  if (s >= 60) {
    return {"usage.duration.compact_minutes_seconds", {number(s / 60), number(s % 60)}};
  }
  return {"usage.duration.seconds", {number(s)}};
}

std::optional<std::string> ProfileMetric::shownUnit() const {
  if (unit && !unit->empty()) {
    return unit;
  }
  return std::nullopt;
}

std::string StatisticsRankingEntry::id() const {
  return title + "-" + std::to_string(count);
}

void sortStatisticsRanking(std::vector<StatisticsRankingEntry>& entries) {
  struct Keyed {
    std::string composed;
    StatisticsRankingEntry entry;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(entries.size());
  for (auto& entry : entries) {
    keyed.push_back({lumaro::platform::text::nfc(entry.title), std::move(entry)});
  }
  // UTF-8 byte order is code point order.
  std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) {
    if (a.entry.count != b.entry.count) {
      return a.entry.count > b.entry.count;
    }
    return a.composed < b.composed;
  });
  entries.clear();
  for (auto& item : keyed) {
    entries.push_back(std::move(item.entry));
  }
}

namespace {

// The button's all-time presses; 0 when it has none.
std::uint64_t pressesOf(const StatisticsControlCounts& counts, RemoteButton button) {
  const auto found = counts.find(usageControlText(ButtonUsageControl{button}));
  return found == counts.end() ? 0 : found->second;
}

}  // namespace

std::vector<StatisticsRankingEntry> statisticsActionRanking(const StatisticsControlCounts& counts,
                                                            const StatisticsActionTitle& title) {
  std::vector<StatisticsRankingEntry> entries;
  for (const RemoteButton button : lumaro::allCases<RemoteButton>()) {
    const std::uint64_t presses = pressesOf(counts, button);
    if (presses == 0) {
      continue;
    }
    auto titled = title(button);
    if (!titled) {
      continue;
    }
    const auto same = std::ranges::find(entries, *titled, &StatisticsRankingEntry::title);
    if (same != entries.end()) {
      same->count = usageCountSum(same->count, presses);
    } else {
      entries.push_back({std::move(*titled), presses});
    }
  }
  sortStatisticsRanking(entries);
  return entries;
}

std::vector<StatisticsRankingEntry> statisticsButtonRanking(const StatisticsControlCounts& counts,
                                                            const TextLookup& texts) {
  std::vector<StatisticsRankingEntry> entries;
  for (const RemoteButton button : lumaro::allCases<RemoteButton>()) {
    if (const std::uint64_t presses = pressesOf(counts, button); presses > 0) {
      entries.push_back({displayName(button, texts), presses});
    }
  }
  sortStatisticsRanking(entries);
  return entries;
}

}  // namespace kestrune
