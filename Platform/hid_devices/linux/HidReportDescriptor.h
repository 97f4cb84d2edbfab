#pragma once

// What the HID layer needs from a device's report descriptor (the bytes the kernel shows as
// sysfs `report_descriptor`): the usage of its first application collection, whether its reports
// carry an identifier byte, the identifiers of its input reports and the size of its largest
// input report as the device sends it (identifier byte included). Pure; any thread. The bytes
// come from the device: any content gives a result or an error, never more than the descriptor.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>

#include "Foundation/Expected.h"

namespace lumaro::platform {

struct HidReportDescriptorSummary {
  // The usage page and usage of the first application collection; absent without one.
  std::optional<std::uint32_t> primaryUsagePage;
  std::optional<std::uint32_t> primaryUsage;
  // Whether any report identifier is declared: then every report starts with its identifier.
  bool numbered = false;
  // The identifiers that have input fields (0 stands for the one unnumbered report).
  std::set<std::uint8_t> inputReportIDs;
  // Bytes of the largest input report as read from the device, identifier byte included; 0
  // when the descriptor declares no input field.
  std::size_t maxInputReportSize = 0;

  friend bool operator==(const HidReportDescriptorSummary&,
                         const HidReportDescriptorSummary&) = default;
};

enum class HidReportDescriptorError {
  truncatedItem,         // an item's data runs past the end
  reportTooLarge,        // a report's size × count, or a whole report, passes the kernel's limit
  unbalancedPushPop,     // a pop without a push, or pushes nested deeper than the limit
  unbalancedCollection,  // an end of collection without a collection
  invalidReportID,       // report identifier 0 or above 255
};

// The kernel reads at most this many bytes of one report.
inline constexpr std::size_t kHidMaxReportBytes = 16384;

Expected<HidReportDescriptorSummary, HidReportDescriptorError> parseHidReportDescriptor(
    std::span<const std::uint8_t> descriptor);

}  // namespace lumaro::platform
