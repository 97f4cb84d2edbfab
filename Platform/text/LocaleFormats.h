#pragma once

// Counts and times of day as a locale writes them: a whole number with the locale's digit
// grouping ("1,234,567" in US English, "1.234.567" in German) and the short time of day in a
// named time zone. The formatters are made on first use and kept, one per locale and one per
// locale and zone, for the life of the object; the composition root owns one. Any thread.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
  // The time of day of `date` in the zone (the host's when the identifier names none), in the
  // locale's short style, without the date.
  std::string timeText(Date date, std::string_view timeZoneIdentifier, const Locale& locale) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lumaro::platform
