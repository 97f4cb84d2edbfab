#pragma once

// Wall time, monotonic uptime and the injectable clock that gives both.

#include <chrono>
#include <compare>
#include <cstdint>

namespace lumaro {

// A point in wall time as seconds since 2001-01-01T00:00:00Z, the system's stored date form.
struct Date {
  static constexpr double kUnixOffset = 978307200.0;

  double secondsSinceReferenceDate = 0;

  static Date fromUnixSeconds(double unix) { return Date{unix - kUnixOffset}; }
  double unixSeconds() const { return secondsSinceReferenceDate + kUnixOffset; }
  Date addingSeconds(double seconds) const { return Date{secondsSinceReferenceDate + seconds}; }
  double secondsSince(Date other) const {
    return secondsSinceReferenceDate - other.secondsSinceReferenceDate;
  }

  friend auto operator<=>(const Date&, const Date&) = default;
};

// An interval of time.
using Duration = std::chrono::nanoseconds;

// The clock of uptimes, as a tag for the instant type below. Uptimes are read from the injected
// Clock, never from this tag.
struct UptimeClock {
  using duration = Duration;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<UptimeClock, Duration>;
  static constexpr bool is_steady = true;
};

// An instant of monotonic time since an arbitrary origin (system uptime). Instants subtract to
// a Duration and move by one; two instants do not add.
using MonotonicTime = UptimeClock::time_point;

constexpr Duration fromSeconds(double s) {
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s));
}
constexpr Duration fromMilliseconds(std::int64_t ms) {
  return std::chrono::milliseconds(ms);
}
constexpr double toSeconds(Duration d) {
  return std::chrono::duration<double>(d).count();
}

// The instant a duration after the origin, and the duration since the origin of an instant:
// for the edges that carry uptimes as numbers (logs, stored records, a platform's event times).
constexpr MonotonicTime uptimeAt(Duration sinceOrigin) {
  return MonotonicTime(sinceOrigin);
}
constexpr Duration sinceOrigin(MonotonicTime time) {
  return time.time_since_epoch();
}
constexpr double uptimeSeconds(MonotonicTime time) {
  return toSeconds(time.time_since_epoch());
}

// `time + delay` that stops at the largest representable time instead of wrapping, so a
// timer asked for the far future never becomes an immediate one.
constexpr MonotonicTime saturatingAdd(MonotonicTime time, Duration delay) {
  if (delay > Duration::zero() && time > MonotonicTime::max() - delay) {
    return MonotonicTime::max();
  }
  return time + delay;
}

// Gives wall time and uptime. Any thread.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;
  virtual MonotonicTime uptime() const = 0;
};

// The host's real clocks.
class SystemClock final : public Clock {
 public:
  Date now() const override;
  MonotonicTime uptime() const override;
};

}  // namespace lumaro
