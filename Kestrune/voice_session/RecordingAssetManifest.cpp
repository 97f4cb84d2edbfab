// The coding unit of the recording manifest.

#include "Kestrune/voice_session/RecordingAssetManifest.h"

#include "Foundation/json/Json.h"

namespace kestrune {

lumaro::json::EncodeResult encodeJson(const RecordingAssetManifest& manifest,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(manifest, format);
}

lumaro::json::DecodeResult<RecordingAssetManifest> decodeJson(
    std::string_view text, lumaro::json::As<RecordingAssetManifest>) {
  return lumaro::json::decode<RecordingAssetManifest>(text);
}

}  // namespace kestrune
