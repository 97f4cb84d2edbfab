#include "Platform/bluetooth/linux/BluezTranslation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "Platform/bluetooth/BluetoothError.h"
#include "Platform/crypto/Sha256.h"

namespace lumaro::platform {

namespace {

// The namespace of device identifiers, fixed once so that identifiers never change.
constexpr Uuid::Bytes kDeviceIdentifierNamespace = {0x5B, 0x8E, 0x0F, 0x4C, 0x2D, 0x6A, 0x4E, 0x1B,
                                                    0x9C, 0x37, 0x1F, 0x0A, 0x6D, 0x2E, 0x8B, 0x54};

std::string upper(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return result;
}

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

// The number after the last "service" or "char" of the path's last component.
std::optional<std::uint16_t> handleFromPath(std::string_view path) {
  const auto slash = path.rfind('/');
  std::string_view leaf = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::string_view prefix : {"service", "char"}) {
    if (leaf.starts_with(prefix)) {
      leaf.remove_prefix(prefix.size());
      if (leaf.empty() || leaf.size() > 4) {
        return std::nullopt;
      }
      unsigned value = 0;
      for (char c : leaf) {
        const auto digit = hexDigit(c);
        if (!digit) {
          return std::nullopt;
        }
        value = value * 16 + static_cast<unsigned>(*digit);
      }
      return static_cast<std::uint16_t>(value);
    }
  }
  return std::nullopt;
}

// The attribute error code after "ATT error: 0x" in the message, when one follows.
std::optional<long long> attributeCode(std::string_view message) {
  constexpr std::string_view marker = "ATT error: 0x";
  const auto at = message.find(marker);
  if (at == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view digits = message.substr(at + marker.size());
  long long code = 0;
  std::size_t count = 0;
  for (; count < digits.size() && count < 2; ++count) {
    const auto digit = hexDigit(digits[count]);
    if (!digit) {
      break;
    }
    code = code * 16 + *digit;
  }
  if (count == 0 || (count < digits.size() && hexDigit(digits[count]))) {
    return std::nullopt;
  }
  return code;
}

SystemError attributeError(long long code) {
  switch (code) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x05:
    case 0x06:
    case 0x07:
    case 0x08:
    case 0x0A:
    case 0x0D:
    case 0x0E:
    case 0x0F:
      return bluetoothAttributeError(static_cast<GattAttributeError>(code));
    default:
      return SystemError(std::string(kBluetoothAttributeErrorDomain), code,
                         "The attribute request failed.");
  }
}

}  // namespace

Uuid bluezDeviceIdentifier(std::string_view adapterAddress, std::string_view deviceAddress,
                           std::string_view addressType) {
  Sha256 hash;
  hash.update(kDeviceIdentifierNamespace);
  hash.update(upper(adapterAddress) + "/" + upper(deviceAddress) + "/" + std::string(addressType));
  const Sha256::Digest digest = hash.finalize();
  Uuid::Bytes bytes{};
  std::copy_n(digest.begin(), bytes.size(), bytes.begin());
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x80);  // version 8
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC's variant
  return Uuid(bytes);
}

GattProperties gattPropertiesFromFlags(const std::vector<std::string>& flags) {
  static constexpr std::array<std::pair<std::string_view, GattProperty>, 6> table = {{
      {"broadcast", GattProperty::broadcast},
      {"read", GattProperty::read},
      {"write-without-response", GattProperty::writeWithoutResponse},
      {"write", GattProperty::write},
      {"notify", GattProperty::notify},
      {"indicate", GattProperty::indicate},
  }};
  GattProperties properties;
  for (const std::string& flag : flags) {
    for (const auto& [name, property] : table) {
      if (flag == name) {
        properties = properties | property;
      }
    }
  }
  return properties;
}

std::optional<std::uint16_t> attributeHandle(std::string_view path,
                                             const BluezProperties& properties) {
  if (const auto handle = integerProperty(properties, "Handle");
      handle && *handle > 0 && *handle <= 0xFFFF) {
    return static_cast<std::uint16_t>(*handle);
  }
  return handleFromPath(path);
}

SystemError bluezCallError(std::string_view name, std::string_view message,
                           BluezOperation operation) {
  if (const auto code = attributeCode(message)) {
    return attributeError(*code);
  }
  if (name == "org.bluez.Error.NotPermitted") {
    return bluetoothAttributeError(operation == BluezOperation::read
                                       ? GattAttributeError::readNotPermitted
                                       : GattAttributeError::writeNotPermitted);
  }
  if (name == "org.bluez.Error.NotAuthorized") {
    return bluetoothAttributeError(GattAttributeError::insufficientAuthorization);
  }
  if (name == "org.bluez.Error.InvalidValueLength") {
    return bluetoothAttributeError(GattAttributeError::invalidAttributeValueLength);
  }
  if (name == "org.bluez.Error.NotSupported") {
    return bluetoothAttributeError(GattAttributeError::requestNotSupported);
  }
  if (name == "org.bluez.Error.NotConnected") {
    return bluetoothHostError(BluetoothHostError::notConnected);
  }
  if (name == "org.freedesktop.DBus.Error.NoReply" ||
      name == "org.freedesktop.DBus.Error.Timeout" ||
      name == "org.freedesktop.DBus.Error.TimedOut") {
    return bluetoothHostError(BluetoothHostError::connectionTimeout);
  }
  if (name == "org.bluez.Error.InvalidArguments" ||
      name == "org.freedesktop.DBus.Error.InvalidArgs") {
    return bluetoothHostError(BluetoothHostError::invalidParameters);
  }
  return bluetoothHostError(operation == BluezOperation::connect
                                ? BluetoothHostError::connectionFailed
                                : BluetoothHostError::unknown);
}

bool isConnectionAttemptTimeout(std::string_view name, std::string_view message) {
  if (name == "org.freedesktop.DBus.Error.NoReply") {
    return true;  // the call's own time-out passed first
  }
  if (name != "org.bluez.Error.Failed" && name != "org.bluez.Error.ConnectionAttemptFailed") {
    return false;
  }
  // BR/EDR reports a page time-out; LE reports the kernel abandoning its attempt.
  return message == "Page Timeout" || message == "br-connection-page-timeout" ||
         message == "le-connection-abort-by-local";
}

std::string pairedAddressText(std::string_view address) {
  std::string text(address);
  for (char& c : text) {
    c = c == ':' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

}  // namespace lumaro::platform
