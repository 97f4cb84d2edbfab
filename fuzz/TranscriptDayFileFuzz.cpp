// Fuzzes the reader of transcript day files over arbitrary text: a day file read once is
// written back indented with sorted keys, without an escaped "/", and reads back unchanged; the
// archive's naming rules never trip over what it holds.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "fuzz/FuzzTarget.h"

namespace {

// Whether the JSON text writes "/" as the escape "\/"; a backslash that the text itself holds
// is written "\\" and may well be followed by a "/".
bool transcriptDayFileEscapesSlash(std::string_view json) {
  for (std::size_t index = 0; index + 1 < json.size(); ++index) {
    if (json[index] == '\\') {
      if (json[index + 1] == '/') {
        return true;
      }
      ++index;
    }
  }
  return false;
}

}  // namespace

LUMARO_FUZZ_TARGET(transcript_day_file)(const std::uint8_t* data, std::size_t size) {
  using kestrune::TranscriptArchiveStore;
  using kestrune::TranscriptDayFile;
  using kestrune::TranscriptRecord;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto file = lumaro::json::decodeText<TranscriptDayFile>(text);
  if (!file) {
    return 0;
  }
  const auto written = lumaro::json::encodeText(*file, TranscriptDayFile::kFormat);
  if (!written || transcriptDayFileEscapesSlash(*written)) {
    std::abort();
  }
  const auto reread = lumaro::json::decodeText<TranscriptDayFile>(*written);
  if (!reread || *reread != *file) {
    std::abort();
  }
  (void)TranscriptRecord::isValidLocalDateKey(file->localDateKey);
  for (const TranscriptRecord& record : file->records) {
    (void)TranscriptRecord::isValidLocalDateKey(record.localDateKey);
    (void)TranscriptArchiveStore::isSafePathComponent(record.applicationKey);
    const std::string key =
        TranscriptArchiveStore::applicationKey(record.bundleIdentifier, record.applicationName);
    if (!TranscriptArchiveStore::isSafePathComponent(key)) {
      std::abort();
    }
  }
  return 0;
}
