#include "Foundation/Time.h"

namespace lumaro {

Date SystemClock::now() const {
  auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return Date::fromUnixSeconds(std::chrono::duration<double>(sinceEpoch).count());
}

MonotonicTime SystemClock::uptime() const {
  return uptimeAt(
      std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch()));
}

}  // namespace lumaro
