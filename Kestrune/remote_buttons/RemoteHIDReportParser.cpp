#include "Kestrune/remote_buttons/RemoteHIDReportParser.h"

namespace kestrune {

std::optional<std::set<std::uint16_t>> RemoteHIDReportParser::usages(
    std::uint32_t reportID, std::span<const std::uint8_t> data) {
  if (reportID != 1) {
    return std::nullopt;
  }
  // Some hosts hand the report over with its identifier repeated as the first byte.
  if (data.size() == 7) {
    if (data[0] != 1) {
      return std::nullopt;
    }
    data = data.subspan(1);
  }
  if (data.empty() || data.size() % 2 != 0) {
    return std::nullopt;
  }
  std::set<std::uint16_t> usages;
  for (std::size_t i = 0; i + 1 < data.size(); i += 2) {
    const auto usage = static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8));
    if (usage != 0) {
      usages.insert(usage);
    }
  }
  return usages;
}

}  // namespace kestrune
