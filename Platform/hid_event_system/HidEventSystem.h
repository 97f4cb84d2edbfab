#pragma once

// The system's HID event system as the key mappers reach it: a client lists the HID services
// present at that moment, and each service gives and takes its properties ("VendorID",
// "ProductID", "LocationID", "UserKeyMapping") as raw property-list values, which callers check
// and parse themselves. Backends: SimHidEventSystem. Main queue only; every call is synchronous.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/defaults/PropertyList.h"

namespace lumaro::platform {

inline constexpr std::string_view kHidVendorIdKey = "VendorID";
inline constexpr std::string_view kHidProductIdKey = "ProductID";
inline constexpr std::string_view kHidLocationIdKey = "LocationID";
inline constexpr std::string_view kHidUserKeyMappingKey = "UserKeyMapping";

// One service of the event system. A service that has gone away gives no property and refuses
// every write.
class HidServiceClient {
 public:
  virtual ~HidServiceClient() = default;
  // The service's I/O registry entry identifier; absent when the system gives none.
  virtual std::optional<std::uint64_t> registryID() const = 0;
  // The property's current raw value; absent when the service has no such property.
  virtual std::optional<PropertyList> copyProperty(std::string_view key) const = 0;
  // Replaces the property; true when the system accepted the value.
  virtual bool setProperty(std::string_view key, const PropertyList& value) = 0;
};

// A connection to the event system. Services are shared because every copy of a matched
// service record refers to the same service, and each record keeps its client alive.
class HidEventSystemClient {
 public:
  virtual ~HidEventSystemClient() = default;
  // The services present now, in the system's order; absent when the system gives no list.
  virtual std::optional<std::vector<std::shared_ptr<HidServiceClient>>> copyServices() = 0;
};

class HidEventSystem {
 public:
  virtual ~HidEventSystem() = default;
  // A new simple client; it lives as long as anything holds it.
  virtual std::shared_ptr<HidEventSystemClient> createSimpleClient() = 0;
};

}  // namespace lumaro::platform
