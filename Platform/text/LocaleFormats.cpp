#include "Platform/text/LocaleFormats.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/fmtable.h>
#include <unicode/numfmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cstdint>
#include <map>
#include <mutex>

#include "Platform/text/IcuStrings.h"

namespace lumaro::platform {

struct LocaleFormats::State {
  std::string hostTimeZoneIdentifier;
  std::mutex mutex;
  // By locale identifier; a locale whose formatter could not be made keeps none.
  std::map<std::string, std::unique_ptr<icu::NumberFormat>, std::less<>> countFormatters;
  // By "<form>|<locale>|<zone>".
  std::map<std::string, std::unique_ptr<icu::DateFormat>, std::less<>> dateFormatters;
  // The strict readers of day keys, by zone identifier; a zone whose reader could not be made
  // keeps none.
  std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> dayKeyReaders;

  // The zone the identifier names; none when it names none.
  static std::unique_ptr<icu::TimeZone> namedZone(std::string_view identifier) {
    std::unique_ptr<icu::TimeZone> named(
        icu::TimeZone::createTimeZone(icu_strings::fromUtf8(identifier)));
    if (named && *named != icu::TimeZone::getUnknown()) {
      return named;
    }
    return nullptr;
  }

  // The zone of the identifier, or the host's when it names none.
  std::unique_ptr<icu::TimeZone> zone(std::string_view identifier) const {
    if (auto named = namedZone(identifier)) {
      return named;
    }
    if (auto host = namedZone(hostTimeZoneIdentifier)) {
      return host;
    }
    return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone());
  }
};

LocaleFormats::LocaleFormats(std::string hostTimeZoneIdentifier)
    : state_(std::make_unique<State>()) {
  state_->hostTimeZoneIdentifier = std::move(hostTimeZoneIdentifier);
}

LocaleFormats::~LocaleFormats() = default;

std::string LocaleFormats::count(std::int64_t value, const Locale& locale) const {
  return groupedDigits(std::to_string(value), locale);
}

std::string LocaleFormats::unsignedCount(std::uint64_t value, const Locale& locale) const {
  return groupedDigits(std::to_string(value), locale);
}

std::string LocaleFormats::groupedDigits(const std::string& digits, const Locale& locale) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->countFormatters.find(locale.identifier);
  if (found == state_->countFormatters.end()) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> formatter(
        icu::NumberFormat::createInstance(icu_strings::localeOf(locale.identifier), status));
    if (U_FAILURE(status)) {
      formatter.reset();
    }
    found = state_->countFormatters.emplace(locale.identifier, std::move(formatter)).first;
  }
  if (found->second) {
    // As a decimal number, so that no 64-bit value loses a digit to a double.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Formattable number(icu::StringPiece(digits.c_str()), status);
    icu::UnicodeString text;
    if (U_SUCCESS(status)) {
      found->second->format(number, text, status);
    }
    if (U_SUCCESS(status) && !text.isEmpty()) {
      return icu_strings::toUtf8(text);
    }
  }
  return digits;
}

std::string LocaleFormats::timeText(Date date, std::string_view timeZoneIdentifier,
                                    const Locale& locale) const {
  return dateText(date, "time", timeZoneIdentifier, locale);
}

std::string LocaleFormats::skeletonDateText(Date date, std::string_view skeleton,
                                            std::string_view timeZoneIdentifier,
                                            const Locale& locale) const {
  return dateText(date, "skeleton " + std::string(skeleton), timeZoneIdentifier, locale);
}

std::string LocaleFormats::mediumDateText(Date date, std::string_view timeZoneIdentifier,
                                          const Locale& locale) const {
  return dateText(date, "medium", timeZoneIdentifier, locale);
}

std::string LocaleFormats::mediumDateShortTimeText(Date date, std::string_view timeZoneIdentifier,
                                                   const Locale& locale) const {
  return dateText(date, "medium short", timeZoneIdentifier, locale);
}

std::string LocaleFormats::longDateText(Date date, std::string_view timeZoneIdentifier,
                                        const Locale& locale) const {
  return dateText(date, "long", timeZoneIdentifier, locale);
}

std::optional<Date> LocaleFormats::dayStart(std::string_view dayKey,
                                            std::string_view timeZoneIdentifier) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->dayKeyReaders.find(timeZoneIdentifier);
  if (found == state_->dayKeyReaders.end()) {
    std::unique_ptr<icu::SimpleDateFormat> reader;
    if (auto zone = State::namedZone(timeZoneIdentifier)) {
      UErrorCode status = U_ZERO_ERROR;
      reader = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"yyyy-MM-dd"),
                                                       icu::Locale("en_US_POSIX"), status);
      if (U_SUCCESS(status)) {
        // The POSIX locale's calendar is the Gregorian one. ICU reads leniently unless told: a
        // 13th month would roll into the next year.
        reader->adoptTimeZone(zone.release());
        reader->setLenient(false);
      } else {
        reader.reset();
      }
    }
    found = state_->dayKeyReaders.emplace(std::string(timeZoneIdentifier), std::move(reader)).first;
  }
  if (!found->second) {
    return std::nullopt;
  }
  const icu::UnicodeString text = icu_strings::fromUtf8(dayKey);
  icu::ParsePosition position(0);
  const UDate parsed = found->second->parse(text, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != text.length()) {
    return std::nullopt;
  }
  return Date::fromUnixSeconds(parsed / 1000.0);
}

std::vector<std::string> LocaleFormats::shortWeekdaySymbols(const Locale& locale) const {
  UErrorCode status = U_ZERO_ERROR;
  const icu::DateFormatSymbols symbols(icu_strings::localeOf(locale.identifier), status);
  if (U_FAILURE(status)) {
    return {};
  }
  std::int32_t count = 0;
  const icu::UnicodeString* names = symbols.getShortWeekdays(count);
  // ICU numbers the weekdays from 1 (Sunday); entry 0 is empty.
  if (names == nullptr || count != 8) {
    return {};
  }
  std::vector<std::string> result;
  for (std::int32_t index = 1; index < count; ++index) {
    result.push_back(icu_strings::toUtf8(names[index]));
  }
  return result;
}

// `form` is "time", "medium", "long", "medium short" or "skeleton <letters>".
std::string LocaleFormats::dateText(Date date, std::string_view form,
                                    std::string_view timeZoneIdentifier,
                                    const Locale& locale) const {
  std::string key(form);
  key += '|';
  key += locale.identifier;
  key += '|';
  key += timeZoneIdentifier;
  std::lock_guard lock(state_->mutex);
  auto found = state_->dateFormatters.find(key);
  if (found == state_->dateFormatters.end()) {
    const icu::Locale icuLocale = icu_strings::localeOf(locale.identifier);
    std::unique_ptr<icu::DateFormat> formatter;
    constexpr std::string_view kSkeleton = "skeleton ";
    if (form == "time") {
      formatter.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, icuLocale));
    } else if (form == "medium") {
      formatter.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icuLocale));
    } else if (form == "long") {
      formatter.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kLong, icuLocale));
    } else if (form == "medium short") {
      formatter.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium,
                                                              icu::DateFormat::kShort, icuLocale));
    } else if (form.starts_with(kSkeleton)) {
      UErrorCode status = U_ZERO_ERROR;
      formatter.reset(icu::DateFormat::createInstanceForSkeleton(
          icu_strings::fromUtf8(form.substr(kSkeleton.size())), icuLocale, status));
      if (U_FAILURE(status)) {
        formatter.reset();
      }
    }
    if (formatter) {
      formatter->adoptTimeZone(state_->zone(timeZoneIdentifier).release());
    }
    found = state_->dateFormatters.emplace(std::move(key), std::move(formatter)).first;
  }
  if (!found->second) {
    return {};
  }
  icu::UnicodeString text;
  found->second->format(static_cast<UDate>(date.unixSeconds() * 1000.0), text);
  return icu_strings::toUtf8(text);
}

}  // namespace lumaro::platform
