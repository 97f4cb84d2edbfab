#pragma once

// bluetoothd's D-Bus objects as a client keeps them: every object path with its interfaces and
// their properties, loaded once with GetManagedObjects and kept current with the object
// manager's and the properties' change signals. Plain values; any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Foundation/Bytes.h"

namespace lumaro::platform {

// bluetoothd's interfaces.
inline constexpr const char* kBluezAdapterInterface = "org.bluez.Adapter1";
inline constexpr const char* kBluezDeviceInterface = "org.bluez.Device1";
inline constexpr const char* kBluezServiceInterface = "org.bluez.GattService1";
inline constexpr const char* kBluezCharacteristicInterface = "org.bluez.GattCharacteristic1";
inline constexpr const char* kBluezBatteryInterface = "org.bluez.Battery1";

// One property value, by the D-Bus type it came as: booleans, every integer type, strings and
// object paths, arrays of those, byte arrays; anything else is kept as "other".
struct BluezValue {
  std::variant<std::monostate, bool, std::int64_t, std::string, std::vector<std::string>, Bytes>
      value;

  friend bool operator==(const BluezValue&, const BluezValue&) = default;
};

using BluezProperties = std::map<std::string, BluezValue, std::less<>>;
using BluezInterfaces = std::map<std::string, BluezProperties, std::less<>>;
using BluezObjectMap = std::map<std::string, BluezInterfaces, std::less<>>;

// Typed readings of one property; absent when it is missing or of another type.
std::optional<bool> boolProperty(const BluezProperties& properties, std::string_view name);
std::optional<std::int64_t> integerProperty(const BluezProperties& properties,
                                            std::string_view name);
const std::string* textProperty(const BluezProperties& properties, std::string_view name);
const std::vector<std::string>* textsProperty(const BluezProperties& properties,
                                              std::string_view name);
const Bytes* bytesProperty(const BluezProperties& properties, std::string_view name);
// The interface's properties of the object; null when it does not have the interface.
const BluezProperties* interfaceOf(const BluezObjectMap& objects, std::string_view path,
                                   std::string_view interface);

// Whether bluetoothd can be reached, and what answered.
enum class BluezServiceStatus {
  loading,  // the first answer has not come yet
  present,  // the objects are loaded
  absent,   // nobody owns org.bluez
  lost,     // org.bluez had an owner and lost it; a new owner is loaded afresh
  denied,   // the bus refused this process access to bluetoothd
  noBus,    // the system bus cannot be reached
};

// What the bus learned, in the order it learned it.
struct BluezLoaded {
  BluezObjectMap objects;
};
struct BluezUnavailable {
  BluezServiceStatus status = BluezServiceStatus::absent;
};
struct BluezInterfacesAdded {
  std::string path;
  BluezInterfaces interfaces;
};
struct BluezInterfacesRemoved {
  std::string path;
  std::vector<std::string> interfaces;
};
struct BluezPropertiesChanged {
  std::string path;
  std::string interface;
  BluezProperties changed;
  std::vector<std::string> invalidated;
};
using BluezUpdate = std::variant<BluezLoaded, BluezUnavailable, BluezInterfacesAdded,
                                 BluezInterfacesRemoved, BluezPropertiesChanged>;

// Applies the update to the objects and the status. A value sent again unchanged stays in the
// update (a notification may repeat its value); a change of an object or interface that is not
// there, an invalidated property that was not there, and every change that arrives while nothing
// is loaded are dropped from it.
void applyBluezUpdate(BluezObjectMap& objects, BluezServiceStatus& status, BluezUpdate& update);

}  // namespace lumaro::platform
