#pragma once

// The archived form of a captured transcript: one record per voice session, gathered into one
// day file per application and local calendar day. Plain values coded to JSON (every key
// required when read, keys sorted when written); any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/voice_session/UsageEventSource.h"

namespace lumaro::platform {
class Calendar;
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

struct TranscriptRecord {
  // Only 1 is written, and only 1 is valid when read back.
  std::int64_t schemaVersion = 1;
  lumaro::Uuid id;
  lumaro::Uuid sessionID;
  lumaro::Date startedAt;
  // Selects the day and orders the records of a day.
  lumaro::Date endedAt;
  // The calendar day of endedAt, "yyyy-MM-dd" (see makeLocalDateKey).
  std::string localDateKey;
  // The time zone of the calendar that gave localDateKey.
  std::string timeZoneIdentifier;
  // The receiving application's key (TranscriptArchiveStore::applicationKey); its folder name.
  std::string applicationKey;
  std::string applicationName;
  std::string bundleIdentifier;  // may be empty
  UsageEventSource source = UsageEventSource::unknown;
  // The text read back from the field, trimmed; never empty.
  std::string originalTranscript;
  std::int64_t captureMethodVersion = 1;

  // A record of a captured transcript: a fresh random id, both versions 1, the day of `endedAt`
  // and the time zone taken from `calendar`, the key formed from the bundle identifier and name.
  // `originalTranscript` comes already trimmed.
  static TranscriptRecord make(lumaro::Uuid sessionID, lumaro::Date startedAt, lumaro::Date endedAt,
                               std::string applicationName, std::string bundleIdentifier,
                               UsageEventSource source, std::string originalTranscript,
                               const lumaro::platform::Calendar& calendar,
                               lumaro::platform::RandomSource& random);

  // The year, month and day of `date` in the calendar's own zone and numbering, "%04d-%02d-%02d";
  // a field the calendar cannot give counts as 0.
  static std::string makeLocalDateKey(lumaro::Date date,
                                      const lumaro::platform::Calendar& calendar);
  // Four decimal digits, "-", two digits, "-", two digits, and nothing else, where a digit is any
  // Unicode decimal digit (Nd). The numbers need not form a real date: "2024-13-45" is valid.
  static bool isValidLocalDateKey(std::string_view key);

  friend bool operator==(const TranscriptRecord&, const TranscriptRecord&) = default;
};

// The content of one day file: the records of one application key and one day, ascending by
// endedAt. The header comes from the record that created the file and never changes.
struct TranscriptDayFile {
  static constexpr std::int64_t kFormatVersion = 1;
  // How a day file is written: indented, keys sorted, "/" unescaped.
  static constexpr lumaro::json::Format kFormat{.pretty = true, .sortedKeys = true};

  std::int64_t formatVersion = kFormatVersion;
  std::string applicationKey;
  std::string applicationName;
  std::string bundleIdentifier;
  std::string localDateKey;
  std::vector<TranscriptRecord> records;

  friend bool operator==(const TranscriptDayFile&, const TranscriptDayFile&) = default;
};

// The failures of the transcript archive. Logged through the error fields with this domain and
// the case's position as its code.
enum class TranscriptArchiveStoreError {
  unsupportedFormat,  // an existing day file of another format version, application key or day
  invalidRecord,      // a record or an application key that fails validation
};
inline constexpr std::string_view kTranscriptArchiveStoreErrorDomain =
    "Kestrune.TranscriptArchiveStoreError";

// JSON text, coded in TranscriptRecord.cpp. A missing key, a null or a value of the wrong type
// anywhere fails the whole value; keys that are not listed are ignored.
lumaro::json::EncodeResult encodeJson(const TranscriptRecord& record, lumaro::json::Format format);
lumaro::json::DecodeResult<TranscriptRecord> decodeJson(std::string_view text,
                                                        lumaro::json::As<TranscriptRecord>);
lumaro::json::EncodeResult encodeJson(const TranscriptDayFile& file, lumaro::json::Format format);
lumaro::json::DecodeResult<TranscriptDayFile> decodeJson(std::string_view text,
                                                         lumaro::json::As<TranscriptDayFile>);

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::TranscriptRecord> {
  using R = kestrune::TranscriptRecord;
  static constexpr auto fields = std::make_tuple(
      field("schemaVersion", &R::schemaVersion), field("id", &R::id),
      field("sessionID", &R::sessionID), field("startedAt", &R::startedAt),
      field("endedAt", &R::endedAt), field("localDateKey", &R::localDateKey),
      field("timeZoneIdentifier", &R::timeZoneIdentifier),
      field("applicationKey", &R::applicationKey), field("applicationName", &R::applicationName),
      field("bundleIdentifier", &R::bundleIdentifier), field("source", &R::source),
      field("originalTranscript", &R::originalTranscript),
      field("captureMethodVersion", &R::captureMethodVersion));
};

template <>
struct lumaro::json::RecordFields<kestrune::TranscriptDayFile> {
  using F = kestrune::TranscriptDayFile;
  static constexpr auto fields = std::make_tuple(
      field("formatVersion", &F::formatVersion), field("applicationKey", &F::applicationKey),
      field("applicationName", &F::applicationName),
      field("bundleIdentifier", &F::bundleIdentifier), field("localDateKey", &F::localDateKey),
      field("records", &F::records));
};
