#include "Platform/calendar/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>

#include "Platform/text/IcuStrings.h"

namespace lumaro::platform {
namespace {

constexpr const char* kFallbackTimeZone = "GMT";

UDate toUDate(Date date) {
  return date.unixSeconds() * 1000.0;
}

Date fromUDate(UDate milliseconds) {
  return Date::fromUnixSeconds(milliseconds / 1000.0);
}

bool isValidWeekday(int weekday) {
  return weekday >= UCAL_SUNDAY && weekday <= UCAL_SATURDAY;
}

Expected<std::unique_ptr<icu::TimeZone>, CalendarError> timeZoneNamed(std::string_view identifier) {
  std::unique_ptr<icu::TimeZone> zone(
      icu::TimeZone::createTimeZone(icu_strings::fromUtf8(identifier)));
  if (!zone || *zone == icu::TimeZone::getUnknown()) {
    return unexpected(CalendarError::unknownTimeZone);
  }
  return zone;
}

// Dates are resolved the way people read them: a wall time that a clock change skips moves
// forward to the first valid moment; one that it repeats means the first occurrence.
void configure(icu::Calendar& calendar) {
  calendar.setLenient(true);
  calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
  calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
}

}  // namespace

struct Calendar::State {
  std::unique_ptr<icu::Calendar> calendar;
};

Calendar::Calendar(std::unique_ptr<State> state) : state_(std::move(state)) {}

Calendar::Calendar(const Calendar& other)
    : state_(std::make_unique<State>(
          State{std::unique_ptr<icu::Calendar>(other.state_->calendar->clone())})) {}

Calendar& Calendar::operator=(const Calendar& other) {
  if (this != &other) {
    state_ = std::make_unique<State>(
        State{std::unique_ptr<icu::Calendar>(other.state_->calendar->clone())});
  }
  return *this;
}

Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

Expected<Calendar, CalendarError> Calendar::gregorian(std::string_view timeZoneIdentifier,
                                                      int firstWeekday) {
  if (!isValidWeekday(firstWeekday)) {
    return unexpected(CalendarError::invalidFirstWeekday);
  }
  auto calendar = forLocale("en_US_POSIX@calendar=gregorian", timeZoneIdentifier);
  if (calendar) {
    calendar->state_->calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday));
  }
  return calendar;
}

Expected<Calendar, CalendarError> Calendar::forLocale(std::string_view localeIdentifier,
                                                      std::string_view timeZoneIdentifier) {
  auto zone = timeZoneNamed(timeZoneIdentifier);
  if (!zone) {
    return unexpected(zone.error());
  }
  const icu::Locale locale(std::string(localeIdentifier).c_str());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(zone->release(), locale, status));
  if (!calendar || U_FAILURE(status)) {
    return unexpected(CalendarError::unavailable);
  }
  configure(*calendar);
  return Calendar(std::make_unique<State>(State{std::move(calendar)}));
}

Calendar Calendar::current() {
  auto calendar = forLocale(icu::Locale::getDefault().getName(), hostTimeZoneIdentifier());
  if (calendar) {
    return std::move(*calendar);
  }
  // Every ICU build carries the Gregorian calendar and GMT.
  return std::move(*gregorian(kFallbackTimeZone));
}

std::string Calendar::hostTimeZoneIdentifier() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  if (!zone || *zone == icu::TimeZone::getUnknown()) {
    return kFallbackTimeZone;
  }
  icu::UnicodeString identifier;
  return icu_strings::toUtf8(zone->getID(identifier));
}

std::string Calendar::identifier() const {
  return state_->calendar->getType();
}

std::string Calendar::timeZoneIdentifier() const {
  icu::UnicodeString identifier;
  return icu_strings::toUtf8(state_->calendar->getTimeZone().getID(identifier));
}

int Calendar::firstWeekday() const {
  UErrorCode status = U_ZERO_ERROR;
  const int weekday = state_->calendar->getFirstDayOfWeek(status);
  return U_SUCCESS(status) ? weekday : UCAL_SUNDAY;
}

Expected<void, CalendarError> Calendar::setFirstWeekday(int weekday) {
  if (!isValidWeekday(weekday)) {
    return unexpected(CalendarError::invalidFirstWeekday);
  }
  state_->calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(weekday));
  return {};
}

CalendarComponents Calendar::components(Date date) const {
  if (!std::isfinite(date.secondsSinceReferenceDate)) {
    return {};
  }
  icu::Calendar& calendar = *state_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(toUDate(date), status);
  auto field = [&](UCalendarDateFields name, int offset) {
    UErrorCode fieldStatus = status;
    const int value = calendar.get(name, fieldStatus);
    return U_SUCCESS(fieldStatus) ? value + offset : 0;
  };
  CalendarComponents components;
  components.year = field(UCAL_YEAR, 0);
  components.month = field(UCAL_MONTH, 1);
  components.day = field(UCAL_DATE, 0);
  components.hour = field(UCAL_HOUR_OF_DAY, 0);
  components.weekday = field(UCAL_DAY_OF_WEEK, 0);
  return components;
}

std::optional<Date> Calendar::startOfDay(Date date) const {
  if (!std::isfinite(date.secondsSinceReferenceDate)) {
    return std::nullopt;
  }
  icu::Calendar& calendar = *state_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(toUDate(date), status);
  calendar.set(UCAL_HOUR_OF_DAY, 0);
  calendar.set(UCAL_MINUTE, 0);
  calendar.set(UCAL_SECOND, 0);
  calendar.set(UCAL_MILLISECOND, 0);
  const UDate start = calendar.getTime(status);
  return U_SUCCESS(status) ? std::optional(fromUDate(start)) : std::nullopt;
}

std::optional<Date> Calendar::date(int year, int month, int day) const {
  icu::Calendar& calendar = *state_->calendar;
  calendar.clear();
  calendar.set(year, month - 1, day);
  UErrorCode status = U_ZERO_ERROR;
  const UDate start = calendar.getTime(status);
  return U_SUCCESS(status) ? std::optional(fromUDate(start)) : std::nullopt;
}

std::optional<Date> Calendar::addingDays(Date date, int days) const {
  if (!std::isfinite(date.secondsSinceReferenceDate)) {
    return std::nullopt;
  }
  icu::Calendar& calendar = *state_->calendar;
  UErrorCode status = U_ZERO_ERROR;
  calendar.setTime(toUDate(date), status);
  calendar.add(UCAL_DATE, days, status);
  const UDate result = calendar.getTime(status);
  return U_SUCCESS(status) ? std::optional(fromUDate(result)) : std::nullopt;
}

}  // namespace lumaro::platform
