// The stored forms of the usage statistics: day buckets written before their details existed,
// details written before they had a version, the older source name, and the members a ranking
// entry cannot do without.

#include "Kestrune/settings/UsageStatistics.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "Foundation/json/JsonText.h"

namespace kestrune {
namespace {

using Days = std::map<std::string, DailyUsageStatistics>;
using Ranking = std::vector<VoiceSessionUsageRecord>;
using lumaro::json::DecodeErrorKind;

TEST(UsageStatistics, SourceRawValuesAndTheirReadingFallback) {
  std::set<std::string_view> raws;
  for (auto source : lumaro::allCases<UsageEventSource>()) {
    EXPECT_TRUE(raws.insert(lumaro::toRaw(source)).second);
    EXPECT_EQ(lumaro::fromRaw<UsageEventSource>(lumaro::toRaw(source)), source);
  }
  EXPECT_EQ(raws, (std::set<std::string_view>{"bluetooth_remote", "nearby_phone", "web_remote",
                                              "unknown"}));
  EXPECT_EQ(lumaro::fromRaw<UsageEventSource>("apple_siri_remote"), std::nullopt);

  const std::pair<const char*, UsageEventSource> read[] = {
      {R"("apple_siri_remote")", UsageEventSource::bluetoothRemote},
      {R"("watch_remote")", UsageEventSource::unknown},
      {R"("nearby_phone")", UsageEventSource::nearbyPhone},
  };
  for (const auto& [text, source] : read) {
    EXPECT_EQ(lumaro::json::decodeText<UsageEventSource>(text), source) << text;
  }
}

TEST(UsageStatistics, DayBucketsReadMissingMembersAsTheirDefaults) {
  auto days = lumaro::json::decodeText<Days>(
      R"({"2024-12-31":{"buttonPressCount":4,"voiceDuration":7},)"
      R"("2025-03-07":{"metadata":{"voiceSessionCount":2,"buttonPressCountByHour":{"23":5}}}})");
  ASSERT_TRUE(days) << days.error().description();

  const auto& older = days->at("2024-12-31");
  EXPECT_EQ(older.buttonPressCount, 4u);
  EXPECT_EQ(older.voiceDuration, 7.0);
  EXPECT_EQ(older.metadata, DailyUsageMetadata::empty());
  EXPECT_EQ(older.metadata.schemaVersion, 0);

  const auto& unversioned = days->at("2025-03-07");
  EXPECT_EQ(unversioned.buttonPressCount, 0u);
  EXPECT_EQ(unversioned.metadata.schemaVersion, 1);
  EXPECT_EQ(unversioned.metadata.voiceSessionCount, 2u);
  EXPECT_EQ(unversioned.metadata.buttonPressCountByHour,
            (std::map<std::int64_t, std::uint64_t>{{23, 5}}));
}

TEST(UsageStatistics, DayBucketsRoundTripWithEveryMemberButAbsentDates) {
  DailyUsageStatistics day;
  day.buttonPressCount = std::numeric_limits<std::uint64_t>::max();
  day.voiceDuration = 61.5;
  day.metadata.schemaVersion = 1;
  day.metadata.lastActivityAt = lumaro::Date{763000000};
  day.metadata.buttonPressCountBySource = {{"bluetooth_remote", 3}};
  day.metadata.buttonPressCountByControl = {{"button.volume_up", 2}, {"voice", 1}};
  day.metadata.voiceDurationByEndHour = {{0, 61.5}};
  day.metadata.timeZoneIdentifiers = {"Asia/Shanghai", "Europe/Berlin"};
  day.metadata.calendarIdentifiers = {"gregorian"};
  const Days days{{"2025-03-07", day}};

  auto text = lumaro::json::encodeText(days);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("firstActivityAt"), std::string::npos);
  for (const char* member : {"\"schemaVersion\":1", "\"voiceSessionCount\":0",
                             "\"longestVoiceSessionDurationBySource\":{}",
                             R"("timeZoneIdentifiers":["Asia/Shanghai","Europe/Berlin"])",
                             R"("voiceDurationByEndHour":{"0":61.5})"}) {
    EXPECT_NE(text->find(member), std::string::npos) << member << " in " << *text;
  }
  EXPECT_EQ(lumaro::json::decodeText<Days>(*text), days);
}

TEST(UsageStatistics, RankingEntriesNeedTheirIdEndAndDuration) {
  const std::string id = R"("id":"C0FFEE00-1234-4321-8888-0123456789AB")";
  auto ranking = lumaro::json::decodeText<Ranking>(
      "[{" + id + R"(,"endedAt":763000000,"duration":12,"source":"apple_siri_remote"}])");
  ASSERT_TRUE(ranking);
  EXPECT_EQ(ranking->front().startedAt, std::nullopt);
  EXPECT_EQ(ranking->front().source, UsageEventSource::bluetoothRemote);
  EXPECT_EQ(ranking->front().applicationName, std::nullopt);
  auto written = lumaro::json::encodeText(*ranking);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written,
            "[{" + id + R"(,"endedAt":763000000,"duration":12,"source":"bluetooth_remote"}])");

  const std::pair<std::string, DecodeErrorKind> refused[] = {
      {R"([{"endedAt":1,"duration":1}])", DecodeErrorKind::keyNotFound},
      {"[{" + id + R"(,"duration":1}])", DecodeErrorKind::keyNotFound},
      {"[{" + id + R"(,"endedAt":1,"duration":"long"}])", DecodeErrorKind::typeMismatch},
      {"[{" + id + R"(,"endedAt":1,"duration":1,"source":7}])", DecodeErrorKind::typeMismatch},
  };
  for (const auto& [text, kind] : refused) {
    SCOPED_TRACE(text);
    auto decoded = lumaro::json::decodeText<Ranking>(text);
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, kind);
  }
}

}  // namespace
}  // namespace kestrune
