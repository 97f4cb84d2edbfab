// Fuzzes the transcript capture's continuous change: the first eight bytes are the selection's
// location and length (signed 32-bit, little-endian), the rest the original and the updated
// text split at the first zero byte. A change found is valid text, lies where the selection
// was, and accounts for the whole difference: removing it from the updated text leaves what
// removing the selection leaves of the original.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Kestrune/voice_session/TranscriptCaptureCoordinator.h"
#include "Platform/text/Unicode.h"
#include "Platform/text/Utf16.h"
#include "fuzz/FuzzTarget.h"

namespace {

std::int32_t littleEndian32(const std::uint8_t* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = (value << 8) | bytes[i];
  }
  std::int32_t signedValue;
  std::memcpy(&signedValue, &value, sizeof value);
  return signedValue;
}

}  // namespace

LUMARO_FUZZ_TARGET(continuous_change)(const std::uint8_t* data, std::size_t size) {
  namespace text = lumaro::platform::text;
  if (size < 8) {
    return 0;
  }
  const text::Utf16Range selection{littleEndian32(data), littleEndian32(data + 4)};
  const std::string_view rest(reinterpret_cast<const char*>(data + 8), size - 8);
  const std::size_t split = rest.find('\0');
  const std::string_view original = rest.substr(0, split);
  const std::string_view updated =
      split == std::string_view::npos ? std::string_view() : rest.substr(split + 1);

  const auto change =
      kestrune::TranscriptCaptureCoordinator::continuousChange(original, updated, selection);
  if (!change) {
    return 0;
  }
  if (change->oldRange != selection || change->newRange.location != selection.location ||
      text::repairedUtf8(change->newText) != change->newText ||
      change->newRange.length != static_cast<std::int64_t>(text::utf16Length(change->newText))) {
    std::abort();
  }
  const auto keptOfOriginal = text::removingUtf16Range(text::repairedUtf8(original), selection);
  const auto keptOfUpdated =
      text::removingUtf16Range(text::repairedUtf8(updated), change->newRange);
  if (!keptOfOriginal || !keptOfUpdated || *keptOfOriginal != *keptOfUpdated) {
    std::abort();
  }
  return 0;
}
