// Fuzzes the reader of a device's report descriptor and of the texts its hid device shows
// (HID_ID, HID_UNIQ): whatever the bytes, a summary never claims more than the descriptor and
// the kernel allow, and an address read back is the paired list's form.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "Platform/hid_devices/linux/HidDeviceFields.h"
#include "Platform/hid_devices/linux/HidReportDescriptor.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(hid_report_descriptor)(const std::uint8_t* data, std::size_t size) {
  using namespace lumaro::platform;
  const std::span<const std::uint8_t> bytes(data, size);
  if (const auto summary = parseHidReportDescriptor(bytes)) {
    const bool anyInput = !summary->inputReportIDs.empty();
    if (summary->maxInputReportSize > kHidMaxReportBytes + 1 ||
        anyInput != (summary->maxInputReportSize > 0) ||
        (!summary->numbered && anyInput && *summary->inputReportIDs.begin() != 0) ||
        summary->primaryUsagePage.has_value() != summary->primaryUsage.has_value()) {
      std::abort();
    }
  }
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto address = bluetoothAddressText(text)) {
    if (address->size() != 17 || bluetoothAddressText(*address) != address) {
      std::abort();
    }
  }
  if (const auto identity = parseHidID(text); identity && text.size() > 26) {
    std::abort();
  }
  return 0;
}
