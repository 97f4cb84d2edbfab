// The JSON text of the remote buttons' records: their library's one coding unit.

#include "Kestrune/remote_buttons/RemoteButtonsJson.h"

#include "Kestrune/remote_buttons/HIDKeyMappingService.h"

namespace kestrune {

lumaro::json::EncodeResult encodeJson(const ConfiguredButtonAction& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<ConfiguredButtonAction> decodeJson(
    std::string_view text, lumaro::json::As<ConfiguredButtonAction>) {
  return lumaro::json::decode<ConfiguredButtonAction>(text);
}

lumaro::json::EncodeResult encodeJson(const UnifiedButtonBinding& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<UnifiedButtonBinding> decodeJson(
    std::string_view text, lumaro::json::As<UnifiedButtonBinding>) {
  return lumaro::json::decode<UnifiedButtonBinding>(text);
}

lumaro::json::EncodeResult encodeJson(const std::vector<UnifiedButtonBinding>& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<std::vector<UnifiedButtonBinding>> decodeJson(
    std::string_view text, lumaro::json::As<std::vector<UnifiedButtonBinding>>) {
  return lumaro::json::decode<std::vector<UnifiedButtonBinding>>(text);
}

lumaro::json::EncodeResult encodeJson(const AccessibilityFocusTarget& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<AccessibilityFocusTarget> decodeJson(
    std::string_view text, lumaro::json::As<AccessibilityFocusTarget>) {
  return lumaro::json::decode<AccessibilityFocusTarget>(text);
}

lumaro::json::EncodeResult encodeJson(const CustomApplicationProfile& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<CustomApplicationProfile> decodeJson(
    std::string_view text, lumaro::json::As<CustomApplicationProfile>) {
  return lumaro::json::decode<CustomApplicationProfile>(text);
}

lumaro::json::EncodeResult encodeJson(const HIDUsageMapping& value, lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<HIDUsageMapping> decodeJson(std::string_view text,
                                                       lumaro::json::As<HIDUsageMapping>) {
  return lumaro::json::decode<HIDUsageMapping>(text);
}

lumaro::json::EncodeResult encodeJson(const RemoteButtonInteractionSettings& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<RemoteButtonInteractionSettings> decodeJson(
    std::string_view text, lumaro::json::As<RemoteButtonInteractionSettings>) {
  return lumaro::json::decode<RemoteButtonInteractionSettings>(text);
}

lumaro::json::EncodeResult encodeJson(const RemoteButtonGestureTiming& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}
lumaro::json::DecodeResult<RemoteButtonGestureTiming> decodeJson(
    std::string_view text, lumaro::json::As<RemoteButtonGestureTiming>) {
  return lumaro::json::decode<RemoteButtonGestureTiming>(text);
}

}  // namespace kestrune
