#pragma once

// A HID device's properties as the HID layer names them, made from what the kernel shows of its
// hid device: the HID_ID, HID_NAME, HID_UNIQ and HID_PHYS of its uevent and its sysfs
// `report_descriptor`. Pure; any thread. The texts come from devices: a malformed one leaves its
// properties out, never more.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/Bytes.h"
#include "Platform/hid_devices/HidDeviceLister.h"

namespace lumaro::platform {

// The bus number of Bluetooth in HID_ID and an input device's id/bustype.
inline constexpr std::uint32_t kHidBusBluetooth = 0x0005;

struct HidDeviceFields {
  std::optional<std::string> hidID;  // "0005:00002717:000032B8": bus, vendor, product in hex
  std::optional<std::string> name;   // HID_NAME
  std::optional<std::string> uniq;   // HID_UNIQ: a Bluetooth address, a serial number
  std::optional<std::string> phys;   // HID_PHYS: where the device is attached
  std::optional<Bytes> reportDescriptor;
};

struct HidBusIdentity {
  std::uint32_t bus = 0;
  std::uint32_t vendor = 0;
  std::uint32_t product = 0;
  friend bool operator==(const HidBusIdentity&, const HidBusIdentity&) = default;
};

// Bus, vendor and product of a HID_ID; absent unless it is three hexadecimal fields.
std::optional<HidBusIdentity> parseHidID(std::string_view hidID);

// A Bluetooth address as the paired-device list writes it ("a4-c1-38-00-b0-03"); absent unless
// the text is six two-digit hexadecimal bytes separated by ':' or '-'.
std::optional<std::string> bluetoothAddressText(std::string_view address);

// The location of a device, stable across reconnects: the low 32 bits of its Bluetooth address
// when it has one, else a 32-bit FNV-1a hash of where it is attached; absent with neither.
std::optional<std::int64_t> hidLocationID(std::optional<std::string_view> bluetoothAddress,
                                          std::optional<std::string_view> phys);

// "VendorID", "ProductID" (from HID_ID); "DeviceAddress" (HID_UNIQ on Bluetooth, in the paired
// list's form) or else "SerialNumber" (HID_UNIQ); "LocationID"; "Product" (HID_NAME);
// "MaxInputReportSize", "PrimaryUsagePage" and "PrimaryUsage" (from a readable report
// descriptor). Properties whose source is missing or malformed are left out.
HidDeviceProperties hidDeviceProperties(const HidDeviceFields& fields);

}  // namespace lumaro::platform
