#pragma once

// What BlueZ's D-Bus API says, in the Bluetooth family's own terms: device identifiers,
// characteristic properties, attribute handles, errors and address texts. Pure functions; any
// thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/SystemError.h"
#include "Foundation/Uuid.h"
#include "Platform/bluetooth/Gatt.h"
#include "Platform/bluetooth/linux/BluezObjects.h"

namespace lumaro::platform {

// The identifier a device gets: a name-based UUID (RFC 9562 version 8, over SHA-256) of the
// adapter's address, the device's address and its address type, so that it is the same for
// every central, every link and every start of the application. Addresses are read in either
// case.
Uuid bluezDeviceIdentifier(std::string_view adapterAddress, std::string_view deviceAddress,
                           std::string_view addressType);

// A characteristic's Flags as property bits; flags that have no bit are left out.
GattProperties gattPropertiesFromFlags(const std::vector<std::string>& flags);

// The attribute handle of a service or characteristic object: its Handle property, or else the
// hexadecimal suffix of its path ("…/service000c", "…/service000c/char0011"); absent when
// neither gives one.
std::optional<std::uint16_t> attributeHandle(std::string_view path,
                                             const BluezProperties& properties);

// What a failed call was doing, which decides the attribute error a refusal stands for.
enum class BluezOperation { connect, read, write, notify, other };

// The error a failed call of bluetoothd completes its operation with: an "ATT error: 0x…" in
// the message is that attribute error; NotPermitted, NotAuthorized, InvalidValueLength and
// NotSupported are the attribute errors they stand for; the rest are the host's own errors.
SystemError bluezCallError(std::string_view name, std::string_view message,
                           BluezOperation operation);

// A connection attempt that ran out of time before the device answered, which a standing
// connection request tries again.
bool isConnectionAttemptTimeout(std::string_view name, std::string_view message);

// The address as the paired-device list writes it: lower case, with dashes ("a4-c1-38-00-b0-03").
std::string pairedAddressText(std::string_view address);

}  // namespace lumaro::platform
