// Fuzzes the remote's HID report parser: the first byte is the report identifier, the rest
// the report. Every usage found must come from the report's own bytes.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteHIDReportParser.h"
#include "fuzz/FuzzTarget.h"

LUMARO_FUZZ_TARGET(remote_hid_report)(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::span<const std::uint8_t> report(data + 1, size - 1);
  auto usages = kestrune::RemoteHIDReportParser::usages(data[0], report);
  if (!usages) {
    return 0;
  }
  if (usages->size() > report.size() / 2 || usages->contains(0)) {
    std::abort();
  }
  const auto buttons = kestrune::buttons(*usages);
  if (buttons.size() > usages->size()) {
    std::abort();
  }
  return 0;
}
