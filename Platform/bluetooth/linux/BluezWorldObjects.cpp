#include "Platform/bluetooth/linux/BluezWorld.h"

// What bluetoothd shows, read from the bus's cache: the host's adapter and state, its devices
// with their identifiers, and their services and characteristics as the backend hands them out,
// the Battery service made from org.bluez.Battery1 among them.

#include <algorithm>

#include "Platform/bluetooth/linux/BluezTranslation.h"

namespace lumaro::platform::bluez_ble {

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

}  // namespace lumaro::platform::bluez_ble
