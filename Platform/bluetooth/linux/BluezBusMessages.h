#pragma once

// Reading bluetoothd's messages into the object cache's values and writing the backends' call
// arguments, over sd-bus. Private to the bus; the bus thread only.

#include <string>
#include <vector>

#include "Platform/dbus/linux/SdBus.h"

#include "Platform/bluetooth/linux/BluezBus.h"
#include "Platform/bluetooth/linux/BluezObjects.h"

namespace lumaro::platform::bluez_bus {

// Each reads one complete argument of the named shape at the message's position; false when the
// message holds something else there (the position is then undefined).
bool readProperties(sd_bus_message* message, BluezProperties& properties);   // a{sv}
bool readInterfaces(sd_bus_message* message, BluezInterfaces& interfaces);   // a{sa{sv}}
bool readObjects(sd_bus_message* message, BluezObjectMap& objects);          // a{oa{sa{sv}}}
bool readStrings(sd_bus_message* message, std::vector<std::string>& texts);  // as

// Appends the arguments; a negative errno when sd-bus refuses them.
int appendArguments(sd_bus_message* message, const BluezBus::Arguments& arguments);

}  // namespace lumaro::platform::bluez_bus
