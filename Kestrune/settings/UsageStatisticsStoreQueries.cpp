// The statistics page's queries over the usage statistics: they read the totals and the day
// buckets and change nothing.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Platform/calendar/Calendar.h"

namespace kestrune {

namespace {

double nonNegativeUsageDuration(double seconds) {
  return seconds > 0 ? seconds : 0;  // below zero and not a number read as 0
}

UsageStatistics usageStatisticsOfDay(const DailyUsageStatistics* day) {
  if (!day) {
    return {};
  }
  return {day->buttonPressCount, nonNegativeUsageDuration(day->voiceDuration)};
}

template <class Key, class Value, class Combine>
void mergeUsageEntries(std::map<Key, Value>& target, const std::map<Key, Value>& merged,
                       Combine combine) {
  for (const auto& [entry, value] : merged) {
    auto& current = target[entry];
    current = combine(current, value);
  }
}

double longerUsageDuration(double a, double b) {
  return std::max(nonNegativeUsageDuration(a), nonNegativeUsageDuration(b));
}

// Stored source keys become sources; the older "apple_siri_remote" and unknown texts count as
// unknown, combined with what is stored under "unknown".
template <class Value, class Combine>
std::map<UsageEventSource, Value> usageBySource(const std::map<std::string, Value>& stored,
                                                Combine combine) {
  std::map<UsageEventSource, Value> bySource;
  for (const auto& [raw, value] : stored) {
    const auto source = lumaro::fromRaw<UsageEventSource>(raw).value_or(UsageEventSource::unknown);
    if (auto found = bySource.find(source); found != bySource.end()) {
      found->second = combine(found->second, value);
    } else {
      bySource.emplace(source, combine(Value{}, value));
    }
  }
  return bySource;
}

UsageStatisticsMetadata usageMetadataOfDay(const DailyUsageStatistics* day) {
  UsageStatisticsMetadata metadata;
  if (!day) {
    return metadata;
  }
  const auto& stored = day->metadata;
  if (stored.schemaVersion >= 1) {
    metadata.schemaVersions.insert(stored.schemaVersion);
  }
  metadata.firstActivityAt = stored.firstActivityAt;
  metadata.lastActivityAt = stored.lastActivityAt;
  metadata.buttonPressCountByControl = stored.buttonPressCountByControl;
  metadata.buttonPressCountByHour = stored.buttonPressCountByHour;
  metadata.voiceSessionCount = stored.voiceSessionCount;
  metadata.voiceSessionCountByEndHour = stored.voiceSessionCountByEndHour;
  metadata.voiceDurationByEndHour = stored.voiceDurationByEndHour;
  metadata.timeZoneIdentifiers = stored.timeZoneIdentifiers;
  metadata.calendarIdentifiers = stored.calendarIdentifiers;
  metadata.longestVoiceSessionDuration =
      nonNegativeUsageDuration(stored.longestVoiceSessionDuration);
  metadata.buttonPressCountBySource = usageBySource(stored.buttonPressCountBySource, usageCountSum);
  metadata.voiceSessionCountBySource =
      usageBySource(stored.voiceSessionCountBySource, usageCountSum);
  metadata.voiceDurationBySource = usageBySource(stored.voiceDurationBySource, usageDurationSum);
  metadata.longestVoiceSessionDurationBySource =
      usageBySource(stored.longestVoiceSessionDurationBySource, longerUsageDuration);
  return metadata;
}

void mergeUsageMetadata(const UsageStatisticsMetadata& merged, UsageStatisticsMetadata& target) {
  if (merged.firstActivityAt) {
    target.firstActivityAt = target.firstActivityAt
                                 ? std::min(*target.firstActivityAt, *merged.firstActivityAt)
                                 : merged.firstActivityAt;
  }
  if (merged.lastActivityAt) {
    target.lastActivityAt = target.lastActivityAt
                                ? std::max(*target.lastActivityAt, *merged.lastActivityAt)
                                : merged.lastActivityAt;
  }
  mergeUsageEntries(target.buttonPressCountBySource, merged.buttonPressCountBySource,
                    usageCountSum);
  mergeUsageEntries(target.buttonPressCountByControl, merged.buttonPressCountByControl,
                    usageCountSum);
  mergeUsageEntries(target.buttonPressCountByHour, merged.buttonPressCountByHour, usageCountSum);
  mergeUsageEntries(target.voiceSessionCountBySource, merged.voiceSessionCountBySource,
                    usageCountSum);
  mergeUsageEntries(target.voiceSessionCountByEndHour, merged.voiceSessionCountByEndHour,
                    usageCountSum);
  target.voiceSessionCount = usageCountSum(target.voiceSessionCount, merged.voiceSessionCount);
  mergeUsageEntries(target.voiceDurationBySource, merged.voiceDurationBySource, usageDurationSum);
  mergeUsageEntries(target.voiceDurationByEndHour, merged.voiceDurationByEndHour, usageDurationSum);
  target.longestVoiceSessionDuration =
      std::max(target.longestVoiceSessionDuration, merged.longestVoiceSessionDuration);
  mergeUsageEntries(target.longestVoiceSessionDurationBySource,
                    merged.longestVoiceSessionDurationBySource,
                    [](double a, double b) { return std::max(a, b); });
  target.timeZoneIdentifiers.insert(merged.timeZoneIdentifiers.begin(),
                                    merged.timeZoneIdentifiers.end());
  target.calendarIdentifiers.insert(merged.calendarIdentifiers.begin(),
                                    merged.calendarIdentifiers.end());
  target.schemaVersions.insert(merged.schemaVersions.begin(), merged.schemaVersions.end());
}

bool usageDayInInterval(const std::string& dayKey, const UsageDateInterval& interval,
                        const lumaro::platform::Calendar& calendar) {
  const auto date = UsageStatisticsStore::dateFromDayKey(dayKey, calendar);
  return date && *date >= interval.start && *date < interval.end;
}

}  // namespace

const DailyUsageStatistics* UsageStatisticsStore::dailyStatistics(std::string_view dayKey) const {
  const auto& days = dailyStatistics_;
  const auto found = days.find(std::string(dayKey));
  return found == days.end() ? nullptr : &found->second;
}

UsageStatistics UsageStatisticsStore::usageStatistics(
    UsageStatisticsPeriod period, lumaro::Date at,
    const lumaro::platform::Calendar& calendar) const {
  switch (period) {
    case UsageStatisticsPeriod::day:
      return usageStatisticsOfDay(dailyStatistics(dayKey(at, calendar)));
    case UsageStatisticsPeriod::week: {
      const auto week = weekInterval(at, calendar);
      return week ? usageStatistics(*week, calendar) : UsageStatistics{};
    }
    case UsageStatisticsPeriod::allTime:
      return {totalButtonPressCount.get(), totalVoiceDuration.get()};
  }
  return {};
}

UsageStatistics UsageStatisticsStore::usageStatistics(
    const UsageDateInterval& interval, const lumaro::platform::Calendar& calendar) const {
  UsageStatistics sum;
  for (const auto& [key, day] : dailyStatistics_) {
    if (usageDayInInterval(key, interval, calendar)) {
      sum.buttonPressCount = usageCountSum(sum.buttonPressCount, day.buttonPressCount);
      sum.voiceDuration = usageDurationSum(sum.voiceDuration, day.voiceDuration);
    }
  }
  return sum;
}

std::vector<UsageStatisticsBucket> UsageStatisticsStore::dailyUsageStatistics(
    lumaro::Date endingAt, int days, const lumaro::platform::Calendar& calendar) const {
  std::vector<UsageStatisticsBucket> buckets;
  const auto lastDay = days >= 1 ? calendar.startOfDay(endingAt) : std::nullopt;
  if (!lastDay) {
    return buckets;
  }
  for (int before = days - 1; before >= 0; --before) {
    if (const auto date = calendar.addingDays(*lastDay, -before)) {
      buckets.push_back({*date, usageStatisticsOfDay(dailyStatistics(dayKey(*date, calendar)))});
    }
  }
  return buckets;
}

UsageStatisticsMetadata UsageStatisticsStore::usageMetadata(
    UsageStatisticsPeriod period, lumaro::Date at,
    const lumaro::platform::Calendar& calendar) const {
  switch (period) {
    case UsageStatisticsPeriod::day:
      return usageMetadataOfDay(dailyStatistics(dayKey(at, calendar)));
    case UsageStatisticsPeriod::week: {
      const auto week = weekInterval(at, calendar);
      return week ? usageMetadata(*week, calendar) : UsageStatisticsMetadata{};
    }
    case UsageStatisticsPeriod::allTime: {
      UsageStatisticsMetadata merged;
      for (const auto& [key, day] : dailyStatistics_) {
        mergeUsageMetadata(usageMetadataOfDay(&day), merged);
      }
      return merged;
    }
  }
  return {};
}

UsageStatisticsMetadata UsageStatisticsStore::usageMetadata(
    const UsageDateInterval& interval, const lumaro::platform::Calendar& calendar) const {
  UsageStatisticsMetadata merged;
  for (const auto& [key, day] : dailyStatistics_) {
    if (usageDayInInterval(key, interval, calendar)) {
      mergeUsageMetadata(usageMetadataOfDay(&day), merged);
    }
  }
  return merged;
}

std::optional<lumaro::Date> UsageStatisticsStore::dateFromDayKey(
    std::string_view key, const lumaro::platform::Calendar& calendar) {
  std::vector<int> numbers;
  std::size_t begin = 0;
  while (begin <= key.size()) {
    const auto end = std::min(key.find('-', begin), key.size());
    const auto piece = key.substr(begin, end - begin);
    int number = 0;
    if (!piece.empty()) {
      const auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
      if (error == std::errc() && rest == piece.data() + piece.size()) {
        numbers.push_back(number);
      }
    }
    begin = end + 1;
  }
  if (numbers.size() != 3) {
    return std::nullopt;
  }
  return calendar.date(numbers[0], numbers[1], numbers[2]);
}

std::optional<UsageDateInterval> UsageStatisticsStore::weekInterval(
    lumaro::Date date, const lumaro::platform::Calendar& calendar) {
  const auto dayStart = calendar.startOfDay(date);
  if (!dayStart) {
    return std::nullopt;
  }
  const int weekday = calendar.components(*dayStart).weekday;
  const int back = (weekday - calendar.firstWeekday() + 7) % 7;
  const auto start = calendar.addingDays(*dayStart, -back);
  const auto end = start ? calendar.addingDays(*start, 7) : std::nullopt;
  if (!start || !end) {
    return std::nullopt;
  }
  return UsageDateInterval{*start, *end};
}

}  // namespace kestrune
