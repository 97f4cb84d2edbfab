#include "Platform/dbus/linux/SdBus.h"

#include <time.h>

#include <algorithm>
#include <cstdint>

namespace lumaro::platform::sd_bus_support {

Expected<BusHandle, SystemError> openBus(const std::optional<std::string>& address) {
  sd_bus* bus = nullptr;
  if (!address) {
    if (const int result = sd_bus_open_system(&bus); result < 0) {
      return unexpected(posixError(-result));
    }
    return BusHandle(bus);
  }
  if (const int result = sd_bus_new(&bus); result < 0) {
    return unexpected(posixError(-result));
  }
  BusHandle handle(bus);
  for (const int result : {sd_bus_set_address(bus, address->c_str()), sd_bus_set_bus_client(bus, 1),
                           sd_bus_negotiate_fds(bus, 1), sd_bus_start(bus)}) {
    if (result < 0) {
      return unexpected(posixError(-result));
    }
  }
  return handle;
}

int pollTimeoutMilliseconds(sd_bus* bus) {
  std::uint64_t deadline = UINT64_MAX;
  if (sd_bus_get_timeout(bus, &deadline) < 0 || deadline == UINT64_MAX) {
    return -1;
  }
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const std::uint64_t nowMicroseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000000 +
                                        static_cast<std::uint64_t>(now.tv_nsec) / 1000;
  if (deadline <= nowMicroseconds) {
    return 0;
  }
  return static_cast<int>(
      std::min<std::uint64_t>((deadline - nowMicroseconds + 999) / 1000, 60000));
}

}  // namespace lumaro::platform::sd_bus_support
