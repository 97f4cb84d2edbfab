// The local usage ledger: its first archive, reconciling a stored one with the statistics,
// voice time counted from delivered samples and split at midnight in Shanghai, the retention
// window, and an archive of another schema left untouched.

#include "Kestrune/settings/LocalUsageLedger.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Foundation/Bytes.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {
namespace {

using lumaro::Date;
constexpr auto kLedgerCountMax = std::numeric_limits<std::uint64_t>::max();

class LocalUsageLedgerTest : public ::testing::Test {
 protected:
  // Midnight at the start of a day in Shanghai.
  static Date shanghaiMidnight(int year, int month, int day) {
    return *shanghai().date(year, month, day);
  }
  static const lumaro::platform::Calendar& shanghai() {
    static const auto calendar = *lumaro::platform::Calendar::gregorian("Asia/Shanghai", 2);
    return calendar;
  }

  LocalUsageLedger make(Date now, std::uint64_t buttons = 0, double voice = 0, double longest = 0) {
    return LocalUsageLedger(defaults, buttons, voice, longest, now);
  }
  LocalUsageArchive stored() const {
    auto data = defaults.data(LocalUsageLedger::kDefaultsKey);
    EXPECT_TRUE(data);
    auto archive = lumaro::json::decodeText<LocalUsageArchive>(
        lumaro::stringOf(data.value_or(lumaro::Bytes{})));
    EXPECT_TRUE(archive) << archive.error().description();
    return archive.value_or(LocalUsageArchive{});
  }
  void store(const LocalUsageArchive& archive) {
    defaults.set(LocalUsageLedger::kDefaultsKey,
                 lumaro::bytesOf(*lumaro::json::encodeText(archive)));
  }

  const Date march7 = shanghaiMidnight(2025, 3, 7);
  const Date noonMarch7 = march7.addingSeconds(12 * 3600);
  lumaro::platform::InMemoryDefaultsBackend memory;
  lumaro::platform::UserDefaults defaults{memory, "com.fernwick.k4t4t"};
};

TEST_F(LocalUsageLedgerTest, FirstLaunchSeedsTheLifetimeFromTheStatistics) {
  auto ledger = make(noonMarch7, 120, 90.5, 30);
  const auto archive = stored();
  EXPECT_EQ(archive.schemaVersion, 1);
  EXPECT_EQ(archive.firstDay, "2025-03-07");
  EXPECT_EQ(archive.lastObservedDay, "2025-03-07");
  EXPECT_EQ(archive.incompleteDays, std::set<std::string>{"2025-03-07"});
  EXPECT_EQ(archive.openSessionDay, std::nullopt);
  EXPECT_TRUE(archive.days.empty());
  EXPECT_EQ(archive.lifetime, (LocalUsageCounters{120, 90500, 0, 30000}));
  EXPECT_EQ(ledger.archive(), archive);
  // No open session: the key is left out.
  EXPECT_EQ(lumaro::stringOf(*defaults.data(LocalUsageLedger::kDefaultsKey)).find("open_session"),
            std::string::npos);
}

TEST_F(LocalUsageLedgerTest, DaysAreShanghaiDaysWhateverTheHostZone) {
  auto ledger = make(noonMarch7);
  // 23:30 UTC on 6 March is 07:30 on 7 March in Shanghai.
  const auto berlin = *lumaro::platform::Calendar::gregorian("UTC");
  ledger.recordButton(berlin.date(2025, 3, 6)->addingSeconds(23.5 * 3600));
  EXPECT_EQ(stored().days.at("2025-03-07").buttonCount, 1u);
  EXPECT_EQ(ledger.day(shanghaiMidnight(987, 1, 2)), "0987-01-02");
}

TEST_F(LocalUsageLedgerTest, AnArchiveOfAnotherSchemaStaysInactiveAndUntouched) {
  auto archive = LocalUsageArchive{};
  archive.schemaVersion = 2;
  archive.firstDay = archive.lastObservedDay = "2025-03-01";
  store(archive);
  const auto before = defaults.data(LocalUsageLedger::kDefaultsKey);

  auto ledger = make(noonMarch7, 5, 10, 1);
  EXPECT_FALSE(ledger.isActive());
  ledger.recordButton(noonMarch7);
  ledger.beginVoice(noonMarch7);
  ledger.recordSamples(16000, noonMarch7);
  EXPECT_EQ(ledger.finishVoice(12.3, std::nullopt, noonMarch7), 12.3);
  EXPECT_EQ(defaults.data(LocalUsageLedger::kDefaultsKey), before);

  defaults.set(LocalUsageLedger::kDefaultsKey, lumaro::bytesOf("{\"schema_version\":1}"));
  EXPECT_FALSE(make(noonMarch7).isActive());  // a required member missing
}

TEST_F(LocalUsageLedgerTest, ReconcilingMarksTheDaysWhoseCountsMayBeShort) {
  struct Case {
    const char* name;
    std::optional<std::string> openSessionDay;
    LocalUsageCounters storedLifetime;
    std::uint64_t buttons;
    double voice;
    std::set<std::string> incomplete;
  };
  const Case cases[] = {
      {"session left open three days ago",
       "2025-03-04",
       {9, 9000, 1, 10},
       9,
       9,
       {"2025-03-04", "2025-03-05", "2025-03-06", "2025-03-07"}},
      {"open session older than the window",
       "2025-01-01",
       {9, 9000, 1, 10},
       9,
       9,
       {"2025-02-21", "2025-02-22", "2025-02-23", "2025-02-24", "2025-02-25", "2025-02-26",
        "2025-02-27", "2025-02-28", "2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04",
        "2025-03-05", "2025-03-06", "2025-03-07"}},
      {"statistics counted presses the ledger missed",
       std::nullopt,
       {9, 9000, 1, 10},
       10,
       9,
       {"2025-03-05", "2025-03-06", "2025-03-07"}},
      {"statistics counted voice the ledger missed",
       std::nullopt,
       {9, 9000, 1, 10},
       9,
       9.001,
       {"2025-03-05", "2025-03-06", "2025-03-07"}},
      {"ledger at or above the statistics", std::nullopt, {9, 9000, 1, 10}, 8, 9, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LocalUsageArchive archive;
    archive.firstDay = "2025-01-01";
    archive.lastObservedDay = "2025-03-05";
    archive.openSessionDay = c.openSessionDay;
    archive.lifetime = c.storedLifetime;
    store(archive);

    make(noonMarch7, c.buttons, c.voice, 42.5);
    const auto after = stored();
    EXPECT_EQ(after.incompleteDays, c.incomplete);
    EXPECT_EQ(after.openSessionDay, std::nullopt);
    EXPECT_EQ(after.firstDay, "2025-01-01");
    EXPECT_EQ(after.lastObservedDay, "2025-03-07");
    EXPECT_EQ(after.lifetime.buttonCount, std::max<std::uint64_t>(9, c.buttons));
    EXPECT_EQ(after.lifetime.voiceSessionCount, 1u);
    EXPECT_EQ(after.lifetime.longestVoiceMs, 42500u);  // raised whatever the anchor
  }
}

TEST_F(LocalUsageLedgerTest, SamplesAreSplitAtMidnightAndTheLastDayAbsorbsTheRounding) {
  struct Case {
    const char* name;
    std::int64_t samples;
    Date end;
    double counted;
    std::map<std::string, std::uint64_t> voiceMs;
  };
  const Date march8 = shanghaiMidnight(2025, 3, 8);
  const Case cases[] = {
      {"one second on each side of midnight",
       32000,
       march8.addingSeconds(1),
       2.0,
       {{"2025-03-07", 1000}, {"2025-03-08", 1000}}},
      {"a batch ending exactly at midnight", 32000, march8, 2.0, {{"2025-03-07", 2000}}},
      {"16 010 samples on each day",
       32020,
       march8.addingSeconds(16010.0 / 16000),
       2.001,
       {{"2025-03-07", 1000}, {"2025-03-08", 1001}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults.remove(LocalUsageLedger::kDefaultsKey);
    auto ledger = make(march7);
    const auto start = c.end.addingSeconds(-3);
    ledger.beginVoice(start);
    EXPECT_EQ(stored().openSessionDay, "2025-03-07");
    ledger.recordSamples(c.samples, c.end);
    EXPECT_EQ(ledger.finishVoice(99, std::nullopt, c.end), c.counted);

    const auto archive = stored();
    EXPECT_EQ(archive.openSessionDay, std::nullopt);
    std::map<std::string, std::uint64_t> voiceMs;
    for (const auto& [day, counters] : archive.days) {
      voiceMs[day] = counters.voiceDurationMs;
    }
    EXPECT_EQ(voiceMs, c.voiceMs);
    // The whole session counts toward its start day.
    const auto counted = static_cast<std::uint64_t>(c.counted * 1000 + 0.5);
    EXPECT_EQ(archive.days.at("2025-03-07").voiceSessionCount, 1u);
    EXPECT_EQ(archive.days.at("2025-03-07").longestVoiceMs, counted);
    EXPECT_EQ(archive.lifetime, (LocalUsageCounters{0, counted, 1, counted}));
  }
}

TEST_F(LocalUsageLedgerTest, SessionRules) {
  auto ledger = make(march7);
  // Begun, no samples: nothing counted, the open day cleared.
  ledger.beginVoice(noonMarch7);
  EXPECT_EQ(ledger.finishVoice(5, std::nullopt, noonMarch7.addingSeconds(5)), 0.0);
  EXPECT_EQ(stored().openSessionDay, std::nullopt);
  EXPECT_EQ(stored().lifetime.voiceSessionCount, 0u);
  EXPECT_TRUE(stored().days.empty());

  // A second begin keeps the first start; both batches count as one session.
  const auto march8 = shanghaiMidnight(2025, 3, 8);
  ledger.beginVoice(march8.addingSeconds(-10));
  ledger.beginVoice(march8.addingSeconds(5));
  ledger.recordSamples(16000, march8.addingSeconds(-5));
  ledger.recordSamples(0, march8.addingSeconds(6));
  ledger.recordSamples(-4, march8.addingSeconds(6));
  ledger.recordSamples(8000, march8.addingSeconds(6));
  EXPECT_EQ(ledger.finishVoice(99, std::nullopt, march8.addingSeconds(6)), 1.5);
  const auto archive = stored();
  EXPECT_EQ(archive.days.at("2025-03-07").voiceSessionCount, 1u);  // the first start's day
  EXPECT_EQ(archive.days.at("2025-03-07").voiceDurationMs, 1000u);
  EXPECT_EQ(archive.days.at("2025-03-08").voiceDurationMs, 500u);
  EXPECT_EQ(archive.days.at("2025-03-08").voiceSessionCount, 0u);
  EXPECT_EQ(archive.lifetime.voiceSessionCount, 1u);

  // Samples without an open session count nothing.
  ledger.recordSamples(16000, march8.addingSeconds(20));
  EXPECT_EQ(stored().days.at("2025-03-08").voiceDurationMs, 500u);
}

TEST_F(LocalUsageLedgerTest, AFallbackWithoutASessionIsSplitByTheEndsTimeOfDay) {
  const auto march8 = shanghaiMidnight(2025, 3, 8);
  const auto end = march8.addingSeconds(1);
  struct Case {
    const char* name;
    std::optional<Date> startedAt;
    const char* sessionDay;
  };
  const Case cases[] = {
      {"no start: end minus the fallback", std::nullopt, "2025-03-07"},
      {"the caller's start", march8.addingSeconds(0.5), "2025-03-08"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    defaults.remove(LocalUsageLedger::kDefaultsKey);
    auto ledger = make(march7);
    EXPECT_EQ(ledger.finishVoice(2.5, c.startedAt, end), 2.5);
    const auto archive = stored();
    EXPECT_EQ(archive.days.at("2025-03-07").voiceDurationMs, 1500u);
    EXPECT_EQ(archive.days.at("2025-03-08").voiceDurationMs, 1000u);
    EXPECT_EQ(archive.days.at(c.sessionDay).voiceSessionCount, 1u);
    EXPECT_EQ(archive.lifetime.voiceDurationMs, 2500u);
  }
  auto ledger = make(march7);
  for (double fallback : {0.0, -3.0, std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(ledger.finishVoice(fallback, std::nullopt, end), 0.0);
  }
  EXPECT_EQ(stored().lifetime.voiceSessionCount, 1u);
}

TEST_F(LocalUsageLedgerTest, AHugeFallbackCountsWithoutWalkingEveryDay) {
  auto ledger = make(march7);
  const auto end = noonMarch7;
  // A corrupt measure of a thousand years: counted whole, only the window's days kept.
  EXPECT_EQ(ledger.finishVoice(3.15e10, std::nullopt, end), 3.15e10);
  auto archive = stored();
  EXPECT_EQ(archive.lifetime.voiceDurationMs, 31500000000000u);
  EXPECT_EQ(archive.lifetime.voiceSessionCount, 1u);
  EXPECT_EQ(archive.days.size(), 15u);
  EXPECT_EQ(archive.days.begin()->first, "2025-02-21");
  EXPECT_EQ(archive.days.at("2025-02-22").voiceDurationMs, 86399999u);  // a full day
  EXPECT_EQ(archive.days.at("2025-03-07").voiceDurationMs, 43200000u + 14u);

  // The largest finite double saturates the milliseconds and the samples alike.
  EXPECT_EQ(ledger.finishVoice(std::numeric_limits<double>::max(), std::nullopt, end),
            static_cast<double>(kLedgerCountMax) / 1000);
  archive = stored();
  EXPECT_EQ(archive.lifetime.voiceDurationMs, kLedgerCountMax);
  EXPECT_EQ(archive.lifetime.longestVoiceMs, kLedgerCountMax);
  EXPECT_EQ(archive.lifetime.voiceSessionCount, 2u);
  EXPECT_EQ(archive.days.size(), 15u);
  EXPECT_EQ(archive.days.rbegin()->first, "2025-03-07");
}

TEST_F(LocalUsageLedgerTest, CountersSaturateAndOldDaysAreDropped) {
  LocalUsageArchive archive;
  archive.firstDay = "2024-12-01";
  archive.lastObservedDay = "2025-02-20";
  archive.incompleteDays = {"2025-02-20", "2025-02-21"};
  archive.days["2025-02-20"] = {1, 0, 0, 0};
  archive.days["2025-02-21"] = {1, 0, 0, 0};
  archive.days["2025-03-07"] = {kLedgerCountMax, 0, 0, 0};
  archive.lifetime = {kLedgerCountMax, 0, 0, 0};
  store(archive);

  auto ledger = make(march7, kLedgerCountMax);
  ledger.recordButton(noonMarch7);
  const auto after = stored();
  EXPECT_EQ(after.days.at("2025-03-07").buttonCount, kLedgerCountMax);
  EXPECT_EQ(after.lifetime.buttonCount, kLedgerCountMax);
  EXPECT_EQ(after.firstDay, "2024-12-01");
  EXPECT_FALSE(after.days.contains("2025-02-20"));
  EXPECT_TRUE(after.days.contains("2025-02-21"));
  EXPECT_EQ(after.incompleteDays, std::set<std::string>{"2025-02-21"});
}

// A press is counted at once and encoded only when the defaults need the value: a read, a
// store of the deferred values, or the ledger's end. The window moves with the press's day.
TEST_F(LocalUsageLedgerTest, PressesAreStoredWhenTheDefaultsNeedThemAndAtTheEnd) {
  {
    auto ledger = make(march7);
    ledger.recordButton(noonMarch7);
    ledger.recordButton(noonMarch7.addingSeconds(60));
    EXPECT_TRUE(defaults.hasDeferredValues());
    EXPECT_EQ(stored().days.at("2025-03-07").buttonCount, 2u);
    EXPECT_FALSE(defaults.hasDeferredValues());

    // Fifteen days on, 7 March has left the window.
    const Date march22 = shanghaiMidnight(2025, 3, 22).addingSeconds(3600);
    ledger.recordButton(march22);
    defaults.storeDeferredValues();
    auto archive = stored();
    EXPECT_EQ(archive.days.size(), 1u);
    EXPECT_EQ(archive.days.at("2025-03-22").buttonCount, 1u);
    EXPECT_EQ(archive.lastObservedDay, "2025-03-22");
    EXPECT_EQ(archive.lifetime.buttonCount, 3u);

    ledger.recordButton(march22.addingSeconds(1));
  }
  EXPECT_FALSE(defaults.hasDeferredValues());
  EXPECT_EQ(stored().lifetime.buttonCount, 4u);
}

TEST_F(LocalUsageLedgerTest, MillisecondsOfSeconds) {
  const std::pair<double, std::uint64_t> cases[] = {
      {0, 0},
      {-1, 0},
      {std::numeric_limits<double>::infinity(), 0},
      {0.0015, 1},
      {2.5, 2500},
      {1.8446744073709552e16, kLedgerCountMax},
      {1e300, kLedgerCountMax},
  };
  for (const auto& [seconds, ms] : cases) {
    EXPECT_EQ(LocalUsageLedger::milliseconds(seconds), ms) << seconds;
  }
}

}  // namespace
}  // namespace kestrune
