// The JSON text of the onboarding records: their library's one coding unit.

#include "Foundation/json/Json.h"
#include "Kestrune/onboarding/FirstUseEvent.h"
#include "Kestrune/onboarding/VoiceToolUserBinding.h"

namespace kestrune {

lumaro::json::EncodeResult encodeJson(const FirstUseEvent& value, lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<FirstUseEvent> decodeJson(std::string_view text,
                                                     lumaro::json::As<FirstUseEvent>) {
  return lumaro::json::decode<FirstUseEvent>(text);
}

lumaro::json::EncodeResult encodeJson(const std::vector<FirstUseEvent>& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<std::vector<FirstUseEvent>> decodeJson(
    std::string_view text, lumaro::json::As<std::vector<FirstUseEvent>>) {
  return lumaro::json::decode<std::vector<FirstUseEvent>>(text);
}

lumaro::json::EncodeResult encodeJson(const VoiceToolUserBinding& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<VoiceToolUserBinding> decodeJson(
    std::string_view text, lumaro::json::As<VoiceToolUserBinding>) {
  return lumaro::json::decode<VoiceToolUserBinding>(text);
}

}  // namespace kestrune
