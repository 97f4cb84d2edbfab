#pragma once

// A deterministic HID event system for tests and machines without the hardware: services hold
// raw property values exactly as set, every write is recorded, and a service can be told to
// refuse writes, to keep something other than what was written, or to go away, also in the
// middle of a caller's sequence of calls. Main queue only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/hid_event_system/HidEventSystem.h"

namespace lumaro::platform {

class SimHidEventSystem final : public HidEventSystem {
 public:
  // Names one simulated service; stays valid after the service has gone away.
  using ServiceHandle = std::size_t;

  // One property write a caller made, in the order made.
  struct Write {
    ServiceHandle service = 0;
    std::string key;
    PropertyList value;
    bool accepted = false;
  };

  SimHidEventSystem();
  SimHidEventSystem(const SimHidEventSystem&) = delete;
  SimHidEventSystem& operator=(const SimHidEventSystem&) = delete;
  ~SimHidEventSystem() override;

  std::shared_ptr<HidEventSystemClient> createSimpleClient() override;

  // Adds a service at the end of the system's list. Without a registry identifier it models a
  // service whose identifier the system cannot give.
  ServiceHandle addService(std::optional<std::uint64_t> registryID,
                           PropertyListDictionary properties);
  // A keyboard service with number properties "VendorID", "ProductID" and, when given,
  // "LocationID".
  ServiceHandle addKeyboardService(std::optional<std::uint64_t> registryID, std::int64_t vendor,
                                   std::int64_t product,
                                   std::optional<std::int64_t> locationID = std::nullopt);

  // The service goes away now: it leaves the list, reads nothing and refuses every write.
  void removeService(ServiceHandle service);
  // The service goes away after `calls` more property reads or writes on it.
  void removeServiceAfterCalls(ServiceHandle service, int calls);

  // Another program changes (or, with nullopt, removes) a property.
  void setProperty(ServiceHandle service, std::string_view key, std::optional<PropertyList> value);
  std::optional<PropertyList> property(ServiceHandle service, std::string_view key) const;

  // The service accepts `accepted` more writes, then refuses every write until told otherwise.
  void refuseWritesAfter(ServiceHandle service, int accepted);
  void refuseWrites(ServiceHandle service) { refuseWritesAfter(service, 0); }
  void acceptWrites(ServiceHandle service);
  // Accepted writes store what `transform` makes of the written value instead of the value.
  void transformWrites(ServiceHandle service,
                       std::function<PropertyList(const PropertyList&)> transform);

  // copyServices() gives nothing while set.
  void failServiceList(bool failing);

  const std::vector<Write>& writes() const;
  void clearWrites();
  // Clients still held by someone.
  std::size_t liveClientCount() const;

 private:
  struct State;
  class Client;
  class Service;

  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
