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
