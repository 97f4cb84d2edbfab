#include "Platform/hid_devices/linux/HidDeviceFields.h"

#include <array>
#include <charconv>

#include "Platform/hid_devices/linux/HidReportDescriptor.h"

namespace lumaro::platform {

namespace {

std::optional<std::uint32_t> hexField(std::string_view text) {
  if (text.empty() || text.size() > 8) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char lowerHex(char c) {
  return c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::optional<HidBusIdentity> parseHidID(std::string_view hidID) {
  std::array<std::uint32_t, 3> fields{};
  for (std::size_t index = 0; index < fields.size(); ++index) {
    const std::size_t colon = hidID.find(':');
    if ((colon == std::string_view::npos) != (index == fields.size() - 1)) {
      return std::nullopt;
    }
    const auto field = hexField(hidID.substr(0, colon));
    if (!field) {
      return std::nullopt;
    }
    fields[index] = *field;
    hidID = colon == std::string_view::npos ? std::string_view() : hidID.substr(colon + 1);
  }
  return HidBusIdentity{fields[0], fields[1], fields[2]};
}

std::optional<std::string> bluetoothAddressText(std::string_view address) {
  if (address.size() != 17) {
    return std::nullopt;
  }
  std::string text;
  for (std::size_t i = 0; i < address.size(); ++i) {
    const char c = address[i];
    if (i % 3 == 2) {
      if (c != ':' && c != '-') {
        return std::nullopt;
      }
      text.push_back('-');
    } else if (isHexDigit(c)) {
      text.push_back(lowerHex(c));
    } else {
      return std::nullopt;
    }
  }
  return text;
}

std::optional<std::int64_t> hidLocationID(std::optional<std::string_view> bluetoothAddress,
                                          std::optional<std::string_view> phys) {
  if (bluetoothAddress) {
    if (const auto text = bluetoothAddressText(*bluetoothAddress)) {
      // The last four bytes of "aa-bb-cc-dd-ee-ff".
      std::uint32_t low = 0;
      for (std::size_t byte = 2; byte < 6; ++byte) {
        low = (low << 8) | *hexField(std::string_view(*text).substr(byte * 3, 2));
      }
      return low;
    }
  }
  if (phys && !phys->empty()) {
    std::uint32_t hash = 2166136261U;
    for (const char c : *phys) {
      hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619U;
    }
    return hash;
  }
  return std::nullopt;
}

HidDeviceProperties hidDeviceProperties(const HidDeviceFields& fields) {
  HidDeviceProperties device;
  auto& properties = device.properties;
  const auto identity = fields.hidID ? parseHidID(*fields.hidID) : std::nullopt;
  if (identity) {
    properties.emplace("VendorID", std::int64_t{identity->vendor});
    properties.emplace("ProductID", std::int64_t{identity->product});
  }
  std::optional<std::string> address;
  if (identity && identity->bus == kHidBusBluetooth && fields.uniq) {
    address = bluetoothAddressText(*fields.uniq);
  }
  if (address) {
    properties.emplace("DeviceAddress", *address);
  } else if (fields.uniq && !fields.uniq->empty()) {
    properties.emplace("SerialNumber", *fields.uniq);
  }
  const auto phys = fields.phys ? std::optional<std::string_view>(*fields.phys) : std::nullopt;
  if (auto location = hidLocationID(address, phys)) {
    properties.emplace("LocationID", *location);
  }
  if (fields.name && !fields.name->empty()) {
    properties.emplace("Product", *fields.name);
  }
  if (fields.reportDescriptor) {
    if (auto summary = parseHidReportDescriptor(*fields.reportDescriptor)) {
      properties.emplace("MaxInputReportSize",
                         static_cast<std::int64_t>(summary->maxInputReportSize));
      if (summary->primaryUsagePage) {
        properties.emplace("PrimaryUsagePage", std::int64_t{*summary->primaryUsagePage});
        properties.emplace("PrimaryUsage", std::int64_t{*summary->primaryUsage});
      }
    }
  }
  return device;
}

}  // namespace lumaro::platform
