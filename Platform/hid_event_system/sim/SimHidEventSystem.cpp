#include "Platform/hid_event_system/sim/SimHidEventSystem.h"

#include <algorithm>
#include <utility>

namespace lumaro::platform {

struct SimHidEventSystem::State {
  struct ServiceRecord {
    std::optional<std::uint64_t> registryID;
    PropertyListDictionary properties;
    bool present = true;
    std::optional<int> callsBeforeRemoval;
    std::optional<int> writesBeforeRefusal;
    std::function<PropertyList(const PropertyList&)> transform;
  };

  std::vector<ServiceRecord> services;
  std::vector<Write> writes;
  std::vector<std::weak_ptr<HidEventSystemClient>> clients;
  bool listFails = false;

  // Counts one call on the service; false when the service is gone (also when this call is
  // the one after which it goes).
  bool reach(ServiceHandle handle) {
    ServiceRecord& record = services.at(handle);
    if (!record.present) {
      return false;
    }
    if (record.callsBeforeRemoval) {
      if (*record.callsBeforeRemoval <= 0) {
        record.present = false;
        return false;
      }
      --*record.callsBeforeRemoval;
    }
    return true;
  }
};

class SimHidEventSystem::Service final : public HidServiceClient {
 public:
  Service(std::shared_ptr<State> state, ServiceHandle handle)
      : state_(std::move(state)), handle_(handle) {}

  std::optional<std::uint64_t> registryID() const override {
    return state_->services.at(handle_).registryID;
  }

  std::optional<PropertyList> copyProperty(std::string_view key) const override {
    if (!state_->reach(handle_)) {
      return std::nullopt;
    }
    const auto& properties = state_->services.at(handle_).properties;
    auto found = properties.find(key);
    if (found == properties.end()) {
      return std::nullopt;
    }
    return found->second;
  }

  bool setProperty(std::string_view key, const PropertyList& value) override {
    bool accepted = state_->reach(handle_);
    auto& record = state_->services.at(handle_);
    if (accepted && record.writesBeforeRefusal) {
      if (*record.writesBeforeRefusal <= 0) {
        accepted = false;
      } else {
        --*record.writesBeforeRefusal;
      }
    }
    state_->writes.push_back(Write{handle_, std::string(key), value, accepted});
    if (accepted) {
      record.properties.insert_or_assign(std::string(key),
                                         record.transform ? record.transform(value) : value);
    }
    return accepted;
  }

 private:
  std::shared_ptr<State> state_;
  ServiceHandle handle_;
};

class SimHidEventSystem::Client final : public HidEventSystemClient {
 public:
  explicit Client(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::optional<std::vector<std::shared_ptr<HidServiceClient>>> copyServices() override {
    if (state_->listFails) {
      return std::nullopt;
    }
    std::vector<std::shared_ptr<HidServiceClient>> services;
    for (ServiceHandle handle = 0; handle < state_->services.size(); ++handle) {
      if (state_->services[handle].present) {
        services.push_back(std::make_shared<Service>(state_, handle));
      }
    }
    return services;
  }

 private:
  std::shared_ptr<State> state_;
};

SimHidEventSystem::SimHidEventSystem() : state_(std::make_shared<State>()) {}
SimHidEventSystem::~SimHidEventSystem() = default;

std::shared_ptr<HidEventSystemClient> SimHidEventSystem::createSimpleClient() {
  auto client = std::make_shared<Client>(state_);
  state_->clients.push_back(client);
  return client;
}

SimHidEventSystem::ServiceHandle SimHidEventSystem::addService(
    std::optional<std::uint64_t> registryID, PropertyListDictionary properties) {
  State::ServiceRecord record;
  record.registryID = registryID;
  record.properties = std::move(properties);
  state_->services.push_back(std::move(record));
  return state_->services.size() - 1;
}

SimHidEventSystem::ServiceHandle SimHidEventSystem::addKeyboardService(
    std::optional<std::uint64_t> registryID, std::int64_t vendor, std::int64_t product,
    std::optional<std::int64_t> locationID) {
  PropertyListDictionary properties;
  properties.emplace(kHidVendorIdKey, vendor);
  properties.emplace(kHidProductIdKey, product);
  if (locationID) {
    properties.emplace(kHidLocationIdKey, *locationID);
  }
  return addService(registryID, std::move(properties));
}

void SimHidEventSystem::removeService(ServiceHandle service) {
  state_->services.at(service).present = false;
}

void SimHidEventSystem::removeServiceAfterCalls(ServiceHandle service, int calls) {
  state_->services.at(service).callsBeforeRemoval = std::max(calls, 0);
}

void SimHidEventSystem::setProperty(ServiceHandle service, std::string_view key,
                                    std::optional<PropertyList> value) {
  auto& properties = state_->services.at(service).properties;
  if (value) {
    properties.insert_or_assign(std::string(key), std::move(*value));
  } else if (auto found = properties.find(key); found != properties.end()) {
    properties.erase(found);
  }
}

std::optional<PropertyList> SimHidEventSystem::property(ServiceHandle service,
                                                        std::string_view key) const {
  const auto& properties = state_->services.at(service).properties;
  auto found = properties.find(key);
  if (found == properties.end()) {
    return std::nullopt;
  }
  return found->second;
}

void SimHidEventSystem::refuseWritesAfter(ServiceHandle service, int accepted) {
  state_->services.at(service).writesBeforeRefusal = std::max(accepted, 0);
}

void SimHidEventSystem::acceptWrites(ServiceHandle service) {
  state_->services.at(service).writesBeforeRefusal.reset();
}

void SimHidEventSystem::transformWrites(
    ServiceHandle service, std::function<PropertyList(const PropertyList&)> transform) {
  state_->services.at(service).transform = std::move(transform);
}

void SimHidEventSystem::failServiceList(bool failing) {
  state_->listFails = failing;
}

const std::vector<SimHidEventSystem::Write>& SimHidEventSystem::writes() const {
  return state_->writes;
}

void SimHidEventSystem::clearWrites() {
  state_->writes.clear();
}

std::size_t SimHidEventSystem::liveClientCount() const {
  return static_cast<std::size_t>(
      std::count_if(state_->clients.begin(), state_->clients.end(),
                    [](const auto& client) { return !client.expired(); }));
}

}  // namespace lumaro::platform
