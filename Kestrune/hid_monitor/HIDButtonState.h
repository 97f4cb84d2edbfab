#pragma once

// What the HID remote monitor remembers about the remote's buttons from report to report: the
// usages down, the native keys let through, the press latch and its releases, and the times of
// the last press and release edges. Owned by the monitor; main queue only.

#include <cstdint>
#include <map>
#include <set>

#include "Foundation/Time.h"
#include "Kestrune/hid/HIDRemoteScheduling.h"
#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

struct HIDButtonState {
  // Usages down in the last processed report.
  std::set<std::uint16_t> activeUsages;
  // Usages whose press reached the system as the remote's own key.
  std::set<std::uint16_t> nativePassthroughUsages;
  // Repeats per usage, and the last page repeat per usage.
  std::map<std::uint16_t, HIDRemoteScheduledTask> repeatTimers;
  std::map<std::uint16_t, lumaro::Date> lastPageRepeatAt;
  // The press latch: buttons pressed and not yet stably released, and their pending releases.
  std::set<RemoteButton> nonRepeatablePressedButtons;
  std::map<RemoteButton, HIDRemoteScheduledTask> nonRepeatableReleaseTimers;
  // Report time stamps, in nanoseconds, of each button's last press and release edge.
  std::map<RemoteButton, std::uint64_t> physicalPressStartedAt;
  std::map<RemoteButton, std::uint64_t> lastPhysicalReleaseAt;
};

}  // namespace kestrune
