#pragma once

// The vocabulary of a Bluetooth Low Energy GATT database as a central sees it: identifiers,
// characteristic properties, and value snapshots of services and characteristics. Plain values;
// any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Uuid.h"

namespace lumaro::platform {

// A 16-bit identifier assigned by the Bluetooth SIG ("180F"), expanded into the Bluetooth base
// UUID 0000xxxx-0000-1000-8000-00805F9B34FB.
Uuid bluetoothUuid(std::uint16_t assigned);
// The 16-bit form of an identifier built on the base UUID; absent for any other identifier.
std::optional<std::uint16_t> assignedNumber(const Uuid& uuid);
// The identifier as the host prints it: four upper-case digits for an assigned number ("2A19"),
// the upper-case canonical form otherwise.
std::string gattUuidString(const Uuid& uuid);
// Reads either printed form (four hex digits, or the canonical form), in either case.
std::optional<Uuid> parseGattUuid(std::string_view text);

// The property bits of a characteristic, with the host's numbering.
enum class GattProperty : std::uint8_t {
  broadcast = 0x01,
  read = 0x02,
  writeWithoutResponse = 0x04,
  write = 0x08,
  notify = 0x10,
  indicate = 0x20,
};

struct GattProperties {
  std::uint8_t raw = 0;

  constexpr GattProperties() = default;
  constexpr GattProperties(GattProperty property) : raw(static_cast<std::uint8_t>(property)) {}
  constexpr explicit GattProperties(std::uint8_t bits) : raw(bits) {}

  constexpr bool contains(GattProperty property) const {
    return (raw & static_cast<std::uint8_t>(property)) != 0;
  }
  // Notifications or indications can be switched on.
  constexpr bool canSubscribe() const {
    return contains(GattProperty::notify) || contains(GattProperty::indicate);
  }

  friend constexpr GattProperties operator|(GattProperties a, GattProperties b) {
    return GattProperties(static_cast<std::uint8_t>(a.raw | b.raw));
  }
  friend constexpr bool operator==(GattProperties, GattProperties) = default;
};

constexpr GattProperties operator|(GattProperty a, GattProperty b) {
  return GattProperties(a) | GattProperties(b);
}

enum class GattWriteType { withResponse, withoutResponse };

// A characteristic as the central knows it at one moment. The attribute handle tells apart two
// characteristics that share an identifier; operations on a peripheral name a characteristic by
// its handle.
struct GattCharacteristic {
  std::uint16_t handle = 0;
  Uuid serviceUuid;
  Uuid uuid;
  GattProperties properties;
  // Notifications or indications from it are on for this central.
  bool isNotifying = false;
  // The latest value this central read or was notified of; absent before any.
  std::optional<Bytes> value;

  friend bool operator==(const GattCharacteristic&, const GattCharacteristic&) = default;
};

// A primary service as the central knows it: its characteristics are those discovered so far,
// absent until a characteristic discovery of the service succeeded.
struct GattService {
  std::uint16_t handle = 0;
  Uuid uuid;
  std::optional<std::vector<GattCharacteristic>> characteristics;

  // The first discovered characteristic with that identifier.
  const GattCharacteristic* characteristic(const Uuid& uuid) const;

  friend bool operator==(const GattService&, const GattService&) = default;
};

}  // namespace lumaro::platform
