#include "Platform/bluetooth/linux/BluezWorld.h"

#include <algorithm>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Platform/bluetooth/linux/BluezTranslation.h"

namespace lumaro::platform::bluez_ble {

namespace {

template <class Map>
std::vector<typename Map::key_type> keysOf(const Map& map) {
  std::vector<typename Map::key_type> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) {
    keys.push_back(entry.first);
  }
  return keys;
}

}  // namespace

World::World(MainQueue& queue, BluezBus& bus) : queue_(queue), bus_(&bus) {}

void World::attach() {
  busUpdates_ = bus_->subscribe([this](const BluezUpdate& update) { updated(update); });
  hostState_ = hostState();
  adapter_ = adapterPath();
}

void World::detach() {
  busUpdates_.reset();
  shutDown();
  bus_ = nullptr;
  hostState_ = BluetoothCentralState::unsupported;
  for (auto& [id, record] : centrals_) {
    record.reported = BluetoothCentralState::unsupported;
  }
}

// ---- Lookups ----

CentralRecord* World::central(CentralId id) {
  const auto found = centrals_.find(id);
  return found == centrals_.end() ? nullptr : &found->second;
}

Link* World::link(CentralId centralId, const DevicePath& device) {
  return const_cast<Link*>(std::as_const(*this).link(centralId, device));
}

const Link* World::link(CentralId centralId, const DevicePath& device) const {
  const auto record = centrals_.find(centralId);
  if (record == centrals_.end()) {
    return nullptr;
  }
  const auto found = record->second.links.find(device);
  return found == record->second.links.end() ? nullptr : &found->second;
}

Link* World::connectedLink(CentralId centralId, const DevicePath& device) {
  Link* found = link(centralId, device);
  return found && found->state == PeripheralConnectionState::connected && usable(centralId)
             ? found
             : nullptr;
}

Link* World::liveLink(CentralId centralId, const DevicePath& device, std::uint64_t epoch) {
  Link* found = connectedLink(centralId, device);
  return found && found->epoch == epoch ? found : nullptr;
}

std::shared_ptr<PeripheralObject> World::peripheralFor(CentralId centralId,
                                                       const DevicePath& device) {
  CentralRecord* record = central(centralId);
  if (!record) {
    return nullptr;
  }
  auto& object = record->peripherals[device];
  if (!object) {
    const auto identifier = identifierOf(device);
    if (!identifier) {
      record->peripherals.erase(device);
      return nullptr;
    }
    object = std::make_shared<PeripheralObject>(weak_from_this(), centralId, device, *identifier);
  }
  return object;
}

bool World::usable(CentralId centralId) const {
  const auto record = centrals_.find(centralId);
  return bus_ && record != centrals_.end() &&
         record->second.reported == BluetoothCentralState::poweredOn &&
         hostState_ == BluetoothCentralState::poweredOn;
}

std::uint64_t World::renewEpoch(Link& target) {
  target.epoch = nextEpoch_++;
  return target.epoch;
}

// ---- Delivery ----

void World::later(std::function<void(World&)> work) {
  queue_.post([weak = weak_from_this(), work = std::move(work)] {
    if (auto world = weak.lock()) {
      work(*world);
    }
  });
}

void World::callCentral(
    CentralId centralId,
    const std::function<void(BluetoothCentralDelegate&, BluetoothCentral&)>& call) {
  CentralRecord* record = central(centralId);
  if (record && record->delegate) {
    call(*record->delegate, *record->object);
  }
}

void World::callCentral(
    CentralId centralId, const DevicePath& device,
    const std::function<void(BluetoothCentralDelegate&, BluetoothCentral&,
                             const std::shared_ptr<BluetoothPeripheral>&)>& call) {
  CentralRecord* record = central(centralId);
  if (!record || !record->delegate) {
    return;
  }
  // Held here so the object outlives the call even when the delegate destroys the central.
  std::shared_ptr<BluetoothPeripheral> peripheral = peripheralFor(centralId, device);
  if (peripheral) {
    call(*record->delegate, *record->object, peripheral);
  }
}

void World::callPeripheral(
    CentralId centralId, const DevicePath& device,
    const std::function<void(BluetoothPeripheralDelegate&, BluetoothPeripheral&)>& call) {
  CentralRecord* record = central(centralId);
  if (!record) {
    return;
  }
  const auto found = record->peripherals.find(device);
  if (found == record->peripherals.end() || !found->second->delegate()) {
    return;
  }
  std::shared_ptr<PeripheralObject> peripheral = found->second;
  call(*peripheral->delegate(), *peripheral);
}

// ---- Centrals and the host's state ----

CentralId World::addCentral(BluetoothCentral& object, BluetoothCentralDelegate* delegate) {
  const CentralId id = nextCentral_++;
  CentralRecord& record = centrals_[id];
  record.object = &object;
  record.delegate = delegate;
  announceState(id);
  return id;
}

void World::removeCentral(CentralId id) {
  CentralRecord* record = central(id);
  if (!record) {
    return;
  }
  for (const DevicePath& device : keysOf(record->links)) {
    releaseLink(id, device);
  }
  centrals_.erase(id);
  updateDiscovery();
}

void World::announceState(CentralId centralId) {
  if (hostState_ == BluetoothCentralState::unknown) {
    return;
  }
  later([centralId](World& world) {
    CentralRecord* record = world.central(centralId);
    if (!record || record->reported == world.hostState_ ||
        world.hostState_ == BluetoothCentralState::unknown) {
      return;
    }
    record->reported = world.hostState_;
    world.callCentral(centralId, [](BluetoothCentralDelegate& delegate, BluetoothCentral& central) {
      delegate.centralDidUpdateState(central);
    });
  });
}

void World::shutDown() {
  for (auto& [id, record] : centrals_) {
    record.scanning = false;
    record.heard.clear();
    record.links.clear();
  }
  for (auto& [path, device] : devices_) {
    for (auto& [handle, subscription] : device.subscriptions) {
      if (subscription.stream && bus_) {
        bus_->closeStream(*subscription.stream);
      }
    }
  }
  devices_.clear();
  discovering_ = false;
  discoveryBusy_ = false;
  ++discoveryGeneration_;
  appliedFilter_.reset();
  sessionHeard_.clear();
  sessionActive_ = false;
}

void World::updated(const BluezUpdate& update) {
  const BluetoothCentralState before = hostState_;
  const auto adapterBefore = adapter_;
  hostState_ = hostState();
  adapter_ = adapterPath();
  if (before == BluetoothCentralState::poweredOn &&
      (hostState_ != BluetoothCentralState::poweredOn || adapter_ != adapterBefore)) {
    shutDown();
  }
  if (before == BluetoothCentralState::poweredOn &&
      hostState_ == BluetoothCentralState::poweredOn && adapter_ != adapterBefore) {
    // Another adapter took over: as after a reset, the old one's scans and links are gone.
    for (CentralId id : keysOf(centrals_)) {
      later([id](World& world) {
        CentralRecord* record = world.central(id);
        if (!record || record->reported != BluetoothCentralState::poweredOn) {
          return;
        }
        record->reported = BluetoothCentralState::resetting;
        world.callCentral(id, [](BluetoothCentralDelegate& delegate, BluetoothCentral& central) {
          delegate.centralDidUpdateState(central);
        });
      });
      announceState(id);
    }
    return;
  }
  if (hostState_ != before) {
    for (CentralId id : keysOf(centrals_)) {
      announceState(id);
    }
  }
  if (hostState_ != BluetoothCentralState::poweredOn || before != hostState_) {
    return;
  }
  if (const auto* added = std::get_if<BluezInterfacesAdded>(&update)) {
    if (added->interfaces.contains(kBluezDeviceInterface) && deviceProperties(added->path)) {
      heard(added->path);
    }
  } else if (const auto* removed = std::get_if<BluezInterfacesRemoved>(&update)) {
    if (std::find(removed->interfaces.begin(), removed->interfaces.end(), kBluezDeviceInterface) !=
        removed->interfaces.end()) {
      deviceRemoved(removed->path);
    }
  } else if (const auto* changed = std::get_if<BluezPropertiesChanged>(&update)) {
    if (changed->interface == kBluezDeviceInterface) {
      deviceChanged(changed->path, *changed);
    } else if (changed->interface == kBluezCharacteristicInterface) {
      characteristicChanged(*changed);
    } else if (changed->interface == kBluezBatteryInterface &&
               changed->changed.contains("Percentage")) {
      batteryChanged(changed->path);
    }
  }
}

void World::deviceChanged(const DevicePath& device, const BluezPropertiesChanged& change) {
  if (!deviceProperties(device)) {
    return;
  }
  const auto touched = [&change](std::string_view name) {
    return change.changed.contains(name) ||
           std::find(change.invalidated.begin(), change.invalidated.end(), name) !=
               change.invalidated.end();
  };
  if (change.changed.contains("RSSI")) {
    heard(device);
  } else if ((touched("Name") || touched("UUIDs")) && sessionHeard_.contains(device)) {
    for (const auto& [id, record] : centrals_) {
      if (record.scanning) {
        later([id, device](World& world) { world.reportAdvertisement(id, device); });
      }
    }
  }
  if (touched("Name")) {
    for (const auto& [id, record] : centrals_) {
      const auto found = record.links.find(device);
      if (found == record.links.end() ||
          found->second.state != PeripheralConnectionState::connected) {
        continue;
      }
      later([id, device, epoch = found->second.epoch](World& world) {
        if (world.liveLink(id, device, epoch)) {
          world.callPeripheral(
              id, device,
              [](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& peripheral) {
                delegate.peripheralDidUpdateName(peripheral);
              });
        }
      });
    }
  }
  if (const auto connected = boolProperty(change.changed, "Connected"); connected && !*connected) {
    deviceDisconnected(device, bluetoothHostError(BluetoothHostError::peripheralDisconnected));
  }
  if (boolProperty(change.changed, "ServicesResolved").value_or(false)) {
    servicesResolved(device);
  }
}

void World::characteristicChanged(const BluezPropertiesChanged& change) {
  const auto at = characteristicAt(change.path);
  if (!at || !deviceProperties(at->first)) {
    return;
  }
  const auto& [device, handle] = *at;
  const auto record = devices_.find(device);
  if (record == devices_.end()) {
    return;
  }
  const auto subscription = record->second.subscriptions.find(handle);
  if (subscription == record->second.subscriptions.end() || subscription->second.acquired ||
      subscription->second.state != NotifySubscription::State::on) {
    return;  // Value changes are notifications only while StartNotify holds them on
  }
  if (const Bytes* value = bytesProperty(change.changed, "Value")) {
    valueChanged(device, handle, *value);
  }
  if (const auto notifying = boolProperty(change.changed, "Notifying"); notifying && !*notifying) {
    subscriptionEnded(device, handle, subscription->second.generation);
  }
}

// ---- Peripheral objects ----

std::optional<std::string> PeripheralObject::name() const {
  const auto world = world_.lock();
  return world ? world->nameOf(device_) : std::nullopt;
}

PeripheralConnectionState PeripheralObject::state() const {
  const auto world = world_.lock();
  const Link* found = world ? std::as_const(*world).link(central_, device_) : nullptr;
  return found ? found->state : PeripheralConnectionState::disconnected;
}

bool PeripheralObject::isBonded() const {
  const auto world = world_.lock();
  return world && world->isBonded(device_);
}

std::optional<std::vector<GattService>> PeripheralObject::services() const {
  const auto world = world_.lock();
  return world ? world->services(central_, device_) : std::nullopt;
}

void PeripheralObject::discoverServices(const std::optional<std::vector<Uuid>>& services) {
  if (const auto world = world_.lock()) {
    world->discoverServices(central_, device_, services);
  }
}

void PeripheralObject::discoverCharacteristics(
    const std::optional<std::vector<Uuid>>& characteristics, const GattService& service) {
  if (const auto world = world_.lock()) {
    world->discoverCharacteristics(central_, device_, characteristics, service.handle);
  }
}

void PeripheralObject::readValue(const GattCharacteristic& characteristic) {
  if (const auto world = world_.lock()) {
    world->read(central_, device_, characteristic.handle);
  }
}

void PeripheralObject::setNotifyValue(bool enabled, const GattCharacteristic& characteristic) {
  if (const auto world = world_.lock()) {
    world->setNotify(central_, device_, characteristic.handle, enabled);
  }
}

void PeripheralObject::writeValue(std::span<const std::uint8_t> value,
                                  const GattCharacteristic& characteristic, GattWriteType type) {
  if (const auto world = world_.lock()) {
    world->write(central_, device_, characteristic.handle, Bytes(value.begin(), value.end()), type);
  }
}

bool PeripheralObject::canSendWriteWithoutResponse() const {
  const auto world = world_.lock();
  return world && world->canSendWriteWithoutResponse(central_, device_);
}

}  // namespace lumaro::platform::bluez_ble
