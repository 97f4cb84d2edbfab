#include "Platform/bluetooth/linux/BluezWorld.h"

// Scanning and connections: one discovery session for every scanning central, and per device
// the Connect this backend asked for, shared by the centrals that wait for it.

#include <algorithm>
#include <set>

#include "Foundation/Log.h"
#include "Platform/bluetooth/linux/BluezTranslation.h"

namespace lumaro::platform::bluez_ble {

namespace {

// Longer than bluetoothd's own connection attempt, which answers first.
constexpr auto kConnectTimeout = std::chrono::seconds(60);
// The signal strength a device reported without one.
constexpr int kUnknownRssi = 127;

bool matchesFilter(const std::optional<std::vector<Uuid>>& filter,
                   const AdvertisementData& advertisement) {
  if (!filter) {
    return true;
  }
  return std::any_of(advertisement.serviceUuids.begin(), advertisement.serviceUuids.end(),
                     [&](const Uuid& uuid) {
                       return std::find(filter->begin(), filter->end(), uuid) != filter->end();
                     });
}

}  // namespace

// ---- Scanning ----

void World::startScan(CentralId centralId, std::optional<std::vector<Uuid>> filter) {
  if (!usable(centralId)) {
    return;
  }
  CentralRecord& record = centrals_.at(centralId);
  record.scanning = true;
  record.scanFilter = std::move(filter);
  record.heard.clear();
  updateDiscovery();
  // A session under way already heard some devices: this scan hears them too.
  later([centralId](World& world) {
    for (const DevicePath& device : world.sessionHeard_) {
      world.reportAdvertisement(centralId, device);
    }
  });
}

void World::stopScan(CentralId centralId) {
  if (CentralRecord* record = central(centralId)) {
    record->scanning = false;
    record->heard.clear();
    updateDiscovery();
  }
}

void World::updateDiscovery() {
  if (!bus_ || !adapter_ || discoveryBusy_ || hostState_ != BluetoothCentralState::poweredOn) {
    return;
  }
  bool scanning = false;
  bool everything = false;
  std::set<std::string> uuids;
  for (const auto& [id, record] : centrals_) {
    if (!record.scanning) {
      continue;
    }
    scanning = true;
    if (!record.scanFilter) {
      everything = true;
      continue;
    }
    for (const Uuid& uuid : *record.scanFilter) {
      uuids.insert(uuid.lowercaseString());
    }
  }
  if (!scanning) {
    sessionActive_ = false;
    sessionHeard_.clear();
    if (discovering_) {
      discovering_ = false;
      appliedFilter_.reset();
      bus_->call(
          {.path = *adapter_, .interface = kBluezAdapterInterface, .member = "StopDiscovery"});
    }
    return;
  }
  // bluetoothd merges the filters of all its clients, so what it reports is filtered here
  // again for each central.
  std::optional<std::vector<std::string>> wanted;
  if (!everything) {
    wanted.emplace(uuids.begin(), uuids.end());
  }
  sessionActive_ = true;
  if (discovering_ && appliedFilter_ == wanted) {
    return;
  }
  discoveryBusy_ = true;
  const std::uint64_t generation = discoveryGeneration_;
  const std::string adapter = *adapter_;
  const auto started = [weak = weak_from_this(), generation,
                        wanted](const BluezBus::CallOutcome& outcome) {
    const auto world = weak.lock();
    if (!world || world->discoveryGeneration_ != generation) {
      return;
    }
    world->discoveryBusy_ = false;
    if (!outcome && outcome.error().name != "org.bluez.Error.InProgress") {
      writeLog("BLUEZ DISCOVERY phase=failed step=start error_name=" + outcome.error().name);
      return;  // tried again when a scan starts or changes
    }
    world->discovering_ = true;
    world->appliedFilter_ = wanted;
    world->updateDiscovery();
  };
  bus_->call(
      {.path = adapter,
       .interface = kBluezAdapterInterface,
       .member = "SetDiscoveryFilter",
       .arguments = BluezBus::DiscoveryFilter{wanted}},
      [weak = weak_from_this(), generation, wanted, adapter,
       started](const BluezBus::CallOutcome& outcome) {
        const auto world = weak.lock();
        if (!world || world->discoveryGeneration_ != generation || !world->bus_) {
          return;
        }
        if (!outcome) {
          writeLog("BLUEZ DISCOVERY phase=failed step=filter error_name=" + outcome.error().name);
        }
        if (world->discovering_) {
          started(BluezBus::Reply{});
          return;
        }
        world->bus_->call(
            {.path = adapter, .interface = kBluezAdapterInterface, .member = "StartDiscovery"},
            started);
      });
}

void World::heard(const DevicePath& device) {
  if (!sessionActive_) {
    return;  // a device cached from before is not heard for being there
  }
  sessionHeard_.insert(device);
  for (const auto& [id, record] : centrals_) {
    if (record.scanning) {
      later([id, device](World& world) { world.reportAdvertisement(id, device); });
    }
  }
}

std::optional<AdvertisementData> World::advertisementOf(const DevicePath& device) const {
  const BluezProperties* properties = deviceProperties(device);
  if (!properties) {
    return std::nullopt;
  }
  AdvertisementData advertisement;
  advertisement.localName = nameOf(device);
  if (const auto* uuids = textsProperty(*properties, "UUIDs")) {
    for (const std::string& text : *uuids) {
      if (const auto uuid = Uuid::parse(text)) {
        advertisement.serviceUuids.push_back(*uuid);
      }
    }
  }
  return advertisement;
}

void World::reportAdvertisement(CentralId centralId, const DevicePath& device) {
  CentralRecord* record = central(centralId);
  const auto advertisement = advertisementOf(device);
  if (!record || !record->scanning || !advertisement || !usable(centralId) ||
      !matchesFilter(record->scanFilter, *advertisement)) {
    return;
  }
  const auto heard = record->heard.find(device);
  if (heard != record->heard.end() && heard->second == *advertisement) {
    return;
  }
  record->heard[device] = *advertisement;
  const auto rssi = integerProperty(*deviceProperties(device), "RSSI");
  const int strength = rssi ? static_cast<int>(*rssi) : kUnknownRssi;
  callCentral(centralId, device,
              [&](BluetoothCentralDelegate& delegate, BluetoothCentral& central,
                  const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                delegate.centralDidDiscover(central, peripheral, *advertisement, strength);
              });
}

// ---- Connections ----

void World::connect(CentralId centralId, const DevicePath& device) {
  if (!usable(centralId) || !deviceProperties(device)) {
    return;
  }
  Link& target = centrals_.at(centralId).links[device];
  if (target.state != PeripheralConnectionState::disconnected) {
    return;
  }
  target = Link{};
  target.state = PeripheralConnectionState::connecting;
  const std::uint64_t epoch = renewEpoch(target);
  if (isConnected(device)) {
    // bluetoothd links a bonded remote itself; the link is the host's, and completes at once.
    later([centralId, device, epoch](World& world) {
      world.completeConnection(centralId, device, epoch);
    });
    return;
  }
  if (!devices_[device].connectInFlight) {
    issueConnect(device);
  }
}

void World::issueConnect(const DevicePath& device) {
  DeviceRecord& record = devices_[device];
  record.connectInFlight = true;
  const std::uint64_t generation = ++record.connectGeneration;
  bus_->call({.path = device,
              .interface = kBluezDeviceInterface,
              .member = "Connect",
              .timeout = kConnectTimeout},
             [weak = weak_from_this(), device, generation](const BluezBus::CallOutcome& outcome) {
               if (const auto world = weak.lock()) {
                 world->connectAnswered(device, generation, outcome);
               }
             });
}

void World::connectAnswered(const DevicePath& device, std::uint64_t generation,
                            const BluezBus::CallOutcome& outcome) {
  const auto record = devices_.find(device);
  if (record == devices_.end() || record->second.connectGeneration != generation ||
      !record->second.connectInFlight) {
    return;
  }
  record->second.connectInFlight = false;
  std::vector<std::pair<CentralId, std::uint64_t>> waiting;
  for (const auto& [id, central] : centrals_) {
    const auto found = central.links.find(device);
    if (found != central.links.end() &&
        found->second.state == PeripheralConnectionState::connecting) {
      waiting.emplace_back(id, found->second.epoch);
    }
  }
  const bool connected =
      outcome.has_value() || outcome.error().name == "org.bluez.Error.AlreadyConnected";
  if (connected) {
    record->second.madeByUs = record->second.madeByUs || outcome.has_value();
    for (const auto& [id, epoch] : waiting) {
      later([id, device, epoch](World& world) { world.completeConnection(id, device, epoch); });
    }
    return;
  }
  if (waiting.empty()) {
    return;
  }
  if (isConnectionAttemptTimeout(outcome.error().name, outcome.error().message)) {
    issueConnect(device);  // the request stands: the device may come into range
    return;
  }
  const SystemError error =
      bluezCallError(outcome.error().name, outcome.error().message, BluezOperation::connect);
  for (const auto& [id, epoch] : waiting) {
    later([id, device, epoch, error](World& world) {
      Link* failed = world.link(id, device);
      if (!failed || failed->epoch != epoch ||
          failed->state != PeripheralConnectionState::connecting) {
        return;
      }
      world.centrals_.at(id).links.erase(device);
      world.callCentral(id, device,
                        [&](BluetoothCentralDelegate& delegate, BluetoothCentral& central,
                            const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                          delegate.centralDidFailToConnect(central, peripheral, error);
                        });
    });
  }
}

void World::completeConnection(CentralId centralId, const DevicePath& device, std::uint64_t epoch) {
  Link* pending = link(centralId, device);
  if (!pending || pending->epoch != epoch ||
      pending->state != PeripheralConnectionState::connecting || !usable(centralId)) {
    return;
  }
  if (!isConnected(device)) {
    // The link went again before this central took it: the request keeps standing.
    if (deviceProperties(device) && !devices_[device].connectInFlight) {
      issueConnect(device);
    }
    return;
  }
  pending->state = PeripheralConnectionState::connected;
  callCentral(centralId, device,
              [](BluetoothCentralDelegate& delegate, BluetoothCentral& central,
                 const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                delegate.centralDidConnect(central, peripheral);
              });
}

bool World::anyOtherLink(CentralId except, const DevicePath& device) const {
  return std::any_of(centrals_.begin(), centrals_.end(), [&](const auto& entry) {
    if (entry.first == except) {
      return false;
    }
    const auto found = entry.second.links.find(device);
    return found != entry.second.links.end() &&
           (found->second.state == PeripheralConnectionState::connecting ||
            found->second.state == PeripheralConnectionState::connected);
  });
}

bool World::releaseLink(CentralId centralId, const DevicePath& device,
                        std::function<void()> disconnected) {
  Link* target = link(centralId, device);
  if (!target) {
    return false;
  }
  const bool linked = target->state == PeripheralConnectionState::connecting ||
                      target->state == PeripheralConnectionState::connected;
  const std::set<Handle> notifying = target->notifying;
  centrals_.at(centralId).links.erase(device);
  const auto record = devices_.find(device);
  if (record == devices_.end()) {
    return false;
  }
  for (auto& [handle, subscription] : record->second.subscriptions) {
    subscription.waiting.erase(centralId);
  }
  for (Handle handle : notifying) {
    releaseSubscription(device, handle);
  }
  if (!linked || !bus_ || anyOtherLink(centralId, device) ||
      !(record->second.madeByUs || record->second.connectInFlight)) {
    return false;
  }
  // The last link this backend made ends the device's link (and a Connect still under way).
  record->second.madeByUs = false;
  record->second.connectInFlight = false;
  ++record->second.connectGeneration;
  BluezBus::Call call{.path = device, .interface = kBluezDeviceInterface, .member = "Disconnect"};
  if (disconnected) {
    bus_->call(std::move(call), [disconnected = std::move(disconnected)](
                                    const BluezBus::CallOutcome&) { disconnected(); });
  } else {
    bus_->call(std::move(call));
  }
  return true;
}

void World::cancel(CentralId centralId, const DevicePath& device) {
  const Link* target = link(centralId, device);
  if (!target || (target->state != PeripheralConnectionState::connecting &&
                  target->state != PeripheralConnectionState::connected)) {
    return;
  }
  const std::uint64_t epoch = nextEpoch_++;
  // When this ends the device's link, the end is reported once bluetoothd has ended it, so
  // that the host no longer counts the device as connected by then.
  const bool disconnects =
      releaseLink(centralId, device, [weak = weak_from_this(), centralId, device, epoch] {
        if (const auto world = weak.lock()) {
          world->finishCancel(centralId, device, epoch);
        }
      });
  Link& ending = centrals_.at(centralId).links[device];
  ending.state = PeripheralConnectionState::disconnecting;
  ending.epoch = epoch;
  if (!disconnects) {
    later(
        [centralId, device, epoch](World& world) { world.finishCancel(centralId, device, epoch); });
  }
}

void World::finishCancel(CentralId centralId, const DevicePath& device, std::uint64_t epoch) {
  Link* ending = link(centralId, device);
  if (!ending || ending->epoch != epoch ||
      ending->state != PeripheralConnectionState::disconnecting) {
    return;
  }
  centrals_.at(centralId).links.erase(device);
  callCentral(centralId, device,
              [](BluetoothCentralDelegate& delegate, BluetoothCentral& central,
                 const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                delegate.centralDidDisconnect(central, peripheral, std::nullopt);
              });
}

void World::deviceDisconnected(const DevicePath& device, const SystemError& reason) {
  const auto record = devices_.find(device);
  if (record != devices_.end()) {
    record->second.madeByUs = false;
  }
  // Waiting requests keep waiting, and links a central is cancelling report their own end.
  for (auto& [id, central] : centrals_) {
    const auto found = central.links.find(device);
    if (found == central.links.end() ||
        found->second.state != PeripheralConnectionState::connected) {
      continue;
    }
    const CentralId centralId = id;
    central.links.erase(found);
    later([centralId, device, reason](World& world) {
      world.callCentral(centralId, device,
                        [&](BluetoothCentralDelegate& delegate, BluetoothCentral& object,
                            const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                          delegate.centralDidDisconnect(object, peripheral, reason);
                        });
    });
  }
  if (record != devices_.end()) {
    for (auto& [handle, subscription] : record->second.subscriptions) {
      if (subscription.stream && bus_) {
        bus_->closeStream(*subscription.stream);
      }
    }
    record->second.subscriptions.clear();
    record->second.reads.clear();
    record->second.writeWithoutResponseInFlight = false;
  }
}

void World::deviceRemoved(const DevicePath& device) {
  deviceDisconnected(device, bluetoothHostError(BluetoothHostError::peripheralDisconnected));
  sessionHeard_.erase(device);
  for (auto& [id, central] : centrals_) {
    central.heard.erase(device);
  }
}

}  // namespace lumaro::platform::bluez_ble
