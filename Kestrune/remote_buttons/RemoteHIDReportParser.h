#pragma once

// Reads the Xiaomi voice remote's input report 1 into the HID usages of the keys that are down.
// No state; any thread. Reports come from the device: any length and content gives a defined
// result.

#include <cstdint>
#include <optional>
#include <set>
#include <span>

namespace kestrune {

struct RemoteHIDReportParser {
  // The non-zero 16-bit little-endian usages of the report; an empty set when no key is down.
  // Absent for another report identifier, 7 bytes not starting with the identifier 1, or an
  // empty or odd-length report.
  static std::optional<std::set<std::uint16_t>> usages(std::uint32_t reportID,
                                                       std::span<const std::uint8_t> data);
};

}  // namespace kestrune
