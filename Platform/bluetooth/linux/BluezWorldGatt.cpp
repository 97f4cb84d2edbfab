#include "Platform/bluetooth/linux/BluezWorld.h"

// The GATT exchange: services once bluetoothd has resolved them, characteristics, reads and
// writes, with one write without response in flight per device. Notifications are in
// BluezWorldNotifications.cpp.

#include <algorithm>

#include "Platform/bluetooth/linux/BluezTranslation.h"

namespace lumaro::platform::bluez_ble {

namespace {

bool wanted(const std::optional<std::vector<Uuid>>& filter, const Uuid& uuid) {
  return !filter || std::find(filter->begin(), filter->end(), uuid) != filter->end();
}

using Outcome = BluezBus::CallOutcome;

SystemError failure(const Outcome& outcome, BluezOperation operation) {
  return bluezCallError(outcome.error().name, outcome.error().message, operation);
}

}  // namespace

// ---- Snapshots ----

std::optional<GattCharacteristic> World::characteristicSnapshot(CentralId centralId,
                                                                const DevicePath& device,
                                                                Handle handle) const {
  const Link* source = link(centralId, device);
  const auto entry = characteristicOf(device, handle);
  if (!source || !entry || !source->characteristics.contains(handle)) {
    return std::nullopt;
  }
  GattCharacteristic snapshot;
  snapshot.handle = handle;
  snapshot.serviceUuid = entry->serviceUuid;
  snapshot.uuid = entry->uuid;
  snapshot.properties = entry->properties;
  snapshot.isNotifying = source->notifying.contains(handle);
  if (const auto value = source->values.find(handle); value != source->values.end()) {
    snapshot.value = value->second;
  }
  return snapshot;
}

std::optional<GattService> World::serviceSnapshot(CentralId centralId, const DevicePath& device,
                                                  Handle handle) const {
  const Link* source = link(centralId, device);
  if (!source || !source->services.contains(handle)) {
    return std::nullopt;
  }
  for (const ServiceEntry& entry : servicesOf(device)) {
    if (entry.handle != handle) {
      continue;
    }
    GattService snapshot;
    snapshot.handle = handle;
    snapshot.uuid = entry.uuid;
    if (source->characteristicsDiscoveredFor.contains(handle)) {
      snapshot.characteristics.emplace();
      for (const CharacteristicEntry& characteristic : characteristicsOf(device, handle)) {
        if (const auto known = characteristicSnapshot(centralId, device, characteristic.handle)) {
          snapshot.characteristics->push_back(*known);
        }
      }
    }
    return snapshot;
  }
  return std::nullopt;
}

std::optional<std::vector<GattService>> World::services(CentralId centralId,
                                                        const DevicePath& device) const {
  const Link* source = link(centralId, device);
  if (!source || !source->servicesDiscovered ||
      source->state != PeripheralConnectionState::connected) {
    return std::nullopt;
  }
  std::vector<GattService> found;
  for (const ServiceEntry& entry : servicesOf(device)) {
    if (const auto snapshot = serviceSnapshot(centralId, device, entry.handle)) {
      found.push_back(*snapshot);
    }
  }
  return found;
}

// ---- Discovery ----

void World::discoverServices(CentralId centralId, const DevicePath& device,
                             const std::optional<std::vector<Uuid>>& filter) {
  Link* source = connectedLink(centralId, device);
  if (!source) {
    return;
  }
  const BluezProperties* properties = deviceProperties(device);
  if (!properties || !boolProperty(*properties, "ServicesResolved").value_or(false)) {
    source->waitingServiceDiscovery = filter;  // bluetoothd is still resolving them
    return;
  }
  later([centralId, device, epoch = source->epoch, filter](World& world) {
    world.deliverServices(centralId, device, epoch, filter);
  });
}

void World::servicesResolved(const DevicePath& device) {
  for (auto& [id, central] : centrals_) {
    const auto found = central.links.find(device);
    if (found == central.links.end() || !found->second.waitingServiceDiscovery) {
      continue;
    }
    auto filter = std::move(*found->second.waitingServiceDiscovery);
    found->second.waitingServiceDiscovery.reset();
    later([id, device, epoch = found->second.epoch, filter](World& world) {
      world.deliverServices(id, device, epoch, filter);
    });
  }
}

void World::deliverServices(CentralId centralId, const DevicePath& device, std::uint64_t epoch,
                            std::optional<std::vector<Uuid>> filter) {
  Link* live = liveLink(centralId, device, epoch);
  if (!live) {
    return;
  }
  live->servicesDiscovered = true;
  for (const ServiceEntry& service : servicesOf(device)) {
    if (wanted(filter, service.uuid)) {
      live->services.insert(service.handle);
    }
  }
  callPeripheral(centralId, device,
                 [](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& peripheral) {
                   delegate.peripheralDidDiscoverServices(peripheral, std::nullopt);
                 });
}

void World::discoverCharacteristics(CentralId centralId, const DevicePath& device,
                                    const std::optional<std::vector<Uuid>>& filter,
                                    Handle service) {
  Link* source = connectedLink(centralId, device);
  if (!source || !source->services.contains(service)) {
    return;
  }
  later([centralId, device, service, filter, epoch = source->epoch](World& world) {
    Link* live = world.liveLink(centralId, device, epoch);
    if (!live) {
      return;
    }
    live->characteristicsDiscoveredFor.insert(service);
    for (const CharacteristicEntry& characteristic : world.characteristicsOf(device, service)) {
      if (wanted(filter, characteristic.uuid)) {
        live->characteristics.insert(characteristic.handle);
      }
    }
    const auto snapshot = world.serviceSnapshot(centralId, device, service);
    if (!snapshot) {
      return;  // the service left with its device
    }
    world.callPeripheral(
        centralId, device, [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
          delegate.peripheralDidDiscoverCharacteristics(p, *snapshot, std::nullopt);
        });
  });
}

// ---- Reads ----

void World::read(CentralId centralId, const DevicePath& device, Handle handle) {
  Link* source = connectedLink(centralId, device);
  const auto entry = characteristicOf(device, handle);
  if (!source || !entry || !source->characteristics.contains(handle)) {
    return;
  }
  const std::uint64_t epoch = source->epoch;
  if (entry->path.empty()) {
    later([centralId, device, handle, epoch](World& world) {
      const BluezProperties* battery =
          interfaceOf(world.bus_->objects(), device, kBluezBatteryInterface);
      const auto percentage = battery ? integerProperty(*battery, "Percentage") : std::nullopt;
      world.readAnswered(
          centralId, device, handle, epoch,
          percentage ? Outcome(BluezBus::Reply{Bytes{static_cast<std::uint8_t>(*percentage)}, {}})
                     : Outcome(unexpected(
                           BluezBus::CallError{"org.bluez.Error.Failed", "No battery level"})));
    });
    return;
  }
  ++devices_[device].reads[handle].count;
  bus_->call({.path = entry->path,
              .interface = kBluezCharacteristicInterface,
              .member = "ReadValue",
              .arguments = BluezBus::EmptyOptions{},
              .shape = BluezBus::ReplyShape::bytes},
             [weak = weak_from_this(), centralId, device, handle, epoch](const Outcome& outcome) {
               if (const auto world = weak.lock()) {
                 world->readAnswered(centralId, device, handle, epoch, outcome);
               }
             });
}

void World::readAnswered(CentralId centralId, const DevicePath& device, Handle handle,
                         std::uint64_t epoch, const Outcome& outcome) {
  // The Value changes that arrived while the read was under way were notifications, but one:
  // bluetoothd announces what it read as a Value change of its own before it answers.
  const auto record = devices_.find(device);
  if (record != devices_.end()) {
    if (const auto reads = record->second.reads.find(handle); reads != record->second.reads.end()) {
      std::vector<Bytes> held = std::move(reads->second.held);
      reads->second.held.clear();
      if (outcome && outcome->bytes) {
        if (const auto own = std::find(held.begin(), held.end(), *outcome->bytes);
            own != held.end()) {
          held.erase(own);
        }
      }
      if (--reads->second.count <= 0) {
        record->second.reads.erase(reads);
      }
      for (const Bytes& value : held) {
        notified(device, handle, value);
      }
    }
  }
  if (!connectedLink(centralId, device)) {
    return;
  }
  std::optional<SystemError> error;
  std::optional<Bytes> value;
  if (outcome) {
    value = outcome->bytes.value_or(Bytes{});
  } else {
    error = failure(outcome, BluezOperation::read);
  }
  later([centralId, device, handle, epoch, error, value](World& world) {
    Link* live = world.liveLink(centralId, device, epoch);
    if (!live) {
      return;
    }
    if (value) {
      live->values[handle] = *value;
    }
    const auto characteristic = world.characteristicSnapshot(centralId, device, handle);
    if (!characteristic) {
      return;
    }
    world.callPeripheral(centralId, device,
                         [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                           delegate.peripheralDidUpdateValue(p, *characteristic, error);
                         });
  });
}

// ---- Writes ----

void World::write(CentralId centralId, const DevicePath& device, Handle handle, Bytes value,
                  GattWriteType type) {
  Link* source = connectedLink(centralId, device);
  const auto entry = characteristicOf(device, handle);
  if (!source || !entry || !source->characteristics.contains(handle)) {
    return;
  }
  const std::uint64_t epoch = source->epoch;
  if (type == GattWriteType::withoutResponse) {
    DeviceRecord& record = devices_[device];
    if (!entry->properties.contains(GattProperty::writeWithoutResponse) || entry->path.empty()) {
      return;
    }
    if (record.writeWithoutResponseInFlight) {
      source->wantsWriteRoom = true;
      return;  // dropped: one write without response at a time
    }
    record.writeWithoutResponseInFlight = true;
    bus_->call({.path = entry->path,
                .interface = kBluezCharacteristicInterface,
                .member = "WriteValue",
                .arguments = BluezBus::WriteArguments{std::move(value), "command"}},
               [weak = weak_from_this(), device](const Outcome&) {
                 if (const auto world = weak.lock()) {
                   world->writeWithoutResponseAnswered(device);
                 }
               });
    return;
  }
  const auto answered = [weak = weak_from_this(), centralId, device, handle,
                         epoch](std::optional<SystemError> error) {
    const auto world = weak.lock();
    if (!world) {
      return;
    }
    world->later([centralId, device, handle, epoch, error](World& current) {
      if (!current.liveLink(centralId, device, epoch)) {
        return;
      }
      const auto characteristic = current.characteristicSnapshot(centralId, device, handle);
      if (!characteristic) {
        return;
      }
      current.callPeripheral(centralId, device,
                             [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                               delegate.peripheralDidWriteValue(p, *characteristic, error);
                             });
    });
  };
  if (!entry->properties.contains(GattProperty::write) || entry->path.empty()) {
    answered(bluetoothAttributeError(GattAttributeError::writeNotPermitted));
    return;
  }
  bus_->call(
      {.path = entry->path,
       .interface = kBluezCharacteristicInterface,
       .member = "WriteValue",
       .arguments = BluezBus::WriteArguments{std::move(value), "request"}},
      [answered](const Outcome& outcome) {
        answered(outcome ? std::nullopt : std::optional(failure(outcome, BluezOperation::write)));
      });
}

bool World::canSendWriteWithoutResponse(CentralId centralId, const DevicePath& device) {
  Link* source = connectedLink(centralId, device);
  if (!source) {
    return false;
  }
  const auto record = devices_.find(device);
  if (record != devices_.end() && record->second.writeWithoutResponseInFlight) {
    source->wantsWriteRoom = true;
    return false;
  }
  return true;
}

void World::writeWithoutResponseAnswered(const DevicePath& device) {
  const auto record = devices_.find(device);
  if (record == devices_.end()) {
    return;
  }
  record->second.writeWithoutResponseInFlight = false;
  for (auto& [id, central] : centrals_) {
    const auto found = central.links.find(device);
    if (found == central.links.end() || !found->second.wantsWriteRoom ||
        found->second.state != PeripheralConnectionState::connected) {
      continue;
    }
    found->second.wantsWriteRoom = false;
    later([id, device, epoch = found->second.epoch](World& world) {
      if (world.liveLink(id, device, epoch)) {
        world.callPeripheral(id, device,
                             [](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                               delegate.peripheralIsReadyToSendWriteWithoutResponse(p);
                             });
      }
    });
  }
}

}  // namespace lumaro::platform::bluez_ble
