#include "Platform/hid_devices/HidDeviceLister.h"

namespace lumaro::platform {

std::optional<std::string> HidDeviceProperties::text(std::string_view name) const {
  const auto found = properties.find(name);
  if (found == properties.end()) {
    return std::nullopt;
  }
  if (const auto* value = std::get_if<std::string>(&found->second)) {
    return *value;
  }
  return std::nullopt;
}

std::optional<std::int64_t> HidDeviceProperties::number(std::string_view name) const {
  const auto found = properties.find(name);
  if (found == properties.end()) {
    return std::nullopt;
  }
  if (const auto* value = std::get_if<std::int64_t>(&found->second)) {
    return *value;
  }
  return std::nullopt;
}

}  // namespace lumaro::platform
