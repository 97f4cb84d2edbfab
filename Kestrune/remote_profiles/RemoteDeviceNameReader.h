#pragma once

// Joins the attached HID devices with the paired Bluetooth devices to learn, per HID
// fingerprint, the paired device's name and the HID device's serial number. The names are the
// remotes' own texts, kept as plain data. Stateless; the reading runs on the caller's thread.

#include <map>
#include <optional>
#include <span>
#include <string>

namespace lumaro::platform {
class HidDeviceLister;
class PairedBluetoothDevices;
}  // namespace lumaro::platform

namespace kestrune::RemoteDeviceNameReader {

struct HIDIdentity {
  std::string fingerprint;
  std::optional<std::string> address;       // "DeviceAddress" when it is text
  std::optional<std::string> serialNumber;  // "SerialNumber" when it is text
  friend bool operator==(const HIDIdentity&, const HIDIdentity&) = default;
};

struct PairedDevice {
  std::string address;
  std::optional<std::string> name;
  friend bool operator==(const PairedDevice&, const PairedDevice&) = default;
};

struct HIDName {
  std::string name;
  // Present when the devices of the fingerprint agree on one non-blank serial number.
  std::optional<std::string> serialNumber;
  friend bool operator==(const HIDName&, const HIDName&) = default;
};

// Lists both sides through the platform and joins them. Never fails: what cannot be read is
// missing from the map.
std::map<std::string, HIDName> readHIDNames(const lumaro::platform::HidDeviceLister& hidDevices,
                                            const lumaro::platform::PairedBluetoothDevices& paired);

// Pure join: a fingerprint gets an entry when its devices name exactly one valid address and
// the paired devices with that address carry exactly one distinct name.
std::map<std::string, HIDName> namesByFingerprint(std::span<const HIDIdentity> identities,
                                                  std::span<const PairedDevice> paired);

}  // namespace kestrune::RemoteDeviceNameReader
