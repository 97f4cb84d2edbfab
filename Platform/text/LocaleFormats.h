#pragma once

// Counts and dates as a locale writes them: a whole number with the locale's digit grouping
// ("1,234,567" in US English, "1.234.567" in German); in a named time zone, the short time of
// day, a date from a skeleton of fields ("yMMMd": "Mar 5, 2024"; "MMM": "Mar"), the medium and
// the long date and the medium date with the short time; the locale's short weekday names; and
// the start of a day named by its key "yyyy-MM-dd" in a zone. The formatters
// are made on first use and kept, one per locale and one per locale, zone and form, for the
// life of the object; the composition root owns one. Any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Time.h"
#include "Platform/text/Locale.h"

namespace lumaro::platform {

class LocaleFormats final {
 public:
  // A zone identifier that names no zone stands for the host's zone, `hostTimeZoneIdentifier`.
  explicit LocaleFormats(std::string hostTimeZoneIdentifier);
  LocaleFormats(const LocaleFormats&) = delete;
  LocaleFormats& operator=(const LocaleFormats&) = delete;
  ~LocaleFormats();

  // The number in the locale's decimal style, thousands grouped; plain decimal digits when the
  // locale data give no text.
  std::string count(std::int64_t value, const Locale& locale) const;
  // The same for an unsigned count, up to the largest 64-bit one.
  std::string unsignedCount(std::uint64_t value, const Locale& locale) const;
  // The time of day of `date` in the zone (the host's when the identifier names none), in the
  // locale's short style, without the date.
  std::string timeText(Date date, std::string_view timeZoneIdentifier, const Locale& locale) const;
  // The date in the locale's best pattern for the skeleton's fields (ICU skeleton letters), in
  // the zone as above.
  std::string skeletonDateText(Date date, std::string_view skeleton,
                               std::string_view timeZoneIdentifier, const Locale& locale) const;
  // The locale's medium date ("Mar 5, 2024"), and with its short time ("Mar 5, 2024, 4:30 PM").
  std::string mediumDateText(Date date, std::string_view timeZoneIdentifier,
                             const Locale& locale) const;
  std::string mediumDateShortTimeText(Date date, std::string_view timeZoneIdentifier,
                                      const Locale& locale) const;
  // The locale's long date ("March 5, 2024"), without the time.
  std::string longDateText(Date date, std::string_view timeZoneIdentifier,
                           const Locale& locale) const;
  // The short names of the seven weekdays, Sunday first ("Sun" ... "Sat"); empty when the
  // locale data have none.
  std::vector<std::string> shortWeekdaySymbols(const Locale& locale) const;
  // The start, in the zone, of the Gregorian day the key "yyyy-MM-dd" names, read strictly as a
  // whole: none for a month or day out of range, anything after the date or before it, or a zone
  // identifier that names no zone (never the host's in its place).
  std::optional<Date> dayStart(std::string_view dayKey, std::string_view timeZoneIdentifier) const;

 private:
  struct State;
  // Decimal digits, with a leading minus sign when negative, in the locale's grouping.
  std::string groupedDigits(const std::string& digits, const Locale& locale) const;
  std::string dateText(Date date, std::string_view form, std::string_view timeZoneIdentifier,
                       const Locale& locale) const;

  std::unique_ptr<State> state_;
};

}  // namespace lumaro::platform
