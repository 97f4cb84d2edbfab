#pragma once

// The usage statistics of the settings store: the lifetime totals, the day buckets, the ranking
// of the longest voice sessions and the local usage ledger that every recording also reaches.
// It owns their keys ("usage.*") and is their one writer. The settings store owns it, installs
// the values it loaded, and then lets it observe its properties.
//
// Main queue only. The day buckets grow with the user's history, so a press or a session changes
// them in memory and defers their value in the defaults (UserDefaults::setDeferred): reading or
// synchronizing the defaults stores them first; with a main queue they are also stored
// kStatisticsStoreDelay after the first change, and in any case when the settings store ends.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/settings/UsageStatistics.h"
#include "Kestrune/settings/UsageStatisticsQueries.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace lumaro::platform {
class Calendar;
class RandomSource;
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

class LocalUsageLedger;

class UsageStatisticsStore final {
 public:
  // What the store works with; every one outlives it.
  struct Services {
    lumaro::platform::UserDefaults& defaults;
    // Identifiers of the ranked voice sessions.
    lumaro::platform::RandomSource& random;
    // The start of the ledger's first session.
    const lumaro::Clock& clock;
    // Where the deferred day buckets are stored behind their changes; none: only when the
    // defaults are read or synchronized, or the settings store ends.
    lumaro::MainQueue* mainQueue = nullptr;
  };

  // How long changed usage statistics may wait before their value is set in the defaults.
  static constexpr lumaro::Duration kStatisticsStoreDelay = lumaro::fromMilliseconds(1000);

  explicit UsageStatisticsStore(Services services);
  UsageStatisticsStore(const UsageStatisticsStore&) = delete;
  UsageStatisticsStore& operator=(const UsageStatisticsStore&) = delete;
  ~UsageStatisticsStore();

  lumaro::Published<std::uint64_t> totalButtonPressCount{0};
  lumaro::Published<double> totalVoiceDuration{0.0};  // seconds
  // The longest voice sessions, at most ten, longest first.
  lumaro::Published<std::vector<VoiceSessionUsageRecord>> voiceSessionRanking;

  // Loading: the values read back, installed without writes (the ranking normalised).
  void install(std::uint64_t buttonPressCount, double voiceDuration,
               std::map<std::string, DailyUsageStatistics> days,
               std::vector<VoiceSessionUsageRecord> ranking);
  // From here on every assignment of a total or the ranking writes its key.
  void observeStoredProperties();

  // Recording. The caller passes the current time and the user's current calendar, whose days,
  // hours and time zone the buckets follow; a session counts wholly to the day and hour in which
  // it ended. Every recording also reaches the local usage ledger.
  // Counts one press; with no control it counts under no control.
  void recordButtonPress(const std::optional<UsageControl>& control, UsageEventSource source,
                         lumaro::Date at, const lumaro::platform::Calendar& calendar);
  // Counts one finished voice session of `duration` seconds ending at `at`, as the ledger
  // measures it; a session it counts as no time (or not finite) changes nothing.
  void recordVoiceDuration(double duration, std::optional<lumaro::Date> startedAt,
                           UsageEventSource source,
                           const std::optional<std::string>& applicationName, lumaro::Date at,
                           const lumaro::platform::Calendar& calendar);
  // The ledger, created from the totals and the ranking on first use; the coordinator tells it
  // when a voice session begins and of every batch of samples.
  LocalUsageLedger& localUsageLedger();

  // Queries (UsageStatisticsStoreQueries.cpp), read-only. All time answers the two totals, not
  // the sum of the days.
  UsageStatistics usageStatistics(UsageStatisticsPeriod period, lumaro::Date at,
                                  const lumaro::platform::Calendar& calendar) const;
  // The `days` days ending with the date's own, oldest first; empty below one day.
  std::vector<UsageStatisticsBucket> dailyUsageStatistics(
      lumaro::Date endingAt, int days, const lumaro::platform::Calendar& calendar) const;
  UsageStatisticsMetadata usageMetadata(UsageStatisticsPeriod period, lumaro::Date at,
                                        const lumaro::platform::Calendar& calendar) const;

  // "2025-03-07": the date's year, month and day in the calendar.
  static std::string dayKey(lumaro::Date date, const lumaro::platform::Calendar& calendar);
  // Only sessions of a finite positive duration, longest first (equal ones: the later end
  // first, else as they came), at most ten.
  static std::vector<VoiceSessionUsageRecord> normalizedVoiceSessionRanking(
      std::vector<VoiceSessionUsageRecord> records);
  // The start of the day a key names ("2025-3-7" and "2025--03-07" too); nothing unless the
  // key holds exactly three numbers.
  static std::optional<lumaro::Date> dateFromDayKey(std::string_view key,
                                                    const lumaro::platform::Calendar& calendar);
  // The seven calendar days from the calendar's first weekday on or before the date.
  static std::optional<UsageDateInterval> weekInterval(lumaro::Date date,
                                                       const lumaro::platform::Calendar& calendar);

 private:
  UsageStatistics usageStatistics(const UsageDateInterval& interval,
                                  const lumaro::platform::Calendar& calendar) const;
  UsageStatisticsMetadata usageMetadata(const UsageDateInterval& interval,
                                        const lumaro::platform::Calendar& calendar) const;
  const DailyUsageStatistics* dailyStatistics(std::string_view dayKey) const;
  // Defers the value of the day buckets in the defaults to their present value, to be encoded
  // when it is needed, and schedules its store.
  void storeDailyStatisticsBehind();

  Services services_;
  // One bucket per day key ("2025-03-07"). Changed in place; storeDailyStatisticsBehind()
  // writes it.
  std::map<std::string, DailyUsageStatistics> dailyStatistics_;
  // Stores the deferred statistics once their delay has passed.
  lumaro::TimerSlot dailyStatisticsStore_;
  // Created on first use (at the latest when loading ends).
  std::unique_ptr<LocalUsageLedger> localUsageLedger_;
  // The writes of the totals and the ranking; declared last so that they end first.
  std::vector<lumaro::Subscription> observers_;
};

}  // namespace kestrune
