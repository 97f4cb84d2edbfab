#pragma once

// The local usage ledger: a compact summary of button presses and voice time per day and since
// it was created, kept beside the usage statistics under "usage.localSummary.v1". Voice time is
// counted from the samples delivered (16 000 a second) and split between the days on which they
// fell; days are those of "Asia/Shanghai" whatever the host's time zone; the days whose counts
// may be short are listed. Only the last fifteen days are kept. Owned by the settings store,
// which creates it after loading; main queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "Foundation/Time.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {
class UserDefaults;
}  // namespace lumaro::platform

namespace kestrune {

struct LocalUsageCounters {
  std::uint64_t buttonCount = 0;
  std::uint64_t voiceDurationMs = 0;
  std::uint64_t voiceSessionCount = 0;  // finished sessions that counted time
  std::uint64_t longestVoiceMs = 0;
  friend bool operator==(const LocalUsageCounters&, const LocalUsageCounters&) = default;
};

// The stored summary. Day keys are "2024-03-09" in the ledger's calendar and sort in date order.
struct LocalUsageArchive {
  std::int64_t schemaVersion = 1;  // any other value makes a stored archive unusable
  std::string firstDay;            // never changes after creation
  std::string lastObservedDay;     // the day of the last write
  std::set<std::string> incompleteDays;
  // The start day of the voice session that is open; survives a quit during a session.
  std::optional<std::string> openSessionDay;
  std::map<std::string, LocalUsageCounters> days;
  LocalUsageCounters lifetime;
  friend bool operator==(const LocalUsageArchive&, const LocalUsageArchive&) = default;
};

lumaro::json::EncodeResult encodeJson(const LocalUsageArchive& archive,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<LocalUsageArchive> decodeJson(std::string_view text,
                                                         lumaro::json::As<LocalUsageArchive>);

// "2024-03-09": the year, month and day of a date in the calendar and its time zone, each
// field the calendar cannot give written as 0.
std::string usageDayKey(lumaro::Date date, const lumaro::platform::Calendar& calendar);
// The same key from components already read.
std::string usageDayKey(const lumaro::platform::CalendarComponents& components);

class LocalUsageLedger final {
 public:
  static constexpr std::string_view kDefaultsKey = "usage.localSummary.v1";
  static constexpr std::uint64_t kSamplesPerSecond = 16000;

  // Reads the stored summary, reconciles it with the statistics' totals (seconds for the two
  // durations) and writes it. A stored summary that does not decode, or has another schema,
  // leaves the ledger inactive for its whole life: every operation is then a no-op and the
  // stored value is left alone.
  LocalUsageLedger(lumaro::platform::UserDefaults& defaults, std::uint64_t buttonCount,
                   double voiceDuration, double longestVoice, lumaro::Date now);
  // Stores a press still waiting to be encoded.
  ~LocalUsageLedger();
  LocalUsageLedger(const LocalUsageLedger&) = delete;
  LocalUsageLedger& operator=(const LocalUsageLedger&) = delete;

  // Counts the press at once; its value in the defaults is deferred (UserDefaults::setDeferred).
  void recordButton(lumaro::Date date);
  // Opens a voice session; a session already open keeps its start.
  void beginVoice(lumaro::Date date);
  // One delivered batch of the open session, its last sample arriving at `end`.
  void recordSamples(std::int64_t count, lumaro::Date end);
  // Closes the session and returns the seconds counted (whole milliseconds), or the fallback
  // unchanged when inactive. Without an open session the fallback is counted, ending at `end`.
  double finishVoice(double fallbackDuration, std::optional<lumaro::Date> startedAt,
                     lumaro::Date end);

  bool isActive() const { return archive_.has_value(); }
  const std::optional<LocalUsageArchive>& archive() const { return archive_; }

  // The day key of a date in the ledger's calendar.
  std::string day(lumaro::Date date) const;
  // Whole milliseconds of a duration: 0 unless finite and positive, saturating at 2^64-1.
  static std::uint64_t milliseconds(double seconds);

 private:
  // Hands samples ending at `end` out to the days they fell on, walking backwards; what lies
  // before the retention window goes to one day before it, which the next write drops.
  void distributeSamples(std::uint64_t count, lumaro::Date end);
  void addSegment(const std::string& key, std::uint64_t samples);
  void finishSession(std::uint64_t counted, lumaro::Date start, lumaro::Date end);
  // Prunes days before the retention window of `date` and writes the archive.
  void persist(lumaro::Date date);
  // Drops the days before the retention window of `date`, whose day key is `today`, and notes
  // `today` as the last observed day.
  void prune(lumaro::Date date, std::string today);
  std::optional<lumaro::platform::PropertyList> encodedArchive() const;
  // The key of the day `days` calendar days before the date's.
  std::string dayBefore(lumaro::Date date, int days) const;

  // The last day worked out and the dates that fall on it: presses come in bursts, and each
  // would otherwise ask the calendar again for the same day.
  struct KnownDay {
    lumaro::Date start;
    lumaro::Date end;  // the next day's start
    std::string key;
  };

  lumaro::platform::UserDefaults& defaults_;
  std::optional<lumaro::platform::Calendar> calendar_;
  mutable std::optional<KnownDay> knownDay_;
  std::optional<LocalUsageArchive> archive_;
  std::optional<lumaro::Date> sessionStart_;
  std::uint64_t sessionSamples_ = 0;
  std::map<std::string, std::uint64_t> sessionSegments_;
  // The retention window's first day key, for the day key it was worked out on.
  std::string cutoffDay_;
  std::string cutoff_;
  bool storeDeferred_ = false;  // a press waits in the defaults to be encoded
};

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::LocalUsageCounters> {
  using C = kestrune::LocalUsageCounters;
  static constexpr auto fields = std::make_tuple(
      field("button_count", &C::buttonCount), field("voice_duration_ms", &C::voiceDurationMs),
      field("voice_session_count", &C::voiceSessionCount),
      field("longest_voice_ms", &C::longestVoiceMs));
};

template <>
struct lumaro::json::RecordFields<kestrune::LocalUsageArchive> {
  using A = kestrune::LocalUsageArchive;
  static constexpr auto fields = std::make_tuple(
      field("schema_version", &A::schemaVersion), field("first_day", &A::firstDay),
      field("last_observed_day", &A::lastObservedDay), field("incomplete_days", &A::incompleteDays),
      field("open_session_day", &A::openSessionDay), field("days", &A::days),
      field("lifetime", &A::lifetime));
};
