#include "Platform/text/LocaleFormats.h"

#include <unicode/datefmt.h>
#include <unicode/numfmt.h>
#include <unicode/timezone.h>

#include <map>
#include <mutex>

#include "Platform/text/IcuStrings.h"

namespace lumaro::platform {

struct LocaleFormats::State {
  std::string hostTimeZoneIdentifier;
  std::mutex mutex;
  // By locale identifier; a locale whose formatter could not be made keeps none.
  std::map<std::string, std::unique_ptr<icu::NumberFormat>, std::less<>> countFormatters;
  // By "<locale>|<zone>".
  std::map<std::string, std::unique_ptr<icu::DateFormat>, std::less<>> timeFormatters;

  // The zone of the identifier, or the host's when it names none.
  std::unique_ptr<icu::TimeZone> zone(std::string_view identifier) const {
    std::unique_ptr<icu::TimeZone> named(
        icu::TimeZone::createTimeZone(icu_strings::fromUtf8(identifier)));
    if (named && *named != icu::TimeZone::getUnknown()) {
      return named;
    }
    named.reset(icu::TimeZone::createTimeZone(icu_strings::fromUtf8(hostTimeZoneIdentifier)));
    if (named && *named != icu::TimeZone::getUnknown()) {
      return named;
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
    icu::UnicodeString text;
    found->second->format(static_cast<int64_t>(value), text);
    if (!text.isEmpty()) {
      return icu_strings::toUtf8(text);
    }
  }
  return std::to_string(value);
}

std::string LocaleFormats::timeText(Date date, std::string_view timeZoneIdentifier,
                                    const Locale& locale) const {
  std::string key = locale.identifier;
  key += '|';
  key += timeZoneIdentifier;
  std::lock_guard lock(state_->mutex);
  auto found = state_->timeFormatters.find(key);
  if (found == state_->timeFormatters.end()) {
    std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::createTimeInstance(
        icu::DateFormat::kShort, icu_strings::localeOf(locale.identifier)));
    if (formatter) {
      formatter->adoptTimeZone(state_->zone(timeZoneIdentifier).release());
    }
    found = state_->timeFormatters.emplace(std::move(key), std::move(formatter)).first;
  }
  if (!found->second) {
    return {};
  }
  icu::UnicodeString text;
  found->second->format(static_cast<UDate>(date.unixSeconds() * 1000.0), text);
  return icu_strings::toUtf8(text);
}

}  // namespace lumaro::platform
