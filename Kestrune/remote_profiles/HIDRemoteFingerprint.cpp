#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"

#include <array>
#include <string_view>

#include "Foundation/Bytes.h"
#include "Platform/crypto/Sha256.h"

namespace kestrune {

std::optional<std::string> hidRemoteFingerprint(
    const lumaro::platform::HidDeviceProperties& device) {
  constexpr std::array kIdentityProperties{std::string_view("PhysicalDeviceUniqueID"),
                                           std::string_view("SerialNumber"),
                                           std::string_view("DeviceAddress")};
  std::optional<std::string> source;
  for (const auto name : kIdentityProperties) {
    if (auto value = device.text(name); value && !value->empty()) {
      source = std::move(value);
      break;
    }
  }
  if (!source) {
    const auto location = device.number("LocationID");
    if (!location) {
      return std::nullopt;
    }
    source = "location:" + std::to_string(*location);
  }
  return lumaro::toHex(lumaro::platform::Sha256::hash(*source));
}

}  // namespace kestrune
