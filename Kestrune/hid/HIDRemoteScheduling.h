#pragma once

// How the HID button path times its work: the HID monitor and the button interaction
// controllers name every delay, timeout and repeat in whole milliseconds and schedule it on the
// main queue, converting each delay once, through hidDelay().

#include <chrono>
#include <cstdint>

#include "Foundation/Time.h"
#include "Foundation/dispatch/WorkItem.h"

namespace kestrune {

// A scheduled timer: the queue's own cancellable work item. Copies share the timer, and
// dropping every copy does not stop it: owners cancel the tasks they no longer want. Cancelling
// twice, after a one-shot timer fired, or from inside the operation is allowed.
using HIDRemoteScheduledTask = lumaro::WorkItem;

// The longest delay of the HID path. The queue adds a delay to its uptime, so the longest delay
// leaves the upper half of the nanosecond range free for that sum; about 146 years, which no
// timer here ever reaches.
inline constexpr lumaro::Duration kLongestHIDDelay = lumaro::Duration::max() / 2;

// A delay of whole milliseconds as the queue takes it: exact up to the longest delay, which every
// longer one becomes, so the largest values never wrap to a negative (immediate) delay.
constexpr lumaro::Duration hidDelay(std::uint64_t milliseconds) {
  constexpr auto longestMilliseconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(kLongestHIDDelay).count());
  if (milliseconds >= longestMilliseconds) {
    return kLongestHIDDelay;
  }
  return lumaro::fromMilliseconds(static_cast<std::int64_t>(milliseconds));
}

}  // namespace kestrune
