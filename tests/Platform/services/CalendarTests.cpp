#include <gtest/gtest.h>

#include <limits>
#include <ostream>

#include "Platform/calendar/Calendar.h"

namespace lumaro {
// Readable failures: Unix seconds.
void PrintTo(const Date& date, std::ostream* out) {
  *out << std::fixed << date.unixSeconds();
}
}  // namespace lumaro

namespace lumaro::platform {
namespace {

Date utc(double unixSeconds) {
  return Date::fromUnixSeconds(unixSeconds);
}

Calendar gregorian(const char* zone, int firstWeekday = 1) {
  auto calendar = Calendar::gregorian(zone, firstWeekday);
  EXPECT_TRUE(calendar.has_value()) << zone;
  return calendar ? std::move(*calendar) : Calendar::current();
}

struct DayCase {
  const char* label;
  const char* zone;
  double instant;  // Unix seconds
  CalendarComponents components;
  double startOfDay;
  double nextDay;      // same wall time one day later
  double previousDay;  // same wall time one day earlier
};

// Shanghai keeps one offset all year; New York changes its clocks at 02:00 and São Paulo
// (in 2018) at midnight, so that day began at 01:00.
const DayCase kDayCases[] = {
    {"Shanghai Sunday 04:00 (Saturday in UTC)",
     "Asia/Shanghai",
     1710014400,
     {2024, 3, 10, 4, 1},
     1710000000,
     1710014400 + 86400,
     1710014400 - 86400},
    {"New York noon before the spring change",
     "America/New_York",
     1710003600,
     {2024, 3, 9, 12, 7},
     1709960400,
     1710086400,
     1710003600 - 86400},
    {"New York noon on the 23-hour day",
     "America/New_York",
     1710086400,
     {2024, 3, 10, 12, 1},
     1710046800,
     1710086400 + 86400,
     1710003600},
    {"New York noon on the 25-hour day",
     "America/New_York",
     1730649600,
     {2024, 11, 3, 11, 1},
     1730606400,
     1730649600 + 86400,
     1730649600 - 86400 - 3600},
    {"Sao Paulo on the day without midnight",
     "America/Sao_Paulo",
     1541343600,
     {2018, 11, 4, 13, 1},
     1541300400,
     1541343600 + 86400,
     1541343600 - 86400 + 3600},
};

TEST(CalendarTest, ComponentsStartOfDayAndAddingDays) {
  for (const auto& c : kDayCases) {
    SCOPED_TRACE(c.label);
    const Calendar calendar = gregorian(c.zone);
    EXPECT_EQ(calendar.components(utc(c.instant)), c.components);
    EXPECT_EQ(calendar.startOfDay(utc(c.instant)), utc(c.startOfDay));
    EXPECT_EQ(calendar.addingDays(utc(c.instant), 1), utc(c.nextDay));
    EXPECT_EQ(calendar.addingDays(utc(c.instant), -1), utc(c.previousDay));
    EXPECT_EQ(calendar.addingDays(utc(c.instant), 0), utc(c.instant));
  }
}

TEST(CalendarTest, DaysAroundClockChangesHaveTheirOwnLengths) {
  const Calendar newYork = gregorian("America/New_York");
  // Day starts: 2024-03-10 (23 hours), 2024-11-03 (25 hours).
  const Date springDay = *newYork.date(2024, 3, 10);
  EXPECT_EQ(newYork.addingDays(springDay, 1)->secondsSince(springDay), 23 * 3600);
  const Date autumnDay = *newYork.date(2024, 11, 3);
  EXPECT_EQ(autumnDay, utc(1730606400));
  EXPECT_EQ(newYork.addingDays(autumnDay, 1)->secondsSince(autumnDay), 25 * 3600);
  EXPECT_EQ(newYork.addingDays(autumnDay, 1), utc(1730696400));
}

TEST(CalendarTest, DateFromYearMonthDayIsTheStartOfThatDay) {
  const Calendar shanghai = gregorian("Asia/Shanghai", 2);
  EXPECT_EQ(shanghai.date(2025, 3, 7), utc(1741276800));  // 2025-03-06T16:00Z
  // Out-of-range months and days carry over: month 13 day 45 is 14 February 2025.
  EXPECT_EQ(shanghai.date(2024, 13, 45), utc(1739462400));
  const CalendarComponents carried = shanghai.components(*shanghai.date(2024, 13, 45));
  EXPECT_EQ(carried, (CalendarComponents{2025, 2, 14, 0, 6}));
  // A day whose midnight does not exist starts at 01:00.
  EXPECT_EQ(gregorian("America/Sao_Paulo").date(2018, 11, 4), utc(1541300400));
}

TEST(CalendarTest, IdentifiersAndFirstWeekday) {
  Calendar calendar = gregorian("Asia/Shanghai", 2);
  EXPECT_EQ(calendar.identifier(), "gregorian");
  EXPECT_EQ(calendar.timeZoneIdentifier(), "Asia/Shanghai");
  EXPECT_EQ(calendar.firstWeekday(), 2);
  // The weekday numbering does not move with the first weekday: a Sunday is still 1.
  EXPECT_EQ(calendar.components(utc(1710014400)).weekday, 1);

  Calendar copy = calendar;
  ASSERT_TRUE(copy.setFirstWeekday(7).has_value());
  EXPECT_EQ(copy.firstWeekday(), 7);
  EXPECT_EQ(calendar.firstWeekday(), 2);
  EXPECT_EQ(copy.setFirstWeekday(0).error(), CalendarError::invalidFirstWeekday);
  EXPECT_EQ(copy.setFirstWeekday(8).error(), CalendarError::invalidFirstWeekday);

  EXPECT_EQ(Calendar::gregorian("Asia/Shanghai", 0).error(), CalendarError::invalidFirstWeekday);
  EXPECT_EQ(Calendar::gregorian("Mars/Olympus_Mons").error(), CalendarError::unknownTimeZone);
  EXPECT_EQ(Calendar::gregorian("").error(), CalendarError::unknownTimeZone);
  EXPECT_EQ(Calendar::forLocale("en_US", "Nowhere").error(), CalendarError::unknownTimeZone);
}

TEST(CalendarTest, LocaleCalendarsUseTheirOwnSystemAndFirstWeekday) {
  struct Case {
    const char* locale;
    const char* identifier;
    int firstWeekday;
    int year;  // of 2024-06-01T00:00Z in UTC
  };
  const Case cases[] = {
      {"en_US", "gregorian", 1, 2024},
      {"en_GB", "gregorian", 2, 2024},
      {"zh_CN", "gregorian", 2, 2024},
      {"th_TH", "buddhist", 1, 2567},
      {"ja_JP@calendar=japanese", "japanese", 1, 6},  // Reiwa 6
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    auto calendar = Calendar::forLocale(c.locale, "UTC");
    ASSERT_TRUE(calendar.has_value());
    EXPECT_EQ(calendar->identifier(), c.identifier);
    EXPECT_EQ(calendar->firstWeekday(), c.firstWeekday);
    EXPECT_EQ(calendar->components(utc(1717200000)).year, c.year);
  }
}

TEST(CalendarTest, CurrentCalendarUsesTheHostTimeZone) {
  const Calendar current = Calendar::current();
  EXPECT_EQ(current.timeZoneIdentifier(), Calendar::hostTimeZoneIdentifier());
  EXPECT_FALSE(current.identifier().empty());
  EXPECT_TRUE(current.startOfDay(utc(1717200000)).has_value());
}

TEST(CalendarTest, NonFiniteDatesGiveNothing) {
  const Calendar calendar = gregorian("Asia/Shanghai");
  const Date notANumber{std::numeric_limits<double>::quiet_NaN()};
  EXPECT_EQ(calendar.components(notANumber), CalendarComponents{});
  EXPECT_FALSE(calendar.startOfDay(notANumber).has_value());
  EXPECT_FALSE(calendar.addingDays(Date{std::numeric_limits<double>::infinity()}, 1));
}

}  // namespace
}  // namespace lumaro::platform
