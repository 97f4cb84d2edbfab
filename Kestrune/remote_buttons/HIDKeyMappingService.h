#pragma once

// The key mapping of a remote's HID services, shared by the voice-key mapper and the native-key
// mapper: one mapping entry (HIDUsageMapping), the handle of one matched service with its read
// and write operations (RemoteVoiceMappingService), and the enumeration of one remote model's
// services in the HID event system. Main queue only; every HID call is synchronous.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"

namespace lumaro::platform {
class HidEventSystem;
class PropertyList;
}  // namespace lumaro::platform

namespace kestrune {

// A HID usage code: the usage page shifted left by 32 bits, or-ed with the usage.
constexpr std::uint64_t hidUsageCode(std::uint32_t page, std::uint32_t usage) {
  return (static_cast<std::uint64_t>(page) << 32) | usage;
}

// One entry of a service's key mapping: the system delivers `destination` when the device
// reports `source`; destination 0 delivers nothing. Coded to JSON as {"source", "destination"}.
struct HIDUsageMapping {
  std::uint64_t source = 0;
  std::uint64_t destination = 0;
  friend bool operator==(const HIDUsageMapping&, const HIDUsageMapping&) = default;
};

// One matched service of the HID event system. Copies share the same service and client.
struct RemoteVoiceMappingService {
  std::optional<std::uint64_t> registryID;  // the I/O registry entry identifier
  std::optional<std::uint32_t> locationID;  // shared by the services of one physical remote
  std::shared_ptr<void> retainedOwner;      // keeps the producing event-system client alive
  // The service's current key mapping, in the property's order.
  std::function<std::vector<HIDUsageMapping>()> readMappings;
  // Replaces the service's whole key mapping; true when the system accepted it.
  std::function<bool(const std::vector<HIDUsageMapping>&)> setMappings;
};

// Returns the services present at the moment of the call.
using RemoteVoiceServiceProvider = std::function<std::vector<RemoteVoiceMappingService>()>;

// The vendor and product identifiers of one remote model's services.
struct HIDServiceMatch {
  std::int64_t vendor = 0;
  std::set<std::int64_t> products;  // empty: matches no service
};

// The Xiaomi voice remote, the Chromecast remote and the Siri Remote (which is never matched).
HIDServiceMatch xiaomiRemoteServices();
HIDServiceMatch chromecastRemoteServices();
HIDServiceMatch siriRemoteServices();

// The entries of a raw "UserKeyMapping" value. Anything but an array of dictionaries whose
// every value is a number reads as no entries at all; a dictionary without both the source and
// the destination key is skipped.
std::vector<HIDUsageMapping> usageMappings(
    const std::optional<lumaro::platform::PropertyList>& value);
// The first entry of `mappings` whose source is `source`, if any.
std::optional<HIDUsageMapping> firstWithSource(const std::vector<HIDUsageMapping>& mappings,
                                               std::uint64_t source);
// The raw "UserKeyMapping" value of `mappings`: one dictionary per entry, in order.
lumaro::platform::PropertyList userKeyMappingValue(const std::vector<HIDUsageMapping>& mappings);

// The services of the event system whose "VendorID" is a number equal to `vendor` and whose
// "ProductID" is a number in `products`, in the system's order. Never fails: nothing matches
// when the system gives no list. `system` must outlive the returned records.
std::vector<RemoteVoiceMappingService> systemServices(lumaro::platform::HidEventSystem& system,
                                                      std::int64_t vendor,
                                                      const std::set<std::int64_t>& products);
// A provider that enumerates anew on every call. `system` must outlive the provider.
RemoteVoiceServiceProvider systemServiceProvider(lumaro::platform::HidEventSystem& system,
                                                 HIDServiceMatch match);

// JSON text, coded in RemoteButtonsJson.cpp.
lumaro::json::EncodeResult encodeJson(const HIDUsageMapping& value, lumaro::json::Format format);
lumaro::json::DecodeResult<HIDUsageMapping> decodeJson(std::string_view text,
                                                       lumaro::json::As<HIDUsageMapping>);

}  // namespace kestrune

template <>
struct lumaro::json::RecordFields<kestrune::HIDUsageMapping> {
  static constexpr auto fields =
      std::make_tuple(field("source", &kestrune::HIDUsageMapping::source),
                      field("destination", &kestrune::HIDUsageMapping::destination));
};
