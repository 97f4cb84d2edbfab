#include "Platform/bluetooth/sim/SimBluetoothWorld.h"

#include <algorithm>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"

namespace lumaro::platform::sim_bluetooth {

namespace {

bool advertises(const AdvertisementData& advertisement,
                const std::optional<std::vector<Uuid>>& filter) {
  if (!filter) {
    return true;
  }
  return std::any_of(advertisement.serviceUuids.begin(), advertisement.serviceUuids.end(),
                     [&](const Uuid& uuid) { return inFilter(filter, uuid); });
}

}  // namespace

bool inFilter(const std::optional<std::vector<Uuid>>& filter, const Uuid& uuid) {
  return !filter || std::find(filter->begin(), filter->end(), uuid) != filter->end();
}

// ---- Records ----

const ServiceRecord* DeviceRecord::service(Handle handle) const {
  for (const auto& service : services) {
    if (service.handle == handle) {
      return &service;
    }
  }
  return nullptr;
}

CharacteristicRecord* DeviceRecord::characteristic(Handle handle) {
  for (auto& service : services) {
    for (auto& characteristic : service.characteristics) {
      if (characteristic.handle == handle) {
        return &characteristic;
      }
    }
  }
  return nullptr;
}

const ServiceRecord* DeviceRecord::serviceOf(Handle characteristic) const {
  for (const auto& service : services) {
    for (const auto& candidate : service.characteristics) {
      if (candidate.handle == characteristic) {
        return &service;
      }
    }
  }
  return nullptr;
}

// ---- Lookups ----

CentralRecord* World::central(CentralId id) {
  auto found = centrals.find(id);
  return found == centrals.end() ? nullptr : &found->second;
}

DeviceRecord* World::device(DeviceId id) {
  auto found = devices.find(id);
  return found == devices.end() ? nullptr : &found->second;
}

Link* World::link(CentralId centralId, DeviceId deviceId) {
  return const_cast<Link*>(std::as_const(*this).link(centralId, deviceId));
}

const Link* World::link(CentralId centralId, DeviceId deviceId) const {
  auto record = centrals.find(centralId);
  if (record == centrals.end()) {
    return nullptr;
  }
  auto found = record->second.links.find(deviceId);
  return found == record->second.links.end() ? nullptr : &found->second;
}

Link* World::liveLink(CentralId centralId, DeviceId deviceId, std::uint64_t epoch) {
  Link* found = link(centralId, deviceId);
  if (!found || found->epoch != epoch || found->state != PeripheralConnectionState::connected) {
    return nullptr;
  }
  return found;
}

std::shared_ptr<SimPeripheralObject> World::peripheralFor(CentralId centralId, DeviceId deviceId) {
  CentralRecord* record = central(centralId);
  DeviceRecord* target = device(deviceId);
  if (!record || !target) {
    return nullptr;
  }
  target->known = true;
  auto& object = record->peripherals[deviceId];
  if (!object) {
    object = std::make_shared<SimPeripheralObject>(weak_from_this(), centralId, deviceId,
                                                   target->identifier);
  }
  return object;
}

bool World::usable(CentralId centralId) {
  const CentralRecord* record = central(centralId);
  return record && record->reported == BluetoothCentralState::poweredOn &&
         effectiveState(*record) == BluetoothCentralState::poweredOn;
}

bool World::linked(DeviceId deviceId) const {
  auto target = devices.find(deviceId);
  if (target != devices.end() && target->second.systemLinked) {
    return true;
  }
  for (const auto& [id, record] : centrals) {
    auto found = record.links.find(deviceId);
    if (found != record.links.end() &&
        found->second.state != PeripheralConnectionState::connecting) {
      return true;
    }
  }
  return false;
}

std::uint64_t World::renewEpoch(Link& target) {
  target.epoch = nextEpoch_++;
  target.completionPosted = false;
  return target.epoch;
}

// ---- Delivery ----

void World::later(std::function<void(World&)> work, Duration extraDelay) {
  auto run = [weak = weak_from_this(), work = std::move(work)] {
    if (auto world = weak.lock()) {
      work(*world);
    }
  };
  if (const Duration delay = latency + extraDelay; delay > Duration::zero()) {
    queue_.postAfter(delay, std::move(run));
  } else {
    queue_.post(std::move(run));
  }
}

void World::callCentral(
    CentralId centralId,
    const std::function<void(BluetoothCentralDelegate&, BluetoothCentral&)>& call) {
  CentralRecord* record = central(centralId);
  if (!record || !record->delegate) {
    return;
  }
  call(*record->delegate, *record->object);
}

void World::callCentral(
    CentralId centralId, DeviceId deviceId,
    const std::function<void(BluetoothCentralDelegate&, BluetoothCentral&,
                             const std::shared_ptr<BluetoothPeripheral>&)>& call) {
  CentralRecord* record = central(centralId);
  if (!record || !record->delegate) {
    return;
  }
  // Held here so the object outlives the call even when the delegate destroys the central.
  auto known = record->peripherals.find(deviceId);
  std::shared_ptr<BluetoothPeripheral> peripheral =
      known != record->peripherals.end() ? known->second : peripheralFor(centralId, deviceId);
  if (!peripheral) {
    return;
  }
  call(*record->delegate, *record->object, peripheral);
}

void World::callPeripheral(
    CentralId centralId, DeviceId deviceId,
    const std::function<void(BluetoothPeripheralDelegate&, BluetoothPeripheral&)>& call) {
  CentralRecord* record = central(centralId);
  if (!record) {
    return;
  }
  auto found = record->peripherals.find(deviceId);
  if (found == record->peripherals.end() || !found->second->delegate()) {
    return;
  }
  std::shared_ptr<SimPeripheralObject> peripheral = found->second;
  call(*peripheral->delegate(), *peripheral);
}

// ---- Centrals ----

BluetoothCentralState World::effectiveState(const CentralRecord& record) const {
  switch (authorization.load()) {
    case BluetoothAuthorization::notDetermined:
      return BluetoothCentralState::unknown;
    case BluetoothAuthorization::restricted:
    case BluetoothAuthorization::denied:
      return BluetoothCentralState::unauthorized;
    case BluetoothAuthorization::allowedAlways:
      break;
  }
  return record.wasUnauthorized ? BluetoothCentralState::unauthorized : adapter;
}

void World::announceState(CentralId centralId) {
  CentralRecord* record = central(centralId);
  if (!record) {
    return;
  }
  const BluetoothCentralState state = effectiveState(*record);
  if (state == BluetoothCentralState::unknown) {
    return;
  }
  if (state == BluetoothCentralState::unauthorized) {
    record->wasUnauthorized = true;
  }
  later([centralId, state](World& world) {
    CentralRecord* target = world.central(centralId);
    if (!target || target->reported == state) {
      return;
    }
    target->reported = state;
    world.callCentral(centralId, [](BluetoothCentralDelegate& delegate, BluetoothCentral& central) {
      delegate.centralDidUpdateState(central);
    });
  });
}

CentralId World::addCentral(BluetoothCentral& object, BluetoothCentralDelegate* delegate) {
  const CentralId id = nextCentral_++;
  CentralRecord& record = centrals[id];
  record.object = &object;
  record.delegate = delegate;
  announceState(id);
  return id;
}

void World::removeCentral(CentralId id) {
  if (central(id)) {
    dropLinks(id);
    centrals.erase(id);
  }
}

void World::adapterChanged() {
  if (adapter != BluetoothCentralState::poweredOn) {
    for (auto& [id, record] : devices) {
      record.systemLinked = false;
    }
    for (CentralId id : keysOf(centrals)) {
      stopScan(id);
      dropLinks(id);
    }
    for (DeviceId id : keysOf(devices)) {
      updateLinked(id);
    }
  }
  for (CentralId id : keysOf(centrals)) {
    announceState(id);
  }
}

void World::authorizationChanged() {
  for (CentralId id : keysOf(centrals)) {
    announceState(id);
  }
}

void World::startScan(CentralId centralId, std::optional<std::vector<Uuid>> filter) {
  if (!usable(centralId)) {
    return;
  }
  CentralRecord& record = centrals.at(centralId);
  record.scanning = true;
  record.scanFilter = std::move(filter);
  record.heard.clear();
  later([centralId](World& world) {
    for (DeviceId id : keysOf(world.devices)) {
      world.reportAdvertisement(centralId, id);
    }
  });
}

void World::stopScan(CentralId centralId) {
  if (CentralRecord* record = central(centralId)) {
    record->scanning = false;
    record->heard.clear();
  }
}

void World::reportAdvertisement(CentralId centralId, DeviceId deviceId) {
  CentralRecord* record = central(centralId);
  DeviceRecord* target = device(deviceId);
  if (!record || !record->scanning || !target || !target->advertisement ||
      !advertises(*target->advertisement, record->scanFilter)) {
    return;
  }
  auto heard = record->heard.find(deviceId);
  if (heard != record->heard.end() && heard->second == *target->advertisement) {
    return;
  }
  record->heard[deviceId] = *target->advertisement;
  const AdvertisementData advertisement = *target->advertisement;
  const int rssi = target->rssi;
  callCentral(centralId, deviceId,
              [&](BluetoothCentralDelegate& delegate, BluetoothCentral& central,
                  const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                delegate.centralDidDiscover(central, peripheral, advertisement, rssi);
              });
}

void World::connect(CentralId centralId, DeviceId deviceId) {
  if (!usable(centralId) || !device(deviceId)) {
    return;
  }
  Link& target = centrals.at(centralId).links[deviceId];
  if (target.state != PeripheralConnectionState::disconnected) {
    return;
  }
  target = Link{};
  target.state = PeripheralConnectionState::connecting;
  renewEpoch(target);
  tryCompleteConnection(centralId, deviceId);
}

void World::tryCompleteConnection(CentralId centralId, DeviceId deviceId) {
  Link* pending = link(centralId, deviceId);
  DeviceRecord* target = device(deviceId);
  if (!pending || !target || pending->state != PeripheralConnectionState::connecting ||
      pending->completionPosted) {
    return;
  }
  const std::uint64_t epoch = pending->epoch;
  if (target->connectionFailure) {
    SystemError error = std::move(*target->connectionFailure);
    target->connectionFailure.reset();
    pending->completionPosted = true;
    later([centralId, deviceId, epoch, error](World& world) {
      Link* failed = world.link(centralId, deviceId);
      if (!failed || failed->epoch != epoch ||
          failed->state != PeripheralConnectionState::connecting) {
        return;
      }
      world.centrals.at(centralId).links.erase(deviceId);
      world.callCentral(centralId, deviceId,
                        [&](BluetoothCentralDelegate& delegate, BluetoothCentral& central,
                            const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                          delegate.centralDidFailToConnect(central, peripheral, error);
                        });
    });
    return;
  }
  if (target->holdsConnections || !(target->advertisement || linked(deviceId))) {
    return;
  }
  pending->completionPosted = true;
  later([centralId, deviceId, epoch](World& world) {
    Link* completing = world.link(centralId, deviceId);
    DeviceRecord* reached = world.device(deviceId);
    if (!completing || completing->epoch != epoch ||
        completing->state != PeripheralConnectionState::connecting || !reached) {
      return;
    }
    if (reached->holdsConnections || !(reached->advertisement || world.linked(deviceId))) {
      completing->completionPosted = false;  // keeps waiting for the device
      return;
    }
    completing->state = PeripheralConnectionState::connected;
    reached->known = true;
    world.updateLinked(deviceId);
    world.callCentral(centralId, deviceId,
                      [](BluetoothCentralDelegate& delegate, BluetoothCentral& central,
                         const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                        delegate.centralDidConnect(central, peripheral);
                      });
  });
}

void World::retryPendingConnections(DeviceId deviceId) {
  for (CentralId id : keysOf(centrals)) {
    tryCompleteConnection(id, deviceId);
  }
}

void World::cancel(CentralId centralId, DeviceId deviceId) {
  Link* target = link(centralId, deviceId);
  if (!target || (target->state != PeripheralConnectionState::connecting &&
                  target->state != PeripheralConnectionState::connected)) {
    return;
  }
  target->state = PeripheralConnectionState::disconnecting;
  const std::uint64_t epoch = renewEpoch(*target);
  later([centralId, deviceId, epoch](World& world) {
    Link* ending = world.link(centralId, deviceId);
    if (!ending || ending->epoch != epoch) {
      return;
    }
    world.dropLink(centralId, deviceId);
    world.updateLinked(deviceId);
    world.callCentral(centralId, deviceId,
                      [](BluetoothCentralDelegate& delegate, BluetoothCentral& central,
                         const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                        delegate.centralDidDisconnect(central, peripheral, std::nullopt);
                      });
  });
}

void World::dropLink(CentralId centralId, DeviceId deviceId) {
  Link* target = link(centralId, deviceId);
  if (!target) {
    return;
  }
  const std::set<Handle> notifying = target->notifying;
  for (Handle handle : notifying) {
    setNotifying(centralId, deviceId, handle, false);
  }
  centrals.at(centralId).links.erase(deviceId);
}

void World::dropLinks(CentralId centralId) {
  const auto linked = keysOf(centrals.at(centralId).links);
  for (DeviceId deviceId : linked) {
    dropLink(centralId, deviceId);
  }
  for (DeviceId deviceId : linked) {
    updateLinked(deviceId);
  }
}

void World::updateLinked(DeviceId deviceId) {
  DeviceRecord* target = device(deviceId);
  if (!target) {
    return;
  }
  const bool now = linked(deviceId);
  if (now == target->reportedLinked) {
    return;
  }
  target->reportedLinked = now;
  target->linkChanged.emit(now);
}

// ---- Devices ----

DeviceId World::addDevice(const Uuid& identifier) {
  const DeviceId id = nextDevice_++;
  devices[id].identifier = identifier;
  return id;
}

void World::removeDevice(DeviceId deviceId) {
  endLinks(deviceId, bluetoothHostError(BluetoothHostError::connectionTimeout));
  for (auto& [id, record] : centrals) {
    record.links.erase(deviceId);  // requests that waited for it
    record.heard.erase(deviceId);
  }
  devices.erase(deviceId);
}

void World::advertisementChanged(DeviceId deviceId) {
  for (CentralId id : keysOf(centrals)) {
    if (centrals.at(id).scanning) {
      later([id, deviceId](World& world) { world.reportAdvertisement(id, deviceId); });
    }
  }
  retryPendingConnections(deviceId);
}

void World::endLinks(DeviceId deviceId, const SystemError& reason) {
  // Waiting requests keep waiting, and links a central is cancelling report their own end.
  forEachConnection(deviceId, [this, deviceId, &reason](CentralId id, Link&) {
    later([id, deviceId, reason](World& world) {
      world.callCentral(id, deviceId,
                        [&](BluetoothCentralDelegate& delegate, BluetoothCentral& central,
                            const std::shared_ptr<BluetoothPeripheral>& peripheral) {
                          delegate.centralDidDisconnect(central, peripheral, reason);
                        });
    });
    dropLink(id, deviceId);
  });
  if (DeviceRecord* target = device(deviceId)) {
    target->systemLinked = false;
  }
  updateLinked(deviceId);
}

}  // namespace lumaro::platform::sim_bluetooth
