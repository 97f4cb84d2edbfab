#pragma once

// What the statistics page asks of the usage statistics: the presses and voice time of a day,
// a week or all time, one bucket per day, and the details of a period merged from its days.
// Plain values, never stored.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Foundation/Time.h"
#include "Kestrune/settings/UsageStatistics.h"

namespace kestrune {

enum class UsageStatisticsPeriod { day, week, allTime };

struct UsageStatistics {
  std::uint64_t buttonPressCount = 0;
  double voiceDuration = 0;  // seconds
  friend bool operator==(const UsageStatistics&, const UsageStatistics&) = default;
};

// One calendar day of the page's calendar view, identified by the start of the day.
struct UsageStatisticsBucket {
  lumaro::Date startDate;
  UsageStatistics statistics;
  friend bool operator==(const UsageStatisticsBucket&, const UsageStatisticsBucket&) = default;
};

// A half-open span of time [start, end).
struct UsageDateInterval {
  lumaro::Date start;
  lumaro::Date end;
  friend bool operator==(const UsageDateInterval&, const UsageDateInterval&) = default;
};

// The details of a period, merged from the days that fall in it; sources read from stored keys
// (the older "apple_siri_remote" and any unknown text count as unknown). Default: empty.
struct UsageStatisticsMetadata {
  std::optional<lumaro::Date> firstActivityAt;
  std::optional<lumaro::Date> lastActivityAt;
  std::map<UsageEventSource, std::uint64_t> buttonPressCountBySource;
  std::map<std::string, std::uint64_t> buttonPressCountByControl;
  std::map<std::int64_t, std::uint64_t> buttonPressCountByHour;
  std::uint64_t voiceSessionCount = 0;
  std::map<UsageEventSource, std::uint64_t> voiceSessionCountBySource;
  std::map<std::int64_t, std::uint64_t> voiceSessionCountByEndHour;
  std::map<UsageEventSource, double> voiceDurationBySource;
  std::map<std::int64_t, double> voiceDurationByEndHour;
  double longestVoiceSessionDuration = 0;
  std::map<UsageEventSource, double> longestVoiceSessionDurationBySource;
  std::set<std::string> timeZoneIdentifiers;
  std::set<std::string> calendarIdentifiers;
  // The detail versions of the days that contributed.
  std::set<std::int64_t> schemaVersions;
  friend bool operator==(const UsageStatisticsMetadata&, const UsageStatisticsMetadata&) = default;
};

}  // namespace kestrune
