#include "Kestrune/settings/UsageStatisticsStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/LocalUsageLedger.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;

namespace {

constexpr std::size_t kVoiceSessionRankingLength = 10;

template <class Key>
void incrementUsageCount(std::map<Key, std::uint64_t>& counts, const Key& entry) {
  auto& count = counts[entry];
  count = usageCountSum(count, 1);
}

template <class Key>
void addUsageDuration(std::map<Key, double>& durations, const Key& entry, double seconds) {
  auto& duration = durations[entry];
  duration = usageDurationSum(duration, seconds);
}

// Widens the day's first and last activity to the span, and notes the calendar recorded in.
void recordUsageProvenance(DailyUsageMetadata& metadata, lumaro::Date start, lumaro::Date end,
                           const lumaro::platform::Calendar& calendar) {
  const auto lower = std::min(start, end);
  const auto upper = std::max(start, end);
  metadata.schemaVersion = 1;
  metadata.firstActivityAt =
      metadata.firstActivityAt ? std::min(*metadata.firstActivityAt, lower) : lower;
  metadata.lastActivityAt =
      metadata.lastActivityAt ? std::max(*metadata.lastActivityAt, upper) : upper;
  metadata.timeZoneIdentifiers.insert(calendar.timeZoneIdentifier());
  metadata.calendarIdentifiers.insert(calendar.identifier());
}

}  // namespace

UsageStatisticsStore::UsageStatisticsStore(Services services) : services_(services) {}

UsageStatisticsStore::~UsageStatisticsStore() {
  observers_.clear();
  localUsageLedger_.reset();
  // The day buckets are encoded from this store, so they are stored while it lasts.
  services_.defaults.storeDeferredValues();
}

void UsageStatisticsStore::install(std::uint64_t buttonPressCount, double voiceDuration,
                                   std::map<std::string, DailyUsageStatistics> days,
                                   std::vector<VoiceSessionUsageRecord> ranking) {
  totalButtonPressCount.set(buttonPressCount);
  totalVoiceDuration.set(voiceDuration);
  dailyStatistics_ = std::move(days);
  voiceSessionRanking.set(normalizedVoiceSessionRanking(std::move(ranking)));
}

void UsageStatisticsStore::observeStoredProperties() {
  auto& defaults = services_.defaults;
  observers_.push_back(totalButtonPressCount.onDidChange(
      [&defaults](std::uint64_t count) { defaults.set(key::totalButtonPressCount, count); }));
  observers_.push_back(totalVoiceDuration.onDidChange(
      [&defaults](double seconds) { defaults.set(key::totalVoiceDuration, seconds); }));
  observers_.push_back(voiceSessionRanking.onDidChange(
      [&defaults](const std::vector<VoiceSessionUsageRecord>& ranking) {
        if (auto json = encodedJson(ranking)) {
          defaults.set(key::voiceSessionRanking, lumaro::bytesOf(*json));
        }
      }));
}

void UsageStatisticsStore::recordButtonPress(const std::optional<UsageControl>& control,
                                             UsageEventSource source, lumaro::Date at,
                                             const lumaro::platform::Calendar& calendar) {
  localUsageLedger().recordButton(at);
  if (totalButtonPressCount.get() != std::numeric_limits<std::uint64_t>::max()) {
    totalButtonPressCount = totalButtonPressCount.get() + 1;
  }
  const lumaro::platform::CalendarComponents components = calendar.components(at);
  auto& bucket = dailyStatistics_[usageDayKey(components)];
  bucket.buttonPressCount = usageCountSum(bucket.buttonPressCount, 1);
  auto& metadata = bucket.metadata;
  recordUsageProvenance(metadata, at, at, calendar);
  incrementUsageCount(metadata.buttonPressCountBySource, std::string(lumaro::toRaw(source)));
  if (control) {
    incrementUsageCount(metadata.buttonPressCountByControl, usageControlText(*control));
  }
  incrementUsageCount(metadata.buttonPressCountByHour, std::int64_t{components.hour});
  storeDailyStatisticsBehind();
}

void UsageStatisticsStore::recordVoiceDuration(double duration,
                                               std::optional<lumaro::Date> startedAt,
                                               UsageEventSource source,
                                               const std::optional<std::string>& applicationName,
                                               lumaro::Date at,
                                               const lumaro::platform::Calendar& calendar) {
  const double counted = localUsageLedger().finishVoice(duration, startedAt, at);
  if (!std::isfinite(counted) || !(counted > 0)) {
    return;
  }
  totalVoiceDuration = usageDurationSum(totalVoiceDuration.get(), counted);

  auto& bucket = dailyStatistics_[dayKey(at, calendar)];
  bucket.voiceDuration = usageDurationSum(bucket.voiceDuration, counted);
  auto& metadata = bucket.metadata;
  recordUsageProvenance(metadata, startedAt.value_or(at), at, calendar);
  const std::string sourceKey(lumaro::toRaw(source));
  const std::int64_t hour = calendar.components(at).hour;
  metadata.voiceSessionCount = usageCountSum(metadata.voiceSessionCount, 1);
  incrementUsageCount(metadata.voiceSessionCountBySource, sourceKey);
  incrementUsageCount(metadata.voiceSessionCountByEndHour, hour);
  addUsageDuration(metadata.voiceDurationBySource, sourceKey, counted);
  addUsageDuration(metadata.voiceDurationByEndHour, hour, counted);
  if (counted >= metadata.longestVoiceSessionDuration) {
    metadata.longestVoiceSessionDuration = counted;
  }
  if (auto& longest = metadata.longestVoiceSessionDurationBySource[sourceKey]; counted >= longest) {
    longest = counted;
  }
  storeDailyStatisticsBehind();

  auto ranking = voiceSessionRanking.get();
  ranking.push_back(VoiceSessionUsageRecord{lumaro::platform::randomUuid(services_.random),
                                            startedAt, at, counted, source, applicationName});
  voiceSessionRanking = normalizedVoiceSessionRanking(std::move(ranking));
}

void UsageStatisticsStore::storeDailyStatisticsBehind() {
  auto& defaults = services_.defaults;
  defaults.setDeferred(key::dailyStatistics,
                       [this]() -> std::optional<lumaro::platform::PropertyList> {
                         auto json = encodedJson(dailyStatistics_);
                         if (!json) {
                           return std::nullopt;
                         }
                         return lumaro::platform::PropertyList(lumaro::bytesOf(*json));
                       });
  if (services_.mainQueue && !dailyStatisticsStore_.isPending()) {
    dailyStatisticsStore_.replace(services_.mainQueue->postAfter(
        kStatisticsStoreDelay, [&defaults] { defaults.storeDeferredValues(); }));
  }
}

std::string UsageStatisticsStore::dayKey(lumaro::Date date,
                                         const lumaro::platform::Calendar& calendar) {
  return usageDayKey(date, calendar);
}

std::vector<VoiceSessionUsageRecord> UsageStatisticsStore::normalizedVoiceSessionRanking(
    std::vector<VoiceSessionUsageRecord> records) {
  std::erase_if(records, [](const VoiceSessionUsageRecord& record) {
    return !std::isfinite(record.duration) || !(record.duration > 0);
  });
  std::stable_sort(records.begin(), records.end(),
                   [](const VoiceSessionUsageRecord& a, const VoiceSessionUsageRecord& b) {
                     if (a.duration != b.duration) {
                       return a.duration > b.duration;
                     }
                     return a.endedAt > b.endedAt;
                   });
  if (records.size() > kVoiceSessionRankingLength) {
    records.erase(records.begin() + kVoiceSessionRankingLength, records.end());
  }
  return records;
}

LocalUsageLedger& UsageStatisticsStore::localUsageLedger() {
  if (!localUsageLedger_) {
    double longest = 0;
    for (const auto& record : voiceSessionRanking.get()) {
      longest = std::max(longest, record.duration);
    }
    localUsageLedger_ = std::make_unique<LocalUsageLedger>(
        services_.defaults, totalButtonPressCount.get(), totalVoiceDuration.get(), longest,
        services_.clock.now());
  }
  return *localUsageLedger_;
}

}  // namespace kestrune
