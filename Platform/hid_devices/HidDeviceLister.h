#pragma once

// The host's list of attached HID devices with their properties, copied without opening any
// device. Implementations are safe to call from any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Bytes.h"

namespace lumaro::platform {

// A property value as the HID layer reports it: text, a number or raw data.
using HidPropertyValue = std::variant<std::string, std::int64_t, Bytes>;

// One attached device's properties by name ("SerialNumber", "DeviceAddress", "LocationID", ...).
struct HidDeviceProperties {
  std::map<std::string, HidPropertyValue, std::less<>> properties;

  // The property when it is text; absent when it is missing or of another kind.
  std::optional<std::string> text(std::string_view name) const;
  // The property when it is a number; absent when it is missing or of another kind.
  std::optional<std::int64_t> number(std::string_view name) const;

  friend bool operator==(const HidDeviceProperties&, const HidDeviceProperties&) = default;
};

class HidDeviceLister {
 public:
  virtual ~HidDeviceLister() = default;
  // Every attached HID device; absent when the host gives no device set at all.
  virtual std::optional<std::vector<HidDeviceProperties>> copyDevices() const = 0;
};

}  // namespace lumaro::platform
