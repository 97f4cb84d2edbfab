#include "Kestrune/hid/HIDReportClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrune {

std::uint64_t HIDReportClock::uptimeNanoseconds(std::uint64_t machTime) const {
  std::call_once(read_, [this] { timeBase_ = hid_.timeBase(); });
  return convert(machTime, timeBase_);
}

std::uint64_t HIDReportClock::nanosecondsOf(lumaro::MonotonicTime uptime) {
  return static_cast<std::uint64_t>(
      std::max(lumaro::sinceOrigin(uptime).count(), lumaro::Duration::rep{0}));
}

std::uint64_t HIDReportClock::convert(std::uint64_t machTime,
                                      lumaro::platform::HidTimeBase timeBase) {
  std::uint32_t denominator = timeBase.denominator;
  if (denominator == 0) {
    if (timeBase.numerator == 1) {
      return machTime;
    }
    denominator = 1;
  }
  if (timeBase.numerator == denominator) {
    return machTime;
  }
  return clampNanoseconds(static_cast<double>(machTime) * static_cast<double>(timeBase.numerator) /
                          static_cast<double>(denominator));
}

std::uint64_t HIDReportClock::clampNanoseconds(double result) {
  if (std::isnan(result) || result <= 0 || std::isinf(result)) {
    return 0;
  }
  // 2^64 exactly; every double at or above it is out of range.
  if (result >= 18446744073709551616.0) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return static_cast<std::uint64_t>(result);
}

}  // namespace kestrune
