// The JSON text of the keyboard records: their library's one coding unit besides the scroll
// region target's coder.

#include "Foundation/json/Json.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/keyboard/ScrollRegionTargetJson.h"

namespace kestrune {

lumaro::json::EncodeResult encodeJson(const CustomKeyboardShortcut& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<CustomKeyboardShortcut> decodeJson(
    std::string_view text, lumaro::json::As<CustomKeyboardShortcut>) {
  return lumaro::json::decode<CustomKeyboardShortcut>(text);
}

lumaro::json::EncodeResult encodeJson(const ScrollRegionTarget& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<ScrollRegionTarget> decodeJson(std::string_view text,
                                                          lumaro::json::As<ScrollRegionTarget>) {
  return lumaro::json::decode<ScrollRegionTarget>(text);
}

}  // namespace kestrune
