// Recording the usage statistics (presses, voice sessions, the ranking) in the caller's
// calendar, and the statistics page's queries over them.

#include <gtest/gtest.h>

#include <limits>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/settings/LocalUsageLedger.h"
#include "Kestrune/settings/UsageStatisticsStore.h"
#include "Platform/calendar/Calendar.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::Date;
using lumaro::platform::Calendar;
using test::SettingsDomain;
using Days = std::map<std::string, DailyUsageStatistics>;
constexpr auto kCountMax = std::numeric_limits<std::uint64_t>::max();
constexpr auto kDurationMax = std::numeric_limits<double>::max();

Calendar gregorian(const char* zone, int firstWeekday = 2) {
  return *Calendar::gregorian(zone, firstWeekday);
}

class AppSettingsUsage : public ::testing::Test {
 protected:
  const Calendar berlin = gregorian("Europe/Berlin");
  // 7 March 2025, 10:00 in Berlin.
  const Date morning = berlin.date(2025, 3, 7)->addingSeconds(10 * 3600);

  DailyUsageStatistics storedDay(const char* key) {
    auto days = lumaro::json::decodeText<Days>(domain.json("usage.dailyStatistics").value_or("{}"));
    EXPECT_TRUE(days && days->contains(key)) << key;
    return days && days->contains(key) ? days->at(key) : DailyUsageStatistics{};
  }

  SettingsDomain domain;
};

TEST_F(AppSettingsUsage, APressCountsInTheTotalsTheDayAndItsControl) {
  struct Case {
    const char* name;
    std::optional<UsageControl> control;
    std::map<std::string, std::uint64_t> byControl;
  };
  const Case cases[] = {
      {"no control", std::nullopt, {}},
      {"the volume-up button",
       ButtonUsageControl{RemoteButton::volumeUp},
       {{"button.volume_up", 1}}},
      {"the voice control", VoiceUsageControl{}, {{"voice", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDomain fresh;
    auto settings = fresh.load();
    settings->usage().recordButtonPress(c.control, UsageEventSource::nearbyPhone, morning, berlin);
    EXPECT_EQ(settings->usage().totalButtonPressCount.get(), 1u);
    EXPECT_EQ(fresh.defaults.unsignedInteger("usage.totalButtonPressCount"), 1u);
    auto days = lumaro::json::decodeText<Days>(*fresh.json("usage.dailyStatistics"));
    ASSERT_TRUE(days);
    const auto& metadata = days->at("2025-03-07").metadata;
    EXPECT_EQ(days->at("2025-03-07").buttonPressCount, 1u);
    EXPECT_EQ(metadata.schemaVersion, 1);
    EXPECT_EQ(metadata.buttonPressCountBySource,
              (std::map<std::string, std::uint64_t>{{"nearby_phone", 1}}));
    EXPECT_EQ(metadata.buttonPressCountByControl, c.byControl);
    EXPECT_EQ(metadata.buttonPressCountByHour, (std::map<std::int64_t, std::uint64_t>{{10, 1}}));
    EXPECT_EQ(metadata.firstActivityAt, morning);
    EXPECT_EQ(metadata.lastActivityAt, morning);
    EXPECT_EQ(metadata.timeZoneIdentifiers, std::set<std::string>{"Europe/Berlin"});
    EXPECT_EQ(metadata.calendarIdentifiers, std::set<std::string>{"gregorian"});
  }
}

TEST_F(AppSettingsUsage, ATotalAtTheLargestCountIsLeftAloneWhileTheDayGrows) {
  domain.defaults.set("usage.totalButtonPressCount", kCountMax);
  auto settings = domain.load();
  domain.recording.clear();
  settings->usage().recordButtonPress(std::nullopt, UsageEventSource::unknown, morning, berlin);
  settings->usage().recordButtonPress(std::nullopt, UsageEventSource::unknown, morning, berlin);
  EXPECT_EQ(settings->usage().totalButtonPressCount.get(), kCountMax);
  EXPECT_EQ(domain.writeCount("usage.totalButtonPressCount"), 0u);
  EXPECT_EQ(storedDay("2025-03-07").buttonPressCount, 2u);
}

TEST_F(AppSettingsUsage, ASessionCountsWhollyOnTheDayAndHourItEnded) {
  auto settings = domain.load();
  // 23:58 on 7 March to 00:03 on 8 March, Berlin time.
  const auto start = berlin.date(2025, 3, 8)->addingSeconds(-120);
  const auto end = start.addingSeconds(300);
  settings->usage().recordVoiceDuration(300, start, UsageEventSource::bluetoothRemote, "Notes", end,
                                        berlin);
  EXPECT_EQ(settings->usage().totalVoiceDuration.get(), 300);
  const auto bucket = storedDay("2025-03-08");
  EXPECT_EQ(bucket.voiceDuration, 300);
  EXPECT_EQ(bucket.metadata.firstActivityAt, start);
  EXPECT_EQ(bucket.metadata.lastActivityAt, end);
  EXPECT_EQ(bucket.metadata.voiceSessionCount, 1u);
  EXPECT_EQ(bucket.metadata.voiceSessionCountByEndHour,
            (std::map<std::int64_t, std::uint64_t>{{0, 1}}));
  EXPECT_EQ(bucket.metadata.voiceDurationByEndHour, (std::map<std::int64_t, double>{{0, 300}}));
  EXPECT_EQ(bucket.metadata.voiceDurationBySource,
            (std::map<std::string, double>{{"bluetooth_remote", 300}}));
  EXPECT_EQ(bucket.metadata.longestVoiceSessionDuration, 300);
  EXPECT_EQ(bucket.metadata.longestVoiceSessionDurationBySource,
            (std::map<std::string, double>{{"bluetooth_remote", 300}}));

  ASSERT_EQ(settings->usage().voiceSessionRanking->size(), 1u);
  const auto& entry = settings->usage().voiceSessionRanking->front();
  EXPECT_EQ(entry.startedAt, start);
  EXPECT_EQ(entry.endedAt, end);
  EXPECT_EQ(entry.source, UsageEventSource::bluetoothRemote);
  EXPECT_EQ(entry.applicationName, "Notes");
}

TEST_F(AppSettingsUsage, TheStatisticsDayFollowsTheCallerWhileTheLedgerCountsShanghaiDays) {
  auto settings = domain.load();
  // 20:00 on 7 March in Berlin is 03:00 on 8 March in Shanghai.
  const auto evening = berlin.date(2025, 3, 7)->addingSeconds(20 * 3600);
  settings->usage().recordButtonPress(std::nullopt, UsageEventSource::webRemote, evening, berlin);
  EXPECT_EQ(storedDay("2025-03-07").buttonPressCount, 1u);
  EXPECT_EQ(storedDay("2025-03-07").metadata.buttonPressCountByHour,
            (std::map<std::int64_t, std::uint64_t>{{20, 1}}));
  const auto& ledger = settings->usage().localUsageLedger().archive();
  ASSERT_TRUE(ledger);
  EXPECT_EQ(ledger->days.at("2025-03-08").buttonCount, 1u);
  EXPECT_FALSE(ledger->days.contains("2025-03-07"));
}

TEST_F(AppSettingsUsage, ASessionWithoutAStartIsAnInstant) {
  auto settings = domain.load();
  settings->usage().recordVoiceDuration(2.5, std::nullopt, UsageEventSource::unknown, std::nullopt,
                                        morning, berlin);
  const auto bucket = storedDay("2025-03-07");
  EXPECT_EQ(bucket.metadata.firstActivityAt, morning);
  EXPECT_EQ(bucket.metadata.lastActivityAt, morning);
  const auto stored = *domain.json("usage.voiceSessionRanking");
  EXPECT_EQ(stored.find("startedAt"), std::string::npos) << stored;
  EXPECT_EQ(stored.find("applicationName"), std::string::npos) << stored;
}

TEST_F(AppSettingsUsage, ASessionOfNoTimeChangesNothing) {
  auto settings = domain.load();
  domain.recording.clear();
  for (double duration : {0.0, -3.0, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()}) {
    settings->usage().recordVoiceDuration(duration, std::nullopt, UsageEventSource::unknown,
                                          std::nullopt, morning, berlin);
  }
  EXPECT_EQ(settings->usage().totalVoiceDuration.get(), 0);
  EXPECT_TRUE(settings->usage().voiceSessionRanking->empty());
  EXPECT_EQ(domain.writeCount("usage.dailyStatistics"), 0u);
  EXPECT_EQ(domain.writeCount("usage.voiceSessionRanking"), 0u);
}

TEST_F(AppSettingsUsage, DurationsStopAtTheLargestFiniteDouble) {
  domain.defaults.set("usage.totalVoiceDuration", kDurationMax);
  DailyUsageStatistics full;
  full.voiceDuration = kDurationMax;
  full.metadata.schemaVersion = 1;
  full.metadata.voiceDurationBySource = {{"unknown", kDurationMax}};
  full.metadata.voiceDurationByEndHour = {{10, kDurationMax}};
  domain.setJson("usage.dailyStatistics", *lumaro::json::encodeText(Days{{"2025-03-07", full}}));
  auto settings = domain.load();
  settings->usage().recordVoiceDuration(5, std::nullopt, UsageEventSource::unknown, std::nullopt,
                                        morning, berlin);
  EXPECT_EQ(settings->usage().totalVoiceDuration.get(), kDurationMax);
  const auto bucket = storedDay("2025-03-07");
  EXPECT_EQ(bucket.voiceDuration, kDurationMax);
  EXPECT_EQ(bucket.metadata.voiceDurationBySource.at("unknown"), kDurationMax);
  EXPECT_EQ(bucket.metadata.voiceDurationByEndHour.at(10), kDurationMax);
}

VoiceSessionUsageRecord session(int number, double duration, double endedAt) {
  return {
      test::profileUuid(number), std::nullopt, Date{endedAt}, duration, std::nullopt, std::nullopt};
}

std::vector<int> numbers(const std::vector<VoiceSessionUsageRecord>& ranking) {
  std::vector<int> result;
  for (const auto& record : ranking) {
    for (int number = 0; number < 100; ++number) {
      if (record.id == test::profileUuid(number)) {
        result.push_back(number);
      }
    }
  }
  return result;
}

TEST_F(AppSettingsUsage, TheRankingKeepsTheTenLongestSessions) {
  struct Case {
    const char* name;
    std::vector<VoiceSessionUsageRecord> records;
    std::vector<int> ranked;
  };
  std::vector<VoiceSessionUsageRecord> ten;
  for (int number = 1; number <= 10; ++number) {
    ten.push_back(session(number, 100 - number, 0));
  }
  auto eleven = ten;
  eleven.push_back(session(11, 5, 0));
  const Case cases[] = {
      {"one session", {session(1, 2, 0)}, {1}},
      {"an eleventh shorter than all is dropped", eleven, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {"longer first, then the later end",
       {session(1, 2, 10), session(2, 3, 0), session(3, 2, 20)},
       {2, 3, 1}},
      {"equal in both: as they came", {session(1, 2, 10), session(2, 2, 10)}, {1, 2}},
      {"no time, negative or not finite: dropped",
       {session(1, 0, 0), session(2, -1, 0), session(3, std::numeric_limits<double>::infinity(), 0),
        session(4, std::numeric_limits<double>::quiet_NaN(), 0), session(5, 1, 0)},
       {5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(numbers(UsageStatisticsStore::normalizedVoiceSessionRanking(c.records)), c.ranked);
  }
}

TEST_F(AppSettingsUsage, TheStoredRankingIsNormalizedAtLoadAndReadsOlderSources) {
  domain.setJson("usage.voiceSessionRanking",
                 R"([{"id":"00000000-0000-4000-8000-000000000001","endedAt":5,"duration":0},)"
                 R"({"id":"00000000-0000-4000-8000-000000000002","endedAt":5,"duration":-2},)"
                 R"({"id":"00000000-0000-4000-8000-000000000003","endedAt":5,"duration":1,)"
                 R"("source":"apple_siri_remote"},)"
                 R"({"id":"00000000-0000-4000-8000-000000000004","endedAt":5,"duration":3,)"
                 R"("source":"smart_watch"}])");
  auto settings = domain.load();
  const auto& ranking = settings->usage().voiceSessionRanking.get();
  EXPECT_EQ(numbers(ranking), (std::vector<int>{4, 3}));
  EXPECT_EQ(ranking[0].source, UsageEventSource::unknown);
  EXPECT_EQ(ranking[1].source, UsageEventSource::bluetoothRemote);
}

TEST_F(AppSettingsUsage, TheLedgerStartsFromTheLoadedTotalsAndRanking) {
  domain.defaults.set("usage.totalButtonPressCount", std::uint64_t{120});
  domain.defaults.set("usage.totalVoiceDuration", 90.5);
  domain.setJson("usage.voiceSessionRanking",
                 R"([{"id":"00000000-0000-4000-8000-000000000001","endedAt":5,"duration":30},)"
                 R"({"id":"00000000-0000-4000-8000-000000000002","endedAt":5,"duration":12}])");
  auto settings = domain.load();
  const auto archive =
      lumaro::json::decodeText<LocalUsageArchive>(*domain.json(LocalUsageLedger::kDefaultsKey));
  ASSERT_TRUE(archive);
  EXPECT_EQ(archive->lifetime, (LocalUsageCounters{120, 90500, 0, 30000}));
  EXPECT_EQ(&settings->usage().localUsageLedger(), &settings->usage().localUsageLedger());
}

// The day buckets grow with the user's history; a press must not encode or hand them to the
// defaults, whatever their length. They are stored once when the defaults need them.
TEST_F(AppSettingsUsage, APressHandsNothingToTheDefaultsHoweverLongTheHistory) {
  for (const int days : {1, 400}) {
    SCOPED_TRACE(days);
    SettingsDomain fresh;
    Days history;
    for (int day = 0; day < days; ++day) {
      history[UsageStatisticsStore::dayKey(morning.addingSeconds(-86400.0 * (day + 1)), berlin)]
          .buttonPressCount = 1;
    }
    fresh.setJson("usage.dailyStatistics", *lumaro::json::encodeText(history));
    auto settings = fresh.load();
    for (int press = 0; press < 20; ++press) {
      settings->usage().recordButtonPress(std::nullopt, UsageEventSource::bluetoothRemote, morning,
                                          berlin);
    }
    settings->usage().recordVoiceDuration(5, morning.addingSeconds(-5),
                                          UsageEventSource::bluetoothRemote, std::nullopt, morning,
                                          berlin);
    EXPECT_EQ(fresh.writeCount("usage.dailyStatistics"), 0u);
    // What the store answers follows every event at once.
    EXPECT_EQ(settings->usage().usageStatistics(UsageStatisticsPeriod::day, morning, berlin),
              (UsageStatistics{20, 5}));

    ASSERT_TRUE(fresh.defaults.synchronize());
    EXPECT_EQ(fresh.writeCount("usage.dailyStatistics"), 1u);
    auto stored = lumaro::json::decodeText<Days>(lumaro::stringOf(
        *fresh.memory.value(SettingsDomain::kDomain, "usage.dailyStatistics")->asData()));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), static_cast<std::size_t>(days) + 1);
    EXPECT_EQ(stored->at("2025-03-07").buttonPressCount, 20u);
    EXPECT_EQ(stored->at("2025-03-07").voiceDuration, 5);
  }
}

TEST_F(AppSettingsUsage, TheStatisticsAreStoredWhenTheStoreEndsAndOnlyOncePerChange) {
  auto settings = domain.load();
  settings->usage().recordButtonPress(std::nullopt, UsageEventSource::unknown, morning, berlin);
  EXPECT_EQ(storedDay("2025-03-07").buttonPressCount, 1u);
  EXPECT_EQ(domain.writeCount("usage.dailyStatistics"), 1u);
  ASSERT_TRUE(domain.defaults.synchronize());
  EXPECT_EQ(domain.writeCount("usage.dailyStatistics"), 1u);  // nothing changed since

  settings->usage().recordButtonPress(std::nullopt, UsageEventSource::unknown, morning, berlin);
  settings.reset();
  EXPECT_EQ(domain.writeCount("usage.dailyStatistics"), 2u);
  EXPECT_EQ(storedDay("2025-03-07").buttonPressCount, 2u);
}

TEST_F(AppSettingsUsage, AMainQueueStoresTheStatisticsOnceADelayAfterTheFirstChange) {
  lumaro::VirtualMainQueue queue(domain.clock);
  auto settings = std::make_unique<AppSettings>(
      AppSettings::Services{domain.defaults, domain.scrollRegions, domain.events, domain.random,
                            domain.clock, domain.workspace, &queue});
  domain.recording.clear();
  const auto stored = [this] {
    return domain.memory.value(SettingsDomain::kDomain, "usage.dailyStatistics").has_value();
  };
  settings->usage().recordButtonPress(std::nullopt, UsageEventSource::unknown, morning, berlin);
  queue.advance(UsageStatisticsStore::kStatisticsStoreDelay / 2);
  settings->usage().recordButtonPress(std::nullopt, UsageEventSource::unknown, morning, berlin);
  queue.advance(UsageStatisticsStore::kStatisticsStoreDelay / 2 - lumaro::fromMilliseconds(1));
  EXPECT_FALSE(stored());
  queue.advance(lumaro::fromMilliseconds(1));
  EXPECT_EQ(domain.writeCount("usage.dailyStatistics"), 1u);
  EXPECT_EQ(storedDay("2025-03-07").buttonPressCount, 2u);

  // A store that ends before the delay stores the change itself and leaves no timer behind.
  settings->usage().recordButtonPress(std::nullopt, UsageEventSource::unknown, morning, berlin);
  settings.reset();
  EXPECT_EQ(queue.pendingCount(), 0u);
  EXPECT_EQ(domain.writeCount("usage.dailyStatistics"), 2u);
  EXPECT_EQ(storedDay("2025-03-07").buttonPressCount, 3u);
}

TEST_F(AppSettingsUsage, DayKeys) {
  EXPECT_EQ(UsageStatisticsStore::dayKey(morning, berlin), "2025-03-07");
  EXPECT_EQ(UsageStatisticsStore::dayKey(*berlin.date(987, 6, 5), berlin), "0987-06-05");
}

// The queries, over days stored before the load.
class AppSettingsUsageQueries : public AppSettingsUsage {
 protected:
  static DailyUsageStatistics bucket(std::uint64_t presses, double voice) {
    DailyUsageStatistics day;
    day.buttonPressCount = presses;
    day.voiceDuration = voice;
    return day;
  }
  std::unique_ptr<AppSettings> loadDays(const Days& days) {
    domain.setJson("usage.dailyStatistics", *lumaro::json::encodeText(days));
    return domain.load();
  }
  const Date sunday = *berlin.date(2025, 3, 9);
};

TEST_F(AppSettingsUsageQueries, AllTimeIsTheStoredTotalsNotTheSumOfTheDays) {
  domain.defaults.set("usage.totalButtonPressCount", std::uint64_t{7});
  domain.defaults.set("usage.totalVoiceDuration", 1.5);
  auto settings = loadDays({{"2025-03-07", bucket(100, 100)}});
  EXPECT_EQ(settings->usage().usageStatistics(UsageStatisticsPeriod::allTime, morning, berlin),
            (UsageStatistics{7, 1.5}));
  EXPECT_EQ(settings->usage().usageStatistics(UsageStatisticsPeriod::day, morning, berlin),
            (UsageStatistics{100, 100}));
  EXPECT_EQ(settings->usage().usageStatistics(UsageStatisticsPeriod::day, sunday, berlin),
            (UsageStatistics{}));
  EXPECT_EQ(settings->usage().usageMetadata(UsageStatisticsPeriod::day, sunday, berlin),
            UsageStatisticsMetadata{});
}

TEST_F(AppSettingsUsageQueries, DayKeysTurnBackIntoTheStartOfTheirDay) {
  const auto march7 = berlin.date(2025, 3, 7);
  const std::pair<const char*, std::optional<Date>> cases[] = {
      {"2025-03-07", march7},
      {"2025-3-7", march7},
      {"2025--03-07", march7},
      {"2025-03", std::nullopt},
      {"2025-03-07-01", std::nullopt},
      {"2025-x-03-07", march7},
      {"", std::nullopt},
  };
  for (const auto& [key, date] : cases) {
    EXPECT_EQ(UsageStatisticsStore::dateFromDayKey(key, berlin), date) << key;
  }
}

TEST_F(AppSettingsUsageQueries, AWeekBeginsOnTheCalendarsFirstWeekday) {
  struct Case {
    const char* name;
    int firstWeekday;
    Date start;
  };
  const Case cases[] = {
      {"Monday first: the Sunday ends the week begun six days earlier", 2,
       *berlin.date(2025, 3, 3)},
      {"Sunday first: the Sunday starts its own week", 1, sunday},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto calendar = gregorian("Europe/Berlin", c.firstWeekday);
    const auto week = UsageStatisticsStore::weekInterval(sunday.addingSeconds(15 * 3600), calendar);
    ASSERT_TRUE(week);
    EXPECT_EQ(week->start, c.start);
    EXPECT_EQ(week->end, *calendar.addingDays(c.start, 7));
  }
  // The week of 30 March 2025 holds the change to summer time and is still seven days long.
  const auto clockChange = UsageStatisticsStore::weekInterval(*berlin.date(2025, 3, 30), berlin);
  EXPECT_EQ(clockChange->end.secondsSince(clockChange->start), 7 * 86400 - 3600);
}

TEST_F(AppSettingsUsageQueries, AWeekIsHalfOpenAndSumsWithoutOverflow) {
  auto settings = loadDays({{"2025-03-02", bucket(1000, 0)},
                            {"2025-03-03", bucket(kCountMax, kDurationMax)},
                            {"2025-3-5", bucket(2, kDurationMax)},
                            {"2025-03-10", bucket(1000, 0)},
                            {"garbage", bucket(1000, 0)}});
  EXPECT_EQ(settings->usage().usageStatistics(UsageStatisticsPeriod::week, sunday, berlin),
            (UsageStatistics{kCountMax, kDurationMax}));
  const auto sundayFirst = gregorian("Europe/Berlin", 1);
  EXPECT_EQ(settings->usage().usageStatistics(UsageStatisticsPeriod::week, sunday, sundayFirst),
            (UsageStatistics{1000, 0}));
}

TEST_F(AppSettingsUsageQueries, DailyBucketsEndWithTheDatesOwnDay) {
  auto settings = loadDays({{"2025-03-07", bucket(3, 4)}, {"2025-03-04", bucket(1, 2)}});
  EXPECT_TRUE(settings->usage().dailyUsageStatistics(morning, 0, berlin).empty());
  EXPECT_TRUE(settings->usage().dailyUsageStatistics(morning, -2, berlin).empty());
  EXPECT_EQ(settings->usage().dailyUsageStatistics(morning, 1, berlin),
            (std::vector<UsageStatisticsBucket>{{*berlin.date(2025, 3, 7), {3, 4}}}));
  const auto week = settings->usage().dailyUsageStatistics(morning, 7, berlin);
  ASSERT_EQ(week.size(), 7u);
  EXPECT_EQ(week.front().startDate, *berlin.date(2025, 3, 1));
  EXPECT_EQ(week[3], (UsageStatisticsBucket{*berlin.date(2025, 3, 4), {1, 2}}));
  EXPECT_EQ(week[4].statistics, UsageStatistics{});
  EXPECT_EQ(week.back(), (UsageStatisticsBucket{*berlin.date(2025, 3, 7), {3, 4}}));
}

TEST_F(AppSettingsUsageQueries, MetadataMergesTheDaysAndReadsOlderSourcesAsUnknown) {
  DailyUsageStatistics detailed = bucket(5, 10);
  auto& stored = detailed.metadata;
  stored.schemaVersion = 1;
  stored.firstActivityAt = Date{100};
  stored.lastActivityAt = Date{200};
  stored.buttonPressCountBySource = {{"apple_siri_remote", 2}, {"unknown", 3}, {"web_remote", 1}};
  stored.voiceDurationBySource = {{"apple_siri_remote", 4}, {"unknown", 6}};
  stored.longestVoiceSessionDurationBySource = {{"apple_siri_remote", 4}, {"unknown", -1}};
  stored.longestVoiceSessionDuration = 4;
  stored.voiceSessionCount = 2;
  stored.timeZoneIdentifiers = {"Europe/Berlin"};
  DailyUsageStatistics other = bucket(1, 1);
  other.metadata.schemaVersion = 1;
  other.metadata.firstActivityAt = Date{50};
  other.metadata.buttonPressCountBySource = {{"unknown", kCountMax}};
  other.metadata.voiceSessionCount = 1;
  other.metadata.timeZoneIdentifiers = {"Asia/Tokyo"};
  auto settings = loadDays({{"2025-03-04", detailed},
                            {"2025-03-05", bucket(9, 9)},  // no details: version 0
                            {"2025-03-06", other},
                            {"not a day", other}});

  const auto day =
      settings->usage().usageMetadata(UsageStatisticsPeriod::day, *berlin.date(2025, 3, 4), berlin);
  EXPECT_EQ(day.buttonPressCountBySource,
            (std::map<UsageEventSource, std::uint64_t>{{UsageEventSource::webRemote, 1},
                                                       {UsageEventSource::unknown, 5}}));
  EXPECT_EQ(day.voiceDurationBySource,
            (std::map<UsageEventSource, double>{{UsageEventSource::unknown, 10}}));
  EXPECT_EQ(day.longestVoiceSessionDurationBySource,
            (std::map<UsageEventSource, double>{{UsageEventSource::unknown, 4}}));
  EXPECT_EQ(day.schemaVersions, std::set<std::int64_t>{1});

  const auto undetailed =
      settings->usage().usageMetadata(UsageStatisticsPeriod::day, *berlin.date(2025, 3, 5), berlin);
  EXPECT_EQ(undetailed, UsageStatisticsMetadata{});

  const auto week = settings->usage().usageMetadata(UsageStatisticsPeriod::week, morning, berlin);
  EXPECT_EQ(week.firstActivityAt, Date{50});
  EXPECT_EQ(week.lastActivityAt, Date{200});
  EXPECT_EQ(week.voiceSessionCount, 3u);
  EXPECT_EQ(week.buttonPressCountBySource.at(UsageEventSource::unknown), kCountMax);
  EXPECT_EQ(week.longestVoiceSessionDuration, 4);
  EXPECT_EQ(week.timeZoneIdentifiers, (std::set<std::string>{"Asia/Tokyo", "Europe/Berlin"}));
  EXPECT_EQ(week.schemaVersions, std::set<std::int64_t>{1});

  // A key that names no day counts only in all time.
  const auto all = settings->usage().usageMetadata(UsageStatisticsPeriod::allTime, morning, berlin);
  EXPECT_EQ(all.voiceSessionCount, 4u);
}

}  // namespace
}  // namespace kestrune
