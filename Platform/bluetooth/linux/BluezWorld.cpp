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

// ---- What bluetoothd shows ----

std::optional<std::string> World::adapterPath() const {
  if (!bus_ || bus_->status() != BluezServiceStatus::present) {
    return std::nullopt;
  }
  for (const auto& [path, interfaces] : bus_->objects()) {
    if (interfaces.contains(kBluezAdapterInterface)) {
      return path;  // the first adapter, hci0 before hci1
    }
  }
  return std::nullopt;
}

BluetoothCentralState World::hostState() const {
  if (!bus_) {
    return BluetoothCentralState::unsupported;
  }
  switch (bus_->status()) {
    case BluezServiceStatus::loading:
      return BluetoothCentralState::unknown;
    case BluezServiceStatus::denied:
      return BluetoothCentralState::unauthorized;
    case BluezServiceStatus::lost:
      return BluetoothCentralState::resetting;
    case BluezServiceStatus::absent:
    case BluezServiceStatus::noBus:
      return BluetoothCentralState::unsupported;
    case BluezServiceStatus::present:
      break;
  }
  const auto path = adapterPath();
  const BluezProperties* adapter =
      path ? interfaceOf(bus_->objects(), *path, kBluezAdapterInterface) : nullptr;
  if (!adapter) {
    return BluetoothCentralState::unsupported;
  }
  const std::string* power = textProperty(*adapter, "PowerState");
  if (!boolProperty(*adapter, "Powered").value_or(false) || (power && *power == "off-blocked")) {
    return BluetoothCentralState::poweredOff;
  }
  return BluetoothCentralState::poweredOn;
}

bool World::onAdapter(const std::string& path, const BluezProperties& device) const {
  if (!adapter_) {
    return false;
  }
  if (const std::string* adapter = textProperty(device, "Adapter")) {
    return *adapter == *adapter_;
  }
  return path.starts_with(*adapter_ + "/");
}

const BluezProperties* World::deviceProperties(const DevicePath& device) const {
  if (!bus_) {
    return nullptr;
  }
  const BluezProperties* properties = interfaceOf(bus_->objects(), device, kBluezDeviceInterface);
  return properties && onAdapter(device, *properties) ? properties : nullptr;
}

std::vector<DevicePath> World::devices() const {
  std::vector<DevicePath> found;
  if (!bus_ || hostState_ != BluetoothCentralState::poweredOn) {
    return found;
  }
  for (const auto& [path, interfaces] : bus_->objects()) {
    const auto device = interfaces.find(kBluezDeviceInterface);
    if (device != interfaces.end() && onAdapter(path, device->second)) {
      found.push_back(path);
    }
  }
  return found;
}

std::optional<Uuid> World::identifierOf(const DevicePath& device) const {
  const BluezProperties* properties = deviceProperties(device);
  const BluezProperties* adapter =
      adapter_ && bus_ ? interfaceOf(bus_->objects(), *adapter_, kBluezAdapterInterface) : nullptr;
  if (!properties || !adapter) {
    return std::nullopt;
  }
  const std::string* adapterAddress = textProperty(*adapter, "Address");
  const std::string* address = textProperty(*properties, "Address");
  const std::string* type = textProperty(*properties, "AddressType");
  if (!adapterAddress || !address) {
    return std::nullopt;
  }
  return bluezDeviceIdentifier(*adapterAddress, *address, type ? *type : "public");
}

std::optional<std::string> World::nameOf(const DevicePath& device) const {
  const BluezProperties* properties = deviceProperties(device);
  const std::string* name = properties ? textProperty(*properties, "Name") : nullptr;
  return name ? std::optional<std::string>(*name) : std::nullopt;
}

bool World::isBonded(const DevicePath& device) const {
  const BluezProperties* properties = deviceProperties(device);
  if (!properties) {
    return false;
  }
  if (const auto bonded = boolProperty(*properties, "Bonded")) {
    return *bonded;
  }
  return boolProperty(*properties, "Paired").value_or(false);
}

bool World::isConnected(const DevicePath& device) const {
  const BluezProperties* properties = deviceProperties(device);
  return properties && boolProperty(*properties, "Connected").value_or(false);
}

std::vector<Uuid> World::servicesOffered(const DevicePath& device) const {
  std::vector<Uuid> offered;
  const BluezProperties* properties = deviceProperties(device);
  if (!properties) {
    return offered;
  }
  if (const auto* uuids = textsProperty(*properties, "UUIDs")) {
    for (const std::string& text : *uuids) {
      if (const auto uuid = Uuid::parse(text)) {
        offered.push_back(*uuid);
      }
    }
  }
  for (const ServiceEntry& service : servicesOf(device)) {
    offered.push_back(service.uuid);
  }
  return offered;
}

std::vector<ServiceEntry> World::servicesOf(const DevicePath& device) const {
  std::vector<ServiceEntry> found;
  if (!deviceProperties(device)) {
    return found;
  }
  const std::string prefix = device + "/";
  const auto& objects = bus_->objects();
  for (auto object = objects.lower_bound(prefix);
       object != objects.end() && object->first.starts_with(prefix); ++object) {
    const auto service = object->second.find(kBluezServiceInterface);
    if (service == object->second.end()) {
      continue;
    }
    const BluezProperties& properties = service->second;
    const std::string* owner = textProperty(properties, "Device");
    const std::string* text = textProperty(properties, "UUID");
    const auto uuid = text ? Uuid::parse(*text) : std::nullopt;
    const auto handle = attributeHandle(object->first, properties);
    if ((owner && *owner != device) || !boolProperty(properties, "Primary").value_or(true) ||
        !uuid || !handle) {
      continue;
    }
    found.push_back(ServiceEntry{*handle, *uuid, object->first});
  }
  std::sort(found.begin(), found.end(),
            [](const ServiceEntry& a, const ServiceEntry& b) { return a.handle < b.handle; });
  const Uuid battery = bluetoothUuid(0x180F);
  if (interfaceOf(objects, device, kBluezBatteryInterface) &&
      std::none_of(found.begin(), found.end(),
                   [&](const ServiceEntry& service) { return service.uuid == battery; })) {
    found.push_back(ServiceEntry{kBatteryServiceHandle, battery, {}});
  }
  return found;
}

std::vector<CharacteristicEntry> World::characteristicsOf(const DevicePath& device,
                                                          Handle serviceHandle) const {
  std::vector<CharacteristicEntry> found;
  const auto services = servicesOf(device);
  const auto service = std::find_if(services.begin(), services.end(), [&](const auto& entry) {
    return entry.handle == serviceHandle;
  });
  if (service == services.end()) {
    return found;
  }
  if (service->path.empty()) {
    found.push_back(CharacteristicEntry{kBatteryLevelHandle,
                                        kBatteryServiceHandle,
                                        service->uuid,
                                        bluetoothUuid(0x2A19),
                                        GattProperty::read | GattProperty::notify,
                                        {},
                                        false});
    return found;
  }
  const std::string prefix = service->path + "/";
  const auto& objects = bus_->objects();
  for (auto object = objects.lower_bound(prefix);
       object != objects.end() && object->first.starts_with(prefix); ++object) {
    const auto characteristic = object->second.find(kBluezCharacteristicInterface);
    if (characteristic == object->second.end()) {
      continue;
    }
    const BluezProperties& properties = characteristic->second;
    const std::string* owner = textProperty(properties, "Service");
    const std::string* text = textProperty(properties, "UUID");
    const auto uuid = text ? Uuid::parse(*text) : std::nullopt;
    const auto handle = attributeHandle(object->first, properties);
    if ((owner && *owner != service->path) || !uuid || !handle) {
      continue;
    }
    const auto* flags = textsProperty(properties, "Flags");
    found.push_back(CharacteristicEntry{*handle, service->handle, service->uuid, *uuid,
                                        flags ? gattPropertiesFromFlags(*flags) : GattProperties{},
                                        object->first, properties.contains("NotifyAcquired")});
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.handle < b.handle; });
  return found;
}

std::optional<CharacteristicEntry> World::characteristicOf(const DevicePath& device,
                                                           Handle handle) const {
  for (const ServiceEntry& service : servicesOf(device)) {
    for (const CharacteristicEntry& characteristic : characteristicsOf(device, service.handle)) {
      if (characteristic.handle == handle) {
        return characteristic;
      }
    }
  }
  return std::nullopt;
}

std::optional<std::pair<DevicePath, Handle>> World::characteristicAt(
    const std::string& path) const {
  const BluezProperties* properties =
      interfaceOf(bus_->objects(), path, kBluezCharacteristicInterface);
  const std::string* service = properties ? textProperty(*properties, "Service") : nullptr;
  const BluezProperties* serviceProperties =
      service ? interfaceOf(bus_->objects(), *service, kBluezServiceInterface) : nullptr;
  const std::string* device =
      serviceProperties ? textProperty(*serviceProperties, "Device") : nullptr;
  const auto handle = properties ? attributeHandle(path, *properties) : std::nullopt;
  if (!device || !handle) {
    return std::nullopt;
  }
  return std::pair{*device, *handle};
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
