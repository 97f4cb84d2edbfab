// Fuzzes the reader of recording manifests over arbitrary text: a manifest read once is written
// back indented with sorted keys, without an escaped "/" and without the keys of absent
// application fields, and reads back unchanged; the store's path and key rules never trip over
// what it holds.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Kestrune/voice_session/RecordingAssetManifest.h"
#include "Kestrune/voice_session/RecordingAssetStore.h"
#include "Kestrune/voice_session/TranscriptArchiveStore.h"
#include "Kestrune/voice_session/TranscriptRecord.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(recording_manifest)(const std::uint8_t* data, std::size_t size) {
  using kestrune::RecordingAssetManifest;
  using kestrune::RecordingAssetStore;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto manifest = lumaro::json::decodeText<RecordingAssetManifest>(text);
  if (!manifest) {
    return 0;
  }
  const auto written = lumaro::json::encodeText(*manifest, RecordingAssetManifest::kFormat);
  if (!written || written->find("\\/") != std::string::npos) {
    std::abort();
  }
  if (!manifest->applicationKey && written->find("\"applicationKey\"") != std::string::npos) {
    std::abort();
  }
  const auto reread = lumaro::json::decodeText<RecordingAssetManifest>(*written);
  if (!reread || *reread != *manifest) {
    std::abort();
  }
  (void)RecordingAssetStore::isSafePathComponent(manifest->relativeMediaPath);
  (void)kestrune::TranscriptRecord::isValidLocalDateKey(manifest->localDateKey);
  const auto key =
      RecordingAssetStore::applicationKey(manifest->applicationName, manifest->bundleIdentifier);
  if (key && !kestrune::TranscriptArchiveStore::isSafePathComponent(*key)) {
    std::abort();
  }
  (void)RecordingAssetStore::durationMilliseconds(manifest->startedAt, manifest->endedAt);
  return 0;
}
