#pragma once

// Reading bluetoothd's messages into the object cache's values and writing the backends' call
// arguments, over sd-bus. Private to the bus; the bus thread only.

#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <vector>

#include "Platform/bluetooth/linux/BluezBus.h"
#include "Platform/bluetooth/linux/BluezObjects.h"

namespace lumaro::platform::bluez_bus {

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

// Each reads one complete argument of the named shape at the message's position; false when the
// message holds something else there (the position is then undefined).
bool readProperties(sd_bus_message* message, BluezProperties& properties);   // a{sv}
bool readInterfaces(sd_bus_message* message, BluezInterfaces& interfaces);   // a{sa{sv}}
bool readObjects(sd_bus_message* message, BluezObjectMap& objects);          // a{oa{sa{sv}}}
bool readStrings(sd_bus_message* message, std::vector<std::string>& texts);  // as

// Appends the arguments; a negative errno when sd-bus refuses them.
int appendArguments(sd_bus_message* message, const BluezBus::Arguments& arguments);

}  // namespace lumaro::platform::bluez_bus
