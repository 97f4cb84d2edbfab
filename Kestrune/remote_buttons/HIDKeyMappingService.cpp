#include "Kestrune/remote_buttons/HIDKeyMappingService.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "Platform/defaults/PropertyList.h"
#include "Platform/hid_event_system/HidEventSystem.h"

namespace kestrune {

namespace {

using lumaro::platform::HidEventSystem;
using lumaro::platform::HidServiceClient;
using lumaro::platform::PropertyList;
using lumaro::platform::PropertyListArray;
using lumaro::platform::PropertyListDictionary;

constexpr std::string_view kSourceKey = "HIDKeyboardModifierMappingSrc";
constexpr std::string_view kDestinationKey = "HIDKeyboardModifierMappingDst";

// An integer or real property value; Booleans, texts and the rest are not numbers.
bool isNumber(const PropertyList& value) {
  return value.isInteger() || value.isReal();
}

// A number as a signed integer, reals truncated toward zero; absent for anything else.
std::optional<std::int64_t> signedValue(const std::optional<PropertyList>& value) {
  if (!value || !isNumber(*value)) {
    return std::nullopt;
  }
  if (value->isInteger()) {
    return std::get<PropertyList::Integer>(value->value()).bits;
  }
  double real = std::get<double>(value->value());
  if (!std::isfinite(real) || real < -9223372036854775808.0 || real >= 9223372036854775808.0) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(real);
}

RemoteVoiceMappingService makeService(std::shared_ptr<HidServiceClient> service,
                                      std::shared_ptr<void> owner) {
  RemoteVoiceMappingService record;
  record.registryID = service->registryID();
  if (auto location = signedValue(service->copyProperty(lumaro::platform::kHidLocationIdKey))) {
    record.locationID = static_cast<std::uint32_t>(*location);
  }
  record.retainedOwner = std::move(owner);
  record.readMappings = [service] {
    return usageMappings(service->copyProperty(lumaro::platform::kHidUserKeyMappingKey));
  };
  record.setMappings = [service](const std::vector<HIDUsageMapping>& mappings) {
    return service->setProperty(lumaro::platform::kHidUserKeyMappingKey,
                                userKeyMappingValue(mappings));
  };
  return record;
}

}  // namespace

HIDServiceMatch xiaomiRemoteServices() {
  return {0x2717, {0x32B8}};
}
HIDServiceMatch chromecastRemoteServices() {
  return {0x18D1, {0x9450}};
}
HIDServiceMatch siriRemoteServices() {
  return {0x004C, {}};
}

std::vector<HIDUsageMapping> usageMappings(const std::optional<PropertyList>& value) {
  if (!value || !value->isArray()) {
    return {};
  }
  const auto& elements = std::get<PropertyListArray>(value->value());
  for (const PropertyList& element : elements) {
    const PropertyListDictionary* dictionary = element.dictionaryIfAny();
    if (dictionary == nullptr) {
      return {};
    }
    for (const auto& [key, member] : *dictionary) {
      if (!isNumber(member)) {
        return {};
      }
    }
  }
  std::vector<HIDUsageMapping> mappings;
  for (const PropertyList& element : elements) {
    const PropertyListDictionary& dictionary = *element.dictionaryIfAny();
    auto source = dictionary.find(kSourceKey);
    auto destination = dictionary.find(kDestinationKey);
    if (source == dictionary.end() || destination == dictionary.end()) {
      continue;
    }
    mappings.push_back(
        {*source->second.asUnsignedInteger(), *destination->second.asUnsignedInteger()});
  }
  return mappings;
}

std::optional<HIDUsageMapping> firstWithSource(const std::vector<HIDUsageMapping>& mappings,
                                               std::uint64_t source) {
  auto found = std::find_if(mappings.begin(), mappings.end(),
                            [source](const HIDUsageMapping& m) { return m.source == source; });
  if (found == mappings.end()) {
    return std::nullopt;
  }
  return *found;
}

PropertyList userKeyMappingValue(const std::vector<HIDUsageMapping>& mappings) {
  PropertyListArray array;
  array.reserve(mappings.size());
  for (const HIDUsageMapping& mapping : mappings) {
    PropertyListDictionary dictionary;
    dictionary.emplace(kSourceKey, mapping.source);
    dictionary.emplace(kDestinationKey, mapping.destination);
    array.emplace_back(std::move(dictionary));
  }
  return PropertyList(std::move(array));
}

std::vector<RemoteVoiceMappingService> systemServices(HidEventSystem& system, std::int64_t vendor,
                                                      const std::set<std::int64_t>& products) {
  std::shared_ptr<lumaro::platform::HidEventSystemClient> client = system.createSimpleClient();
  if (!client) {
    return {};
  }
  auto services = client->copyServices();
  if (!services) {
    return {};
  }
  std::vector<std::shared_ptr<HidServiceClient>> kept;
  for (auto& service : *services) {
    auto vendorID = signedValue(service->copyProperty(lumaro::platform::kHidVendorIdKey));
    auto productID = signedValue(service->copyProperty(lumaro::platform::kHidProductIdKey));
    if (vendorID && productID && *vendorID == vendor && products.contains(*productID)) {
      kept.push_back(std::move(service));
    }
  }
  std::vector<RemoteVoiceMappingService> records;
  records.reserve(kept.size());
  for (auto& service : kept) {
    records.push_back(makeService(std::move(service), client));
  }
  return records;
}

RemoteVoiceServiceProvider systemServiceProvider(HidEventSystem& system, HIDServiceMatch match) {
  return [&system, match = std::move(match)] {
    return systemServices(system, match.vendor, match.products);
  };
}

}  // namespace kestrune
