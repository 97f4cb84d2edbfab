#pragma once

// What the report thread needs before a report reaches the main queue: the name of the callback
// path a report came by, and the short memory of recent reports that drops the second copy of a
// report delivered both by the manager and by the device's own callback. Values; the owner
// guards the cache with its own lock.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"

namespace kestrune {

// The callback a report came through. A simulated report is never deduplicated or counted.
enum class HIDReportCallbackPath { manager, device, simulated };

// One report as the cache compares it: the sending device's identity, the report id and bytes.
struct HIDReportDeduplicationKey {
  std::uintptr_t devicePointer = 0;
  std::uint32_t reportID = 0;
  std::vector<std::uint8_t> data;

  friend bool operator==(const HIDReportDeduplicationKey&,
                         const HIDReportDeduplicationKey&) = default;
};

struct HIDReportDeduplicationCache {
  // Reports further apart than this, in either direction, are forgotten.
  static constexpr std::uint64_t kRetentionNanoseconds = 250'000'000;
  // A repeat this close to a remembered report is a duplicate.
  static constexpr std::uint64_t kWindowNanoseconds = 50'000'000;
  static constexpr std::size_t kCapacity = 8;

  struct Entry {
    HIDReportDeduplicationKey key;
    std::uint64_t timestampNanoseconds = 0;

    friend bool operator==(const Entry&, const Entry&) = default;
  };

  // Whether the report repeats one seen within the window; remembers it when it does not. Prunes
  // entries out of retention first, also those ahead of `timestampNanoseconds` (a clock that went
  // back).
  bool shouldDrop(const HIDReportDeduplicationKey& key, std::uint64_t timestampNanoseconds);

  // Oldest first; never more than kCapacity.
  std::vector<Entry> entries;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::HIDReportCallbackPath> {
  static constexpr std::array entries{
      std::pair{kestrune::HIDReportCallbackPath::manager, std::string_view("manager")},
      std::pair{kestrune::HIDReportCallbackPath::device, std::string_view("device")},
      std::pair{kestrune::HIDReportCallbackPath::simulated, std::string_view("simulated")},
  };
};
