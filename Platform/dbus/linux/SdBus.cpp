#include "Platform/dbus/linux/SdBus.h"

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

}  // namespace lumaro::platform::sd_bus_support
