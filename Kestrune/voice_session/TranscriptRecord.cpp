// The coding unit of the voice session's records.

#include "Kestrune/voice_session/TranscriptRecord.h"

#include <cstdio>

#include "Foundation/json/Json.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

TranscriptRecord TranscriptRecord::make(lumaro::Uuid sessionID, lumaro::Date startedAt,
                                        lumaro::Date endedAt, std::string applicationName,
                                        std::string bundleIdentifier, UsageEventSource source,
                                        std::string originalTranscript,
                                        const lumaro::platform::Calendar& calendar,
                                        lumaro::platform::RandomSource& random) {
  TranscriptRecord record;
  record.id = lumaro::platform::randomUuid(random);
  record.sessionID = sessionID;
  record.startedAt = startedAt;
  record.endedAt = endedAt;
  record.localDateKey = makeLocalDateKey(endedAt, calendar);
  record.timeZoneIdentifier = calendar.timeZoneIdentifier();
  record.applicationKey = TranscriptArchiveStore::applicationKey(bundleIdentifier, applicationName);
  record.applicationName = std::move(applicationName);
  record.bundleIdentifier = std::move(bundleIdentifier);
  record.source = source;
  record.originalTranscript = std::move(originalTranscript);
  return record;
}

std::string TranscriptRecord::makeLocalDateKey(lumaro::Date date,
                                               const lumaro::platform::Calendar& calendar) {
  const lumaro::platform::CalendarComponents day = calendar.components(date);
  char key[40];
  std::snprintf(key, sizeof key, "%04d-%02d-%02d", day.year, day.month, day.day);
  return key;
}

bool TranscriptRecord::isValidLocalDateKey(std::string_view key) {
  namespace text = lumaro::platform::text;
  const std::u32string scalars = text::scalars(key);
  constexpr std::u32string_view shape = U"dddd-dd-dd";
  if (scalars.size() != shape.size()) {
    return false;
  }
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool fits = shape[i] == U'd' ? text::isDecimalDigit(scalars[i]) : scalars[i] == shape[i];
    if (!fits) {
      return false;
    }
  }
  return true;
}

lumaro::json::EncodeResult encodeJson(const TranscriptRecord& record, lumaro::json::Format format) {
  return lumaro::json::encode(record, format);
}

lumaro::json::DecodeResult<TranscriptRecord> decodeJson(std::string_view text,
                                                        lumaro::json::As<TranscriptRecord>) {
  return lumaro::json::decode<TranscriptRecord>(text);
}

lumaro::json::EncodeResult encodeJson(const TranscriptDayFile& file, lumaro::json::Format format) {
  return lumaro::json::encode(file, format);
}

lumaro::json::DecodeResult<TranscriptDayFile> decodeJson(std::string_view text,
                                                         lumaro::json::As<TranscriptDayFile>) {
  return lumaro::json::decode<TranscriptDayFile>(text);
}

}  // namespace kestrune
