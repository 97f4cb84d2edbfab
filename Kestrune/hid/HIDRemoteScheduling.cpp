#include "Kestrune/hid/HIDRemoteScheduling.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {

namespace {

// Delays are taken as signed milliseconds, so the largest unsigned delays are clamped to the
// largest signed value instead of wrapping to a negative (immediate) delay.
constexpr std::uint64_t kLargestMilliseconds =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// The queue adds a delay to its uptime, so the longest delay leaves the upper half of the
// nanosecond range free for that sum; about 146 years, which no timer here ever reaches.
constexpr lumaro::Duration kLongestDelay = lumaro::Duration::max() / 2;

lumaro::Duration delayFor(std::uint64_t milliseconds) {
  const auto clamped = std::min(milliseconds, kLargestMilliseconds);
  constexpr auto longestMilliseconds = static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(kLongestDelay).count());
  if (clamped >= longestMilliseconds) {
    return kLongestDelay;
  }
  return lumaro::fromMilliseconds(static_cast<std::int64_t>(clamped));
}

}  // namespace

HIDRemoteScheduledTask DispatchHIDRemoteScheduler::schedule(
    std::uint64_t afterMilliseconds, std::optional<std::uint64_t> repeatingEveryMilliseconds,
    std::function<void()> operation) {
  const lumaro::Duration delay = delayFor(afterMilliseconds);
  if (repeatingEveryMilliseconds) {
    return queue_->scheduleRepeating(delay, delayFor(*repeatingEveryMilliseconds),
                                     std::move(operation));
  }
  return queue_->postAfter(delay, std::move(operation));
}

}  // namespace kestrune
