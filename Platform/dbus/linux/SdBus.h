#pragma once

// What every client of a message bus over sd-bus needs: owning handles of sd-bus objects, and
// opening the system bus (or a bus at a given address) as a client. Private to the Linux backends,
// which include sd-bus; no public header includes this one.

#include <systemd/sd-bus.h>

#include <memory>
#include <optional>
#include <string>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"

namespace lumaro::platform::sd_bus_support {

struct BusDeleter {
  void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using BusHandle = std::unique_ptr<sd_bus, BusDeleter>;

struct SlotDeleter {
  void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using SlotHandle = std::unique_ptr<sd_bus_slot, SlotDeleter>;

struct MessageDeleter {
  void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using MessageHandle = std::unique_ptr<sd_bus_message, MessageDeleter>;

// The system bus, or the bus at `address`, opened as a client that takes file descriptors.
Expected<BusHandle, SystemError> openBus(const std::optional<std::string>& address);

}  // namespace lumaro::platform::sd_bus_support
