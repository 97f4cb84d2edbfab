// The JSON text of the remote profiles' records.

#include "Kestrune/remote_profiles/RemoteProfilesJson.h"

#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"

namespace kestrune {

lumaro::json::EncodeResult encodeJson(const StoredButtonGestureLearning& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<StoredButtonGestureLearning> decodeJson(
    std::string_view text, lumaro::json::As<StoredButtonGestureLearning>) {
  return lumaro::json::decode<StoredButtonGestureLearning>(text);
}

}  // namespace kestrune
