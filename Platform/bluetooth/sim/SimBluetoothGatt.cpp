#include "Platform/bluetooth/sim/SimBluetoothWorld.h"

#include <utility>

namespace lumaro::platform::sim_bluetooth {

namespace {

// The one-shot failure set for the characteristic, taken so that it hits one request only.
std::optional<SystemError> takeFailure(std::map<Handle, SystemError>& failures, Handle handle) {
  auto found = failures.find(handle);
  if (found == failures.end()) {
    return std::nullopt;
  }
  SystemError error = std::move(found->second);
  failures.erase(found);
  return error;
}

}  // namespace

// ---- Peripherals ----

Link* World::connectedLink(CentralId centralId, DeviceId deviceId) {
  Link* found = link(centralId, deviceId);
  if (!found || !device(deviceId) || found->state != PeripheralConnectionState::connected) {
    return nullptr;
  }
  return found;
}

std::optional<GattCharacteristic> World::characteristicSnapshot(CentralId centralId,
                                                                DeviceId deviceId,
                                                                Handle handle) const {
  const Link* source = link(centralId, deviceId);
  auto target = devices.find(deviceId);
  if (!source || target == devices.end()) {
    return std::nullopt;
  }
  const ServiceRecord* service = target->second.serviceOf(handle);
  if (!service) {
    return std::nullopt;
  }
  for (const auto& record : service->characteristics) {
    if (record.handle != handle) {
      continue;
    }
    GattCharacteristic snapshot;
    snapshot.handle = handle;
    snapshot.serviceUuid = service->uuid;
    snapshot.uuid = record.uuid;
    snapshot.properties = record.properties;
    snapshot.isNotifying = source->notifying.contains(handle);
    if (auto value = source->values.find(handle); value != source->values.end()) {
      snapshot.value = value->second;
    }
    return snapshot;
  }
  return std::nullopt;
}

std::optional<GattService> World::serviceSnapshot(CentralId centralId, DeviceId deviceId,
                                                  Handle handle) const {
  const Link* source = link(centralId, deviceId);
  auto target = devices.find(deviceId);
  if (!source || target == devices.end()) {
    return std::nullopt;
  }
  const ServiceRecord* record = target->second.service(handle);
  if (!record) {
    return std::nullopt;
  }
  GattService snapshot;
  snapshot.handle = handle;
  snapshot.uuid = record->uuid;
  if (source->characteristicsDiscoveredFor.contains(handle)) {
    snapshot.characteristics.emplace();
    for (const auto& characteristic : record->characteristics) {
      if (source->characteristics.contains(characteristic.handle)) {
        snapshot.characteristics->push_back(
            *characteristicSnapshot(centralId, deviceId, characteristic.handle));
      }
    }
  }
  return snapshot;
}

void World::discoverServices(CentralId centralId, DeviceId deviceId,
                             const std::optional<std::vector<Uuid>>& filter) {
  Link* source = connectedLink(centralId, deviceId);
  if (!source) {
    return;
  }
  DeviceRecord* target = device(deviceId);
  std::optional<SystemError> error = std::exchange(target->serviceDiscoveryFailure, {});
  std::vector<Handle> found;
  for (const auto& service : target->services) {
    if (inFilter(filter, service.uuid)) {
      found.push_back(service.handle);
    }
  }
  later([centralId, deviceId, epoch = source->epoch, error, found](World& world) {
    Link* live = world.liveLink(centralId, deviceId, epoch);
    if (!live) {
      return;
    }
    if (!error) {
      live->servicesDiscovered = true;
      live->services.insert(found.begin(), found.end());
    }
    world.callPeripheral(centralId, deviceId,
                         [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                           delegate.peripheralDidDiscoverServices(p, error);
                         });
  });
}

void World::discoverCharacteristics(CentralId centralId, DeviceId deviceId,
                                    const std::optional<std::vector<Uuid>>& filter,
                                    Handle serviceHandle) {
  Link* source = connectedLink(centralId, deviceId);
  if (!source || !source->services.contains(serviceHandle)) {
    return;
  }
  DeviceRecord* target = device(deviceId);
  std::optional<SystemError> error = std::exchange(target->characteristicDiscoveryFailure, {});
  std::vector<Handle> found;
  for (const auto& characteristic : target->service(serviceHandle)->characteristics) {
    if (inFilter(filter, characteristic.uuid)) {
      found.push_back(characteristic.handle);
    }
  }
  later([centralId, deviceId, serviceHandle, epoch = source->epoch, error, found](World& world) {
    Link* live = world.liveLink(centralId, deviceId, epoch);
    if (!live) {
      return;
    }
    if (!error) {
      live->characteristicsDiscoveredFor.insert(serviceHandle);
      live->characteristics.insert(found.begin(), found.end());
    }
    const auto service = world.serviceSnapshot(centralId, deviceId, serviceHandle);
    world.callPeripheral(centralId, deviceId,
                         [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                           delegate.peripheralDidDiscoverCharacteristics(p, *service, error);
                         });
  });
}

void World::read(CentralId centralId, DeviceId deviceId, Handle handle) {
  Link* source = connectedLink(centralId, deviceId);
  if (!source || !source->characteristics.contains(handle)) {
    return;
  }
  DeviceRecord* target = device(deviceId);
  std::optional<SystemError> error = takeFailure(target->readFailures, handle);
  if (!error && !target->characteristic(handle)->properties.contains(GattProperty::read)) {
    error = bluetoothAttributeError(GattAttributeError::readNotPermitted);
  }
  std::optional<Bytes> value = target->characteristic(handle)->value;
  later([centralId, deviceId, handle, epoch = source->epoch, error, value](World& world) {
    Link* live = world.liveLink(centralId, deviceId, epoch);
    DeviceRecord* reached = world.device(deviceId);
    if (!live || !reached) {
      return;
    }
    ++reached->reads[handle];
    reached->readReceived.emit(handle, error ? std::nullopt : value);
    live = world.liveLink(centralId, deviceId, epoch);
    if (!live) {
      return;
    }
    if (!error) {
      live->values[handle] = value;
    }
    const auto characteristic = world.characteristicSnapshot(centralId, deviceId, handle);
    world.callPeripheral(centralId, deviceId,
                         [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                           delegate.peripheralDidUpdateValue(p, *characteristic, error);
                         });
  });
}

void World::setNotify(CentralId centralId, DeviceId deviceId, Handle handle, bool enabled) {
  Link* source = connectedLink(centralId, deviceId);
  if (!source || !source->characteristics.contains(handle)) {
    return;
  }
  DeviceRecord* target = device(deviceId);
  std::optional<SystemError> error = takeFailure(target->subscriptionFailures, handle);
  if (!error && !target->characteristic(handle)->properties.canSubscribe()) {
    error = bluetoothAttributeError(GattAttributeError::requestNotSupported);
  }
  Duration delay{};
  if (auto slow = target->subscriptionDelays.find(handle);
      slow != target->subscriptionDelays.end()) {
    delay = slow->second;
    target->subscriptionDelays.erase(slow);
  }
  later(
      [centralId, deviceId, handle, enabled, epoch = source->epoch, error](World& world) {
        if (!world.liveLink(centralId, deviceId, epoch)) {
          return;
        }
        if (!error) {
          world.setNotifying(centralId, deviceId, handle, enabled);
        }
        const auto characteristic = world.characteristicSnapshot(centralId, deviceId, handle);
        if (!characteristic) {
          return;  // the device reacted by ending the link
        }
        world.callPeripheral(centralId, deviceId,
                             [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                               delegate.peripheralDidUpdateNotificationState(p, *characteristic,
                                                                             error);
                             });
      },
      delay);
}

void World::write(CentralId centralId, DeviceId deviceId, Handle handle, Bytes value,
                  GattWriteType type) {
  Link* source = connectedLink(centralId, deviceId);
  if (!source || !source->characteristics.contains(handle)) {
    return;
  }
  DeviceRecord* target = device(deviceId);
  const GattProperties properties = target->characteristic(handle)->properties;
  std::optional<SystemError> error = takeFailure(target->writeFailures, handle);
  if (!error && type == GattWriteType::withResponse && !properties.contains(GattProperty::write)) {
    error = bluetoothAttributeError(GattAttributeError::writeNotPermitted);
  }
  const std::size_t index = target->writes.size();
  target->writes.push_back(SimPeripheral::Write{handle, value, type, false});
  if (type == GattWriteType::withoutResponse &&
      (error || !properties.contains(GattProperty::writeWithoutResponse) || !target->writeRoom)) {
    return;
  }
  later([centralId, deviceId, handle, index, type, epoch = source->epoch, error,
         value = std::move(value)](World& world) {
    DeviceRecord* reached = world.device(deviceId);
    if (!world.liveLink(centralId, deviceId, epoch) || !reached) {
      return;
    }
    if (!error) {
      reached->writes.at(index).delivered = true;
      reached->writeReceived.emit(handle, value, type);
    }
    if (type == GattWriteType::withoutResponse || !world.liveLink(centralId, deviceId, epoch)) {
      return;
    }
    const auto characteristic = world.characteristicSnapshot(centralId, deviceId, handle);
    world.callPeripheral(centralId, deviceId,
                         [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                           delegate.peripheralDidWriteValue(p, *characteristic, error);
                         });
  });
}

void World::setNotifying(CentralId centralId, DeviceId deviceId, Handle handle, bool enabled) {
  Link* target = link(centralId, deviceId);
  if (!target || target->notifying.contains(handle) == enabled) {
    return;
  }
  const bool before = anySubscribed(deviceId, handle);
  if (enabled) {
    target->notifying.insert(handle);
  } else {
    target->notifying.erase(handle);
  }
  const bool after = anySubscribed(deviceId, handle);
  DeviceRecord* owner = device(deviceId);
  if (before != after && owner) {
    owner->subscriptionChanged.emit(handle, after);
  }
}

bool World::anySubscribed(DeviceId deviceId, Handle handle) const {
  for (const auto& [id, record] : centrals) {
    auto found = record.links.find(deviceId);
    if (found != record.links.end() && found->second.notifying.contains(handle)) {
      return true;
    }
  }
  return false;
}

// ---- Device side ----

void World::forEachConnection(DeviceId deviceId,
                              const std::function<void(CentralId, Link&)>& visit) {
  for (CentralId id : keysOf(centrals)) {
    Link* target = link(id, deviceId);
    if (target && target->state == PeripheralConnectionState::connected) {
      visit(id, *target);
    }
  }
}

void World::nameChanged(DeviceId deviceId) {
  forEachConnection(deviceId, [this, deviceId](CentralId id, Link& connection) {
    later([id, deviceId, epoch = connection.epoch](World& world) {
      if (world.liveLink(id, deviceId, epoch)) {
        world.callPeripheral(id, deviceId,
                             [](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                               delegate.peripheralDidUpdateName(p);
                             });
      }
    });
  });
}

std::size_t World::notify(DeviceId deviceId, Handle handle, const Bytes& value) {
  DeviceRecord* source = device(deviceId);
  if (!source || !source->characteristic(handle)) {
    return 0;
  }
  source->characteristic(handle)->value = value;
  std::size_t reached = 0;
  forEachConnection(deviceId, [&](CentralId id, Link& connection) {
    if (!connection.notifying.contains(handle)) {
      return;
    }
    ++reached;
    later([id, deviceId, handle, epoch = connection.epoch, value](World& world) {
      Link* live = world.liveLink(id, deviceId, epoch);
      if (!live || !live->notifying.contains(handle)) {
        return;
      }
      live->values[handle] = value;
      const auto characteristic = world.characteristicSnapshot(id, deviceId, handle);
      world.callPeripheral(id, deviceId,
                           [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                             delegate.peripheralDidUpdateValue(p, *characteristic, std::nullopt);
                           });
    });
  });
  return reached;
}

void World::stopNotifying(DeviceId deviceId, Handle handle) {
  forEachConnection(deviceId, [this, deviceId, handle](CentralId id, Link& connection) {
    if (!connection.notifying.contains(handle)) {
      return;
    }
    later([id, deviceId, handle, epoch = connection.epoch](World& world) {
      if (!world.liveLink(id, deviceId, epoch)) {
        return;
      }
      const auto characteristic = world.characteristicSnapshot(id, deviceId, handle);
      world.callPeripheral(
          id, deviceId, [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
            delegate.peripheralDidUpdateNotificationState(p, *characteristic, std::nullopt);
          });
    });
    setNotifying(id, deviceId, handle, false);  // last: the device may react
  });
}

void World::writeRoomReturned(DeviceId deviceId) {
  forEachConnection(deviceId, [this, deviceId](CentralId id, Link& connection) {
    later([id, deviceId, epoch = connection.epoch](World& world) {
      if (world.liveLink(id, deviceId, epoch)) {
        world.callPeripheral(id, deviceId,
                             [](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                               delegate.peripheralIsReadyToSendWriteWithoutResponse(p);
                             });
      }
    });
  });
}

// ---- Peripheral objects ----

std::optional<std::string> SimPeripheralObject::name() const {
  auto world = world_.lock();
  DeviceRecord* target = world ? world->device(device_) : nullptr;
  return target ? target->name : std::nullopt;
}

PeripheralConnectionState SimPeripheralObject::state() const {
  auto world = world_.lock();
  const Link* target = world ? std::as_const(*world).link(central_, device_) : nullptr;
  return target ? target->state : PeripheralConnectionState::disconnected;
}

bool SimPeripheralObject::isBonded() const {
  auto world = world_.lock();
  DeviceRecord* target = world ? world->device(device_) : nullptr;
  return target && target->bonded;
}

std::optional<std::vector<GattService>> SimPeripheralObject::services() const {
  auto world = world_.lock();
  const Link* target = world ? std::as_const(*world).link(central_, device_) : nullptr;
  if (!target || !target->servicesDiscovered) {
    return std::nullopt;
  }
  std::vector<GattService> services;
  for (const auto& record : world->devices.at(device_).services) {
    if (target->services.contains(record.handle)) {
      services.push_back(*world->serviceSnapshot(central_, device_, record.handle));
    }
  }
  return services;
}

void SimPeripheralObject::discoverServices(const std::optional<std::vector<Uuid>>& services) {
  if (auto world = world_.lock()) {
    world->discoverServices(central_, device_, services);
  }
}

void SimPeripheralObject::discoverCharacteristics(
    const std::optional<std::vector<Uuid>>& characteristics, const GattService& service) {
  if (auto world = world_.lock()) {
    world->discoverCharacteristics(central_, device_, characteristics, service.handle);
  }
}

void SimPeripheralObject::readValue(const GattCharacteristic& characteristic) {
  if (auto world = world_.lock()) {
    world->read(central_, device_, characteristic.handle);
  }
}

void SimPeripheralObject::setNotifyValue(bool enabled, const GattCharacteristic& characteristic) {
  if (auto world = world_.lock()) {
    world->setNotify(central_, device_, characteristic.handle, enabled);
  }
}

void SimPeripheralObject::writeValue(std::span<const std::uint8_t> value,
                                     const GattCharacteristic& characteristic, GattWriteType type) {
  if (auto world = world_.lock()) {
    world->write(central_, device_, characteristic.handle, Bytes(value.begin(), value.end()), type);
  }
}

bool SimPeripheralObject::canSendWriteWithoutResponse() const {
  auto world = world_.lock();
  if (!world || state() != PeripheralConnectionState::connected) {
    return false;
  }
  DeviceRecord* target = world->device(device_);
  return target && target->writeRoom;
}

}  // namespace lumaro::platform::sim_bluetooth
