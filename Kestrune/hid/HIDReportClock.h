#pragma once

// Converts the HID layer's report time stamps to nanoseconds of uptime with the host's time
// base, read once on first use, and an uptime of the injected clock to the same form, so the two
// compare. Any thread.

#include <cstdint>
#include <mutex>

#include "Foundation/Time.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

class HIDReportClock final {
 public:
  // The system must outlive the clock.
  explicit HIDReportClock(const lumaro::platform::HidManagerSystem& hid) : hid_(hid) {}

  std::uint64_t uptimeNanoseconds(std::uint64_t machTime) const;

  // An uptime as report time stamps carry it: nanoseconds since the origin, 0 before it.
  static std::uint64_t nanosecondsOf(lumaro::MonotonicTime uptime);

  // ticks × numerator ÷ denominator, in double precision: a denominator of zero counts as one
  // (and with a numerator of one leaves the ticks as they are), equal terms leave them too; a
  // result that is not positive or not a number gives 0, one of 2^64 or more the largest value.
  static std::uint64_t convert(std::uint64_t machTime, lumaro::platform::HidTimeBase timeBase);
  // A computed count of nanoseconds as a value: 0 for zero, negative, infinite or not a number,
  // the largest value from 2^64 on, otherwise truncated toward zero.
  static std::uint64_t clampNanoseconds(double nanoseconds);

 private:
  const lumaro::platform::HidManagerSystem& hid_;
  mutable std::once_flag read_;
  mutable lumaro::platform::HidTimeBase timeBase_;
};

}  // namespace kestrune
