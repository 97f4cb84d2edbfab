#include "Platform/bluetooth/sim/SimPeripheral.h"

#include <utility>

#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimBluetoothWorld.h"

namespace lumaro::platform {

SimPeripheral::SimPeripheral(SimBluetoothLowEnergy& host, Uuid identifier)
    : world_(host.world_), device_(world_->addDevice(identifier)), identifier_(identifier) {}

SimPeripheral::~SimPeripheral() {
  world_->removeDevice(device_);
}

std::uint16_t SimPeripheral::addService(const Uuid& uuid) {
  auto& record = world_->devices.at(device_);
  const std::uint16_t handle = record.nextHandle++;
  record.services.push_back(sim_bluetooth::ServiceRecord{handle, uuid, {}});
  return handle;
}

std::uint16_t SimPeripheral::addCharacteristic(std::uint16_t service, const Uuid& uuid,
                                               GattProperties properties,
                                               std::optional<Bytes> value) {
  auto& record = world_->devices.at(device_);
  for (auto& candidate : record.services) {
    if (candidate.handle == service) {
      const std::uint16_t handle = record.nextHandle++;
      candidate.characteristics.push_back(
          sim_bluetooth::CharacteristicRecord{handle, uuid, properties, std::move(value)});
      return handle;
    }
  }
  return 0;
}

void SimPeripheral::setName(std::optional<std::string> name) {
  world_->devices.at(device_).name = std::move(name);
  world_->nameChanged(device_);
}

std::optional<std::string> SimPeripheral::name() const {
  return world_->devices.at(device_).name;
}

void SimPeripheral::startAdvertising(AdvertisementData advertisement, int rssi) {
  auto& record = world_->devices.at(device_);
  record.advertisement = std::move(advertisement);
  record.rssi = rssi;
  world_->advertisementChanged(device_);
}

void SimPeripheral::stopAdvertising() {
  world_->devices.at(device_).advertisement.reset();
}

bool SimPeripheral::isAdvertising() const {
  return world_->devices.at(device_).advertisement.has_value();
}

void SimPeripheral::setBonded(bool bonded) {
  world_->devices.at(device_).bonded = bonded;
}

void SimPeripheral::linkToSystem() {
  auto& record = world_->devices.at(device_);
  if (record.systemLinked || world_->adapter != BluetoothCentralState::poweredOn) {
    return;
  }
  record.systemLinked = true;
  record.known = true;
  world_->updateLinked(device_);
  world_->retryPendingConnections(device_);
}

void SimPeripheral::unlinkFromSystem() {
  world_->devices.at(device_).systemLinked = false;
  world_->updateLinked(device_);
}

bool SimPeripheral::isLinked() const {
  return world_->linked(device_);
}

std::size_t SimPeripheral::centralLinkCount() const {
  std::size_t count = 0;
  for (const auto& [id, record] : world_->centrals) {
    auto found = record.links.find(device_);
    count +=
        found != record.links.end() && found->second.state == PeripheralConnectionState::connected;
  }
  return count;
}

void SimPeripheral::setValue(std::uint16_t characteristic, std::optional<Bytes> value) {
  if (auto* record = world_->devices.at(device_).characteristic(characteristic)) {
    record->value = std::move(value);
  }
}

std::optional<Bytes> SimPeripheral::value(std::uint16_t characteristic) const {
  auto* record = world_->devices.at(device_).characteristic(characteristic);
  return record ? record->value : std::nullopt;
}

std::size_t SimPeripheral::notify(std::uint16_t characteristic, const Bytes& value) {
  return world_->notify(device_, characteristic, value);
}

bool SimPeripheral::isSubscribed(std::uint16_t characteristic) const {
  for (const auto& [id, record] : world_->centrals) {
    auto found = record.links.find(device_);
    if (found != record.links.end() && found->second.notifying.contains(characteristic)) {
      return true;
    }
  }
  return false;
}

void SimPeripheral::disconnect(const SystemError& reason) {
  world_->endLinks(device_, reason);
}

Signal<std::uint16_t, Bytes, GattWriteType>& SimPeripheral::writeReceived() {
  return world_->devices.at(device_).writeReceived;
}

Signal<std::uint16_t, std::optional<Bytes>>& SimPeripheral::readReceived() {
  return world_->devices.at(device_).readReceived;
}

Signal<bool>& SimPeripheral::linkChanged() {
  return world_->devices.at(device_).linkChanged;
}

Signal<std::uint16_t, bool>& SimPeripheral::subscriptionChanged() {
  return world_->devices.at(device_).subscriptionChanged;
}

void SimPeripheral::failNextConnection(const SystemError& error) {
  world_->devices.at(device_).connectionFailure = error;
}

void SimPeripheral::holdConnectionRequests(bool hold) {
  world_->devices.at(device_).holdsConnections = hold;
  if (!hold) {
    world_->retryPendingConnections(device_);
  }
}

void SimPeripheral::failNextServiceDiscovery(const SystemError& error) {
  world_->devices.at(device_).serviceDiscoveryFailure = error;
}

void SimPeripheral::failNextCharacteristicDiscovery(const SystemError& error) {
  world_->devices.at(device_).characteristicDiscoveryFailure = error;
}

void SimPeripheral::failNextSubscription(std::uint16_t characteristic, const SystemError& error) {
  world_->devices.at(device_).subscriptionFailures.insert_or_assign(characteristic, error);
}

void SimPeripheral::delayNextSubscription(std::uint16_t characteristic, Duration delay) {
  world_->devices.at(device_).subscriptionDelays.insert_or_assign(characteristic, delay);
}

void SimPeripheral::failNextRead(std::uint16_t characteristic, const SystemError& error) {
  world_->devices.at(device_).readFailures.insert_or_assign(characteristic, error);
}

void SimPeripheral::failNextWrite(std::uint16_t characteristic, const SystemError& error) {
  world_->devices.at(device_).writeFailures.insert_or_assign(characteristic, error);
}

void SimPeripheral::stopNotifying(std::uint16_t characteristic) {
  world_->stopNotifying(device_, characteristic);
}

void SimPeripheral::setWriteWithoutResponseRoom(bool room) {
  auto& record = world_->devices.at(device_);
  const bool returned = room && !record.writeRoom;
  record.writeRoom = room;
  if (returned) {
    world_->writeRoomReturned(device_);
  }
}

std::vector<SimPeripheral::Write> SimPeripheral::writes() const {
  return world_->devices.at(device_).writes;
}

int SimPeripheral::readCount(std::uint16_t characteristic) const {
  const auto& reads = world_->devices.at(device_).reads;
  const auto found = reads.find(characteristic);
  return found == reads.end() ? 0 : found->second;
}

}  // namespace lumaro::platform
