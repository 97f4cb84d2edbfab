#include "Platform/text/LocaleFormats.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/KnownAnswers.h"

namespace lumaro::platform {
namespace {

// PyICU's answers, written by locale_formats_oracle.py beside this file.
const nlohmann::json& knownAnswers() {
  static const nlohmann::json document =
      test::readKnownAnswers("tests/Platform/services/locale_formats.vectors.json");
  return document;
}

TEST(LocaleFormats, CountsAreGroupedAsEachLocaleGroupsThem) {
  const LocaleFormats formats("Asia/Tokyo");
  EXPECT_EQ(formats.count(1234567, Locale{"en_US"}), "1,234,567");
  EXPECT_EQ(formats.count(1234567, Locale{"de_DE"}), "1.234.567");
  for (const auto& vector : knownAnswers().at("counts")) {
    const auto locale = vector.at("locale").get<std::string>();
    const auto value = vector.at("value").get<std::int64_t>();
    SCOPED_TRACE(locale + " " + std::to_string(value));
    EXPECT_EQ(formats.count(value, Locale{locale}), vector.at("text").get<std::string>());
  }
}

TEST(LocaleFormats, TimesAreTheShortTimeOfDayInTheNamedZoneOrTheHosts) {
  ASSERT_EQ(knownAnswers().at("hostZone"), "Asia/Tokyo");
  const LocaleFormats formats("Asia/Tokyo");
  const Date afternoon = Date::fromUnixSeconds(1797066300);  // 2026-12-12 09:05 UTC
  EXPECT_EQ(formats.timeText(afternoon, "Asia/Shanghai", Locale{"en_US"}), "5:05\u202fPM");
  EXPECT_EQ(formats.timeText(afternoon, "Europe/Berlin", Locale{"de_DE"}), "10:05");
  // A zone the time-zone data do not know is the host's.
  EXPECT_EQ(formats.timeText(afternoon, "Not/AZone", Locale{"de_DE"}), "18:05");
  for (const auto& vector : knownAnswers().at("times")) {
    const auto locale = vector.at("locale").get<std::string>();
    const auto zone = vector.at("zone").get<std::string>();
    const auto unix = vector.at("unixSeconds").get<double>();
    SCOPED_TRACE(locale + " " + zone + " " + std::to_string(unix));
    EXPECT_EQ(formats.timeText(Date::fromUnixSeconds(unix), zone, Locale{locale}),
              vector.at("text").get<std::string>());
  }
}

TEST(LocaleFormats, CountsAboveTheSignedRangeAreGroupedToo) {
  const LocaleFormats formats("UTC");
  EXPECT_EQ(formats.unsignedCount(1234567, Locale{"en_US"}), "1,234,567");
  EXPECT_EQ(formats.unsignedCount(18446744073709551615u, Locale{"en_US"}),
            "18,446,744,073,709,551,615");
  EXPECT_EQ(formats.unsignedCount(9223372036854775808u, Locale{"de_DE"}),
            "9.223.372.036.854.775.808");
}

// The form as the vectors name it.
std::string dateText(const LocaleFormats& formats, const std::string& form, Date date,
                     const std::string& zone, const Locale& locale) {
  if (form == "medium") {
    return formats.mediumDateText(date, zone, locale);
  }
  if (form == "medium short") {
    return formats.mediumDateShortTimeText(date, zone, locale);
  }
  if (form == "long") {
    return formats.longDateText(date, zone, locale);
  }
  constexpr std::string_view kSkeleton = "skeleton ";
  EXPECT_TRUE(form.starts_with(kSkeleton)) << form;
  return formats.skeletonDateText(date, form.substr(kSkeleton.size()), zone, locale);
}

TEST(LocaleFormats, DatesFollowTheLocalesPatternsInTheNamedZone) {
  const LocaleFormats formats("Asia/Tokyo");
  const Date evening = Date::fromUnixSeconds(1709569800);  // 2024-03-04 16:30 UTC
  // Already the fifth in Shanghai, whatever zone the host is in.
  EXPECT_EQ(formats.skeletonDateText(evening, "yMMMd", "Asia/Shanghai", Locale{"en_US"}),
            "Mar 5, 2024");
  EXPECT_EQ(formats.skeletonDateText(evening, "yMMMd", "America/New_York", Locale{"en_US"}),
            "Mar 4, 2024");
  EXPECT_EQ(formats.skeletonDateText(evening, "MMM", "Asia/Shanghai", Locale{"de_DE"}), "M\u00e4r");
  EXPECT_EQ(formats.mediumDateShortTimeText(evening, "Asia/Shanghai", Locale{"en_US"}),
            "Mar 5, 2024, 12:30\u202fAM");
  for (const auto& vector : knownAnswers().at("dates")) {
    const auto locale = vector.at("locale").get<std::string>();
    const auto zone = vector.at("zone").get<std::string>();
    const auto form = vector.at("form").get<std::string>();
    const auto unix = vector.at("unixSeconds").get<double>();
    SCOPED_TRACE(locale + " " + zone + " " + form + " " + std::to_string(unix));
    EXPECT_EQ(dateText(formats, form, Date::fromUnixSeconds(unix), zone, Locale{locale}),
              vector.at("text").get<std::string>());
  }
}

TEST(LocaleFormats, DayKeysAreReadStrictlyAsTheStartOfTheDayInTheirZone) {
  const LocaleFormats formats("Asia/Tokyo");
  const auto start = formats.dayStart("2026-12-12", "Asia/Shanghai");
  ASSERT_TRUE(start);
  EXPECT_EQ(start->unixSeconds(), 1797004800);  // 2026-12-11 16:00 UTC
  EXPECT_EQ(formats.longDateText(*start, "Asia/Shanghai", Locale{"en_US"}), "December 12, 2026");
  EXPECT_EQ(formats.longDateText(*start, "Asia/Shanghai", Locale{"zh-Hans"}),
            "2026\u5e7412\u670812\u65e5");
  // A lenient reader would roll the 13th month and the 40th day into 2027.
  EXPECT_FALSE(formats.dayStart("2026-13-40", "Asia/Shanghai"));
  // A zone the data do not know is no zone: the host's does not stand in.
  EXPECT_FALSE(formats.dayStart("2026-12-12", "Mars/Olympus"));
  EXPECT_FALSE(formats.dayStart("2026-12-12", ""));
  for (const auto& vector : knownAnswers().at("dayKeys")) {
    const auto key = vector.at("key").get<std::string>();
    const auto zone = vector.at("zone").get<std::string>();
    SCOPED_TRACE("\"" + key + "\" " + zone);
    const auto read = formats.dayStart(key, zone);
    if (vector.at("unixSeconds").is_null()) {
      EXPECT_FALSE(read) << read->unixSeconds();
    } else {
      ASSERT_TRUE(read);
      EXPECT_EQ(read->unixSeconds(), vector.at("unixSeconds").get<double>());
    }
  }
}

TEST(LocaleFormats, ShortWeekdaysStartOnSunday) {
  const LocaleFormats formats("UTC");
  EXPECT_EQ(formats.shortWeekdaySymbols(Locale{"en_US"}),
            (std::vector<std::string>{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"}));
  for (const auto& vector : knownAnswers().at("weekdays")) {
    const auto locale = vector.at("locale").get<std::string>();
    SCOPED_TRACE(locale);
    EXPECT_EQ(formats.shortWeekdaySymbols(Locale{locale}),
              vector.at("symbols").get<std::vector<std::string>>());
  }
}

TEST(LocaleFormats, OneObjectServesSeveralThreadsAtOnce) {
  const LocaleFormats formats("UTC");
  std::vector<std::thread> threads;
  std::vector<std::string> texts(4);
  for (std::size_t index = 0; index < texts.size(); ++index) {
    threads.emplace_back([&, index] {
      for (int round = 0; round < 50; ++round) {
        texts[index] = formats.count(1234, Locale{index % 2 ? "de_DE" : "en_US"}) + " " +
                       formats.timeText(Date::fromUnixSeconds(0), "UTC", Locale{"de_DE"});
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{"1,234 00:00", "1.234 00:00", "1,234 00:00", "1.234 00:00"}));
}

}  // namespace
}  // namespace lumaro::platform
