#pragma once

// The fingerprint that binds a remote profile to an HID device. Pure; any thread.

#include <optional>
#include <string>

#include "Platform/hid_devices/HidDeviceLister.h"

namespace kestrune {

// Lower-case hexadecimal SHA-256 of the first non-empty text among "PhysicalDeviceUniqueID",
// "SerialNumber" and "DeviceAddress"; else of "location:" and the decimal "LocationID"; absent
// when the device has none of these.
std::optional<std::string> hidRemoteFingerprint(
    const lumaro::platform::HidDeviceProperties& device);

}  // namespace kestrune
