#include "Platform/bluetooth/linux/BluezWorld.h"

// Notifications: one subscription per characteristic shared by the centrals that switched them
// on, through an acquired socket where bluetoothd offers one (one packet, one notification; its
// end, the notifications' end) and through StartNotify and Value changes otherwise, where the
// Value change a read makes of its own is not a notification; the Battery Level made from
// org.bluez.Battery1 notifies its Percentage.

#include <algorithm>

#include "Platform/bluetooth/linux/BluezTranslation.h"

namespace lumaro::platform::bluez_ble {

namespace {

using NotifyOutcome = BluezBus::CallOutcome;

}  // namespace

void World::setNotify(CentralId centralId, const DevicePath& device, Handle handle, bool enabled) {
  Link* source = connectedLink(centralId, device);
  const auto entry = characteristicOf(device, handle);
  if (!source || !entry || !source->characteristics.contains(handle)) {
    return;
  }
  const std::uint64_t epoch = source->epoch;
  if (!entry->properties.canSubscribe()) {
    reportNotificationState(centralId, device, handle, epoch,
                            bluetoothAttributeError(GattAttributeError::requestNotSupported));
    return;
  }
  if (!enabled) {
    source->notifying.erase(handle);
    if (const auto record = devices_.find(device); record != devices_.end()) {
      if (const auto subscription = record->second.subscriptions.find(handle);
          subscription != record->second.subscriptions.end()) {
        subscription->second.waiting.erase(centralId);
      }
    }
    releaseSubscription(device, handle);
    reportNotificationState(centralId, device, handle, epoch, std::nullopt);
    return;
  }
  if (entry->path.empty()) {
    // The Battery Level made from org.bluez.Battery1 follows its Percentage.
    source->notifying.insert(handle);
    reportNotificationState(centralId, device, handle, epoch, std::nullopt);
    return;
  }
  DeviceRecord& record = devices_[device];
  const auto subscription = record.subscriptions.find(handle);
  if (source->notifying.contains(handle) ||
      (subscription != record.subscriptions.end() &&
       subscription->second.state == NotifySubscription::State::on)) {
    source->notifying.insert(handle);
    reportNotificationState(centralId, device, handle, epoch, std::nullopt);
    return;
  }
  if (subscription != record.subscriptions.end()) {
    subscription->second.waiting.insert(centralId);  // the switch under way serves it too
    return;
  }
  record.subscriptions[handle].waiting.insert(centralId);
  startSubscription(device, *entry);
}

void World::startSubscription(const DevicePath& device, const CharacteristicEntry& characteristic) {
  NotifySubscription& subscription = devices_[device].subscriptions[characteristic.handle];
  subscription.state = NotifySubscription::State::starting;
  subscription.acquired = characteristic.acquirable;
  const std::uint64_t generation = subscription.generation = nextSubscription_++;
  const Handle handle = characteristic.handle;
  auto answered = [weak = weak_from_this(), device, handle,
                   generation](const NotifyOutcome& outcome) {
    if (const auto world = weak.lock()) {
      world->subscriptionAnswered(device, handle, generation, outcome);
    }
  };
  if (characteristic.acquirable) {
    // One read of the acquired socket is one notification; its end is the notifications' end.
    auto onPacket = [weak = weak_from_this(), device, handle, generation](const Bytes& value) {
      const auto world = weak.lock();
      if (!world) {
        return;
      }
      const auto record = world->devices_.find(device);
      if (record == world->devices_.end()) {
        return;
      }
      const auto found = record->second.subscriptions.find(handle);
      if (found != record->second.subscriptions.end() && found->second.generation == generation) {
        world->notified(device, handle, value);
      }
    };
    auto onHangup = [weak = weak_from_this(), device, handle, generation] {
      if (const auto world = weak.lock()) {
        world->subscriptionEnded(device, handle, generation);
      }
    };
    bus_->acquire({.path = characteristic.path,
                   .interface = kBluezCharacteristicInterface,
                   .member = "AcquireNotify",
                   .arguments = BluezBus::EmptyOptions{}},
                  std::move(answered), std::move(onPacket), std::move(onHangup));
    return;
  }
  bus_->call({.path = characteristic.path,
              .interface = kBluezCharacteristicInterface,
              .member = "StartNotify"},
             std::move(answered));
}

void World::subscriptionAnswered(const DevicePath& device, Handle handle, std::uint64_t generation,
                                 const NotifyOutcome& outcome) {
  const auto record = devices_.find(device);
  auto* subscription = record == devices_.end() ? nullptr : [&]() -> NotifySubscription* {
    const auto found = record->second.subscriptions.find(handle);
    return found == record->second.subscriptions.end() ? nullptr : &found->second;
  }();
  if (!subscription || subscription->generation != generation) {
    if (outcome && outcome->stream && bus_) {
      bus_->closeStream(*outcome->stream);  // nobody wants it any more
    }
    return;
  }
  const std::set<CentralId> waiting = std::move(subscription->waiting);
  subscription->waiting.clear();
  if (!outcome) {
    record->second.subscriptions.erase(handle);
    const SystemError error =
        bluezCallError(outcome.error().name, outcome.error().message, BluezOperation::notify);
    for (CentralId id : waiting) {
      if (const Link* waiter = connectedLink(id, device)) {
        reportNotificationState(id, device, handle, waiter->epoch, error);
      }
    }
    return;
  }
  subscription->state = NotifySubscription::State::on;
  subscription->stream = outcome->stream;
  for (CentralId id : waiting) {
    if (Link* waiter = connectedLink(id, device)) {
      waiter->notifying.insert(handle);
      reportNotificationState(id, device, handle, waiter->epoch, std::nullopt);
    }
  }
  releaseSubscription(device, handle);  // when every central went meanwhile
}

void World::releaseSubscription(const DevicePath& device, Handle handle) {
  const auto record = devices_.find(device);
  if (record == devices_.end()) {
    return;
  }
  const auto subscription = record->second.subscriptions.find(handle);
  if (subscription == record->second.subscriptions.end() ||
      subscription->second.state != NotifySubscription::State::on ||
      !subscription->second.waiting.empty()) {
    return;
  }
  const bool held = std::any_of(centrals_.begin(), centrals_.end(), [&](const auto& entry) {
    const auto found = entry.second.links.find(device);
    return found != entry.second.links.end() && found->second.notifying.contains(handle);
  });
  if (held) {
    return;
  }
  const NotifySubscription ending = subscription->second;
  record->second.subscriptions.erase(subscription);
  if (!bus_) {
    return;
  }
  if (ending.acquired) {
    if (ending.stream) {
      bus_->closeStream(*ending.stream);
    }
    return;
  }
  if (const auto entry = characteristicOf(device, handle)) {
    bus_->call(
        {.path = entry->path, .interface = kBluezCharacteristicInterface, .member = "StopNotify"});
  }
}

void World::subscriptionEnded(const DevicePath& device, Handle handle, std::uint64_t generation) {
  const auto record = devices_.find(device);
  if (record == devices_.end()) {
    return;
  }
  const auto subscription = record->second.subscriptions.find(handle);
  if (subscription == record->second.subscriptions.end() ||
      subscription->second.generation != generation) {
    return;
  }
  record->second.subscriptions.erase(subscription);
  for (auto& [id, central] : centrals_) {
    const auto found = central.links.find(device);
    if (found == central.links.end() || !found->second.notifying.contains(handle)) {
      continue;
    }
    found->second.notifying.erase(handle);
    reportNotificationState(id, device, handle, found->second.epoch, std::nullopt);
  }
}

void World::reportNotificationState(CentralId centralId, const DevicePath& device, Handle handle,
                                    std::uint64_t epoch, std::optional<SystemError> error) {
  later([centralId, device, handle, epoch, error](World& world) {
    if (!world.liveLink(centralId, device, epoch)) {
      return;
    }
    const auto characteristic = world.characteristicSnapshot(centralId, device, handle);
    if (!characteristic) {
      return;
    }
    world.callPeripheral(centralId, device,
                         [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                           delegate.peripheralDidUpdateNotificationState(p, *characteristic, error);
                         });
  });
}

void World::valueChanged(const DevicePath& device, Handle handle, const Bytes& value) {
  const auto record = devices_.find(device);
  if (record != devices_.end()) {
    if (const auto reads = record->second.reads.find(handle); reads != record->second.reads.end()) {
      reads->second.held.push_back(value);  // sorted out when the read answers
      return;
    }
  }
  notified(device, handle, value);
}

void World::notified(const DevicePath& device, Handle handle, const Bytes& value) {
  for (const auto& [id, central] : centrals_) {
    const auto found = central.links.find(device);
    if (found == central.links.end() ||
        found->second.state != PeripheralConnectionState::connected ||
        !found->second.notifying.contains(handle)) {
      continue;
    }
    later([id, device, handle, epoch = found->second.epoch, value](World& world) {
      Link* live = world.liveLink(id, device, epoch);
      if (!live || !live->notifying.contains(handle)) {
        return;
      }
      live->values[handle] = value;
      const auto characteristic = world.characteristicSnapshot(id, device, handle);
      if (!characteristic) {
        return;
      }
      world.callPeripheral(id, device,
                           [&](BluetoothPeripheralDelegate& delegate, BluetoothPeripheral& p) {
                             delegate.peripheralDidUpdateValue(p, *characteristic, std::nullopt);
                           });
    });
  }
}

void World::batteryChanged(const DevicePath& device) {
  const BluezProperties* battery = interfaceOf(bus_->objects(), device, kBluezBatteryInterface);
  const auto percentage = battery ? integerProperty(*battery, "Percentage") : std::nullopt;
  const auto level = characteristicOf(device, kBatteryLevelHandle);
  if (percentage && level && level->path.empty()) {
    notified(device, kBatteryLevelHandle, Bytes{static_cast<std::uint8_t>(*percentage)});
  }
}

}  // namespace lumaro::platform::bluez_ble
