#include "Platform/bluetooth/Gatt.h"

#include <algorithm>

namespace lumaro::platform {

namespace {

// 00000000-0000-1000-8000-00805F9B34FB
constexpr Uuid::Bytes baseUuid = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                  0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};

}  // namespace

Uuid bluetoothUuid(std::uint16_t assigned) {
  Uuid::Bytes bytes = baseUuid;
  bytes[2] = static_cast<std::uint8_t>(assigned >> 8);
  bytes[3] = static_cast<std::uint8_t>(assigned & 0xFF);
  return Uuid(bytes);
}

std::optional<std::uint16_t> assignedNumber(const Uuid& uuid) {
  const Uuid::Bytes& bytes = uuid.bytes();
  if (bytes[0] != 0 || bytes[1] != 0 ||
      !std::equal(bytes.begin() + 4, bytes.end(), baseUuid.begin() + 4)) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(bytes[2] << 8 | bytes[3]);
}

std::string gattUuidString(const Uuid& uuid) {
  const auto assigned = assignedNumber(uuid);
  if (!assigned) {
    return uuid.uuidString();
  }
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text(4, '0');
  for (int i = 0; i < 4; ++i) {
    text[static_cast<std::size_t>(3 - i)] = digits[(*assigned >> (4 * i)) & 0xF];
  }
  return text;
}

std::optional<Uuid> parseGattUuid(std::string_view text) {
  if (text.size() != 4) {
    return Uuid::parse(text);
  }
  const auto bytes = fromHex(text);
  if (!bytes) {
    return std::nullopt;
  }
  return bluetoothUuid(static_cast<std::uint16_t>((*bytes)[0] << 8 | (*bytes)[1]));
}

const GattCharacteristic* GattService::characteristic(const Uuid& wanted) const {
  if (!characteristics) {
    return nullptr;
  }
  const auto found = std::find_if(characteristics->begin(), characteristics->end(),
                                  [&](const GattCharacteristic& c) { return c.uuid == wanted; });
  return found == characteristics->end() ? nullptr : &*found;
}

}  // namespace lumaro::platform
