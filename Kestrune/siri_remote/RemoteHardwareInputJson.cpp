// The JSON coding unit of the hardware input records.

#include "Foundation/json/Json.h"
#include "Kestrune/siri_remote/RemoteHardwareInput.h"

namespace kestrune {

lumaro::json::EncodeResult encodeJson(const RemoteHardwareDeviceIdentity& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}

lumaro::json::DecodeResult<RemoteHardwareDeviceIdentity> decodeJson(
    std::string_view text, lumaro::json::As<RemoteHardwareDeviceIdentity>) {
  return lumaro::json::decode<RemoteHardwareDeviceIdentity>(text);
}

lumaro::json::EncodeResult encodeJson(const RemoteHardwareTouchContact& value,
                                      lumaro::json::Format format) {
  return lumaro::json::encode(value, format);
}

lumaro::json::DecodeResult<RemoteHardwareTouchContact> decodeJson(
    std::string_view text, lumaro::json::As<RemoteHardwareTouchContact>) {
  return lumaro::json::decode<RemoteHardwareTouchContact>(text);
}

}  // namespace kestrune
