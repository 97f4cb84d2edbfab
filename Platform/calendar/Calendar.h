#pragma once

// Calendars over ICU: the user's calendar and fixed-zone Gregorian calendars, with the day
// arithmetic the usage statistics and archives need.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Expected.h"
#include "Foundation/Time.h"

namespace lumaro::platform {

enum class CalendarError {
  unknownTimeZone,      // the identifier names no time zone
  invalidFirstWeekday,  // not 1 (Sunday) to 7 (Saturday)
  unavailable,          // the calendar data could not be loaded
};

// The fields of a date in a calendar's own numbering and time zone. A field that the calendar
// cannot give is 0.
struct CalendarComponents {
  int year = 0;
  int month = 0;    // 1 = the first month
  int day = 0;      // day of the month, from 1
  int hour = 0;     // 0 to 23
  int weekday = 0;  // 1 = Sunday to 7 = Saturday, whatever the first weekday

  friend bool operator==(const CalendarComponents&, const CalendarComponents&) = default;
};

// A calendar system in one time zone with a first weekday. A value type: copies are
// independent. One value is used by one thread at a time.
class Calendar final {
 public:
  // The Gregorian calendar in a named time zone ("Asia/Shanghai"), weeks starting on
  // `firstWeekday` (1 = Sunday ... 7 = Saturday).
  static Expected<Calendar, CalendarError> gregorian(std::string_view timeZoneIdentifier,
                                                     int firstWeekday = 1);
  // The calendar system and first weekday that a locale uses ("en_GB", "th_TH",
  // "ja_JP@calendar=japanese") in a named time zone.
  static Expected<Calendar, CalendarError> forLocale(std::string_view localeIdentifier,
                                                     std::string_view timeZoneIdentifier);
  // The user's calendar now: the process locale's calendar in the host's time zone. Falls back
  // to Gregorian in GMT when the host gives neither.
  static Calendar current();
  // The host's time zone ($TZ, else /etc/localtime), "GMT" when it names none.
  static std::string hostTimeZoneIdentifier();

  Calendar(const Calendar& other);
  Calendar& operator=(const Calendar& other);
  Calendar(Calendar&&) noexcept;
  Calendar& operator=(Calendar&&) noexcept;
  ~Calendar();

  // The calendar system's name: "gregorian", "buddhist", "japanese", ...
  std::string identifier() const;
  std::string timeZoneIdentifier() const;
  int firstWeekday() const;
  Expected<void, CalendarError> setFirstWeekday(int weekday);

  CalendarComponents components(Date date) const;
  // The first moment of the date's day; 01:00 on a day whose midnight a clock change skips.
  std::optional<Date> startOfDay(Date date) const;
  // The start of the given day. Out-of-range months and days carry over (month 13 is the
  // first month of the next year); nothing when the calendar cannot form the date.
  std::optional<Date> date(int year, int month, int day) const;
  // The same wall-clock time `days` days later (earlier when negative), so a day that
  // contains a clock change is 23 or 25 hours long.
  std::optional<Date> addingDays(Date date, int days) const;

 private:
  struct State;
  explicit Calendar(std::unique_ptr<State> state);

  std::unique_ptr<State> state_;
};

}  // namespace lumaro::platform
