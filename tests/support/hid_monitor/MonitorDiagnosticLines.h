#pragma once

// Which log lines are a HID remote monitor's own diagnostics: every "HID " line but the presses,
// connections, device-open failures and releases that the rest of the system reads too. The
// monitor writes both kinds to the one log; its tests look at its diagnostics apart.

#include <string>
#include <string_view>
#include <vector>

namespace kestrune::test {

inline bool isMonitorDiagnostic(std::string_view line) {
  if (!line.starts_with("HID ")) {
    return false;
  }
  for (std::string_view shared : {"HID BUTTON ", "HID CONNECTED", "HID DEVICE PROBE BLOCKED",
                                  "HID DEVICE OPEN ", "HID DISCONNECTED", "HID RELEASED"}) {
    if (line.starts_with(shared)) {
      return false;
    }
  }
  return true;
}

// The monitor's diagnostics among `lines`, from the index `from` on.
inline std::vector<std::string> monitorDiagnostics(const std::vector<std::string>& lines,
                                                   std::size_t from = 0) {
  std::vector<std::string> found;
  for (std::size_t index = from; index < lines.size(); ++index) {
    if (isMonitorDiagnostic(lines[index])) {
      found.push_back(lines[index]);
    }
  }
  return found;
}

}  // namespace kestrune::test
