#pragma once

// The state the simulated Bluetooth host shares with its centrals, their peripheral objects and
// the simulated devices: the adapter, the devices in range with their GATT databases, and each
// central's scan and links. Private to the sim backend; SimBluetoothWorld.cpp holds the centrals,
// connections and devices, SimBluetoothGatt.cpp the GATT exchange. Main queue only.
//
// Delivery rule: every delegate call is made from a turn of its own (`later`), as the last thing
// that turn does, after looking its central, device and link up again by identifier; a delegate
// may then destroy its central, connect, cancel or create centrals without leaving the world
// half-changed. Each link carries an epoch, renewed whenever the link starts or starts to end,
// so results of a link that has ended since are dropped.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimPeripheral.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform::sim_bluetooth {

using CentralId = std::uint64_t;
using DeviceId = std::uint64_t;
using Handle = std::uint16_t;

struct CharacteristicRecord {
  Handle handle = 0;
  Uuid uuid;
  GattProperties properties;
  std::optional<Bytes> value;
};

struct ServiceRecord {
  Handle handle = 0;
  Uuid uuid;
  std::vector<CharacteristicRecord> characteristics;
};

struct DeviceRecord {
  Uuid identifier;
  std::optional<std::string> name;
  std::optional<AdvertisementData> advertisement;  // present while advertising
  int rssi = -60;
  bool bonded = false;
  bool systemLinked = false;
  bool known = false;           // the host has seen it, so it can be retrieved by identifier
  bool reportedLinked = false;  // the link state the device was last told of
  std::vector<ServiceRecord> services;
  Handle nextHandle = 1;

  std::optional<SystemError> connectionFailure;
  bool holdsConnections = false;
  std::optional<SystemError> serviceDiscoveryFailure;
  std::optional<SystemError> characteristicDiscoveryFailure;
  std::map<Handle, SystemError> subscriptionFailures;
  std::map<Handle, Duration> subscriptionDelays;
  std::map<Handle, SystemError> readFailures;
  std::map<Handle, SystemError> writeFailures;
  bool writeRoom = true;
  std::vector<SimPeripheral::Write> writes;
  std::map<Handle, int> reads;  // read requests that reached the device, by characteristic

  // What the device hears of the centrals' requests and its links, as SimPeripheral shows it.
  Signal<Handle, Bytes, GattWriteType> writeReceived;
  Signal<Handle, std::optional<Bytes>> readReceived;
  Signal<bool> linkChanged;
  Signal<Handle, bool> subscriptionChanged;

  const ServiceRecord* service(Handle handle) const;
  CharacteristicRecord* characteristic(Handle handle);
  const ServiceRecord* serviceOf(Handle characteristic) const;
};

struct Link {
  PeripheralConnectionState state = PeripheralConnectionState::disconnected;
  std::uint64_t epoch = 0;
  bool completionPosted = false;  // a pending connection's completion is on its way
  bool servicesDiscovered = false;
  std::set<Handle> services;
  std::set<Handle> characteristicsDiscoveredFor;  // services
  std::set<Handle> characteristics;
  std::set<Handle> notifying;
  std::map<Handle, std::optional<Bytes>> values;
};

class SimPeripheralObject;

// Without a filter every identifier is in it.
bool inFilter(const std::optional<std::vector<Uuid>>& filter, const Uuid& uuid);

// The keys of a map, taken before a loop that may change it.
template <class Map>
std::vector<typename Map::key_type> keysOf(const Map& map) {
  std::vector<typename Map::key_type> keys;
  keys.reserve(map.size());
  for (const auto& entry : map) {
    keys.push_back(entry.first);
  }
  return keys;
}

struct CentralRecord {
  BluetoothCentral* object = nullptr;
  BluetoothCentralDelegate* delegate = nullptr;
  BluetoothCentralState reported = BluetoothCentralState::unknown;
  bool wasUnauthorized = false;
  bool scanning = false;
  std::optional<std::vector<Uuid>> scanFilter;
  std::map<DeviceId, AdvertisementData> heard;  // reported in the running scan
  std::map<DeviceId, std::shared_ptr<SimPeripheralObject>> peripherals;
  std::map<DeviceId, Link> links;
};

class World : public std::enable_shared_from_this<World> {
 public:
  explicit World(MainQueue& queue) : queue_(queue) {}

  MainQueue& queue() const { return queue_; }

  BluetoothCentralState adapter = BluetoothCentralState::poweredOn;
  // Atomic: the authorization is a class-wide reading, which permission checks make off the
  // main queue.
  std::atomic<BluetoothAuthorization> authorization{BluetoothAuthorization::allowedAlways};
  Duration latency{};
  std::map<CentralId, CentralRecord> centrals;
  std::map<DeviceId, DeviceRecord> devices;

  CentralRecord* central(CentralId id);
  DeviceRecord* device(DeviceId id);
  Link* link(CentralId central, DeviceId device);
  const Link* link(CentralId central, DeviceId device) const;
  // The link when it is connected and its device still in range.
  Link* connectedLink(CentralId central, DeviceId device);
  // A connected link whose epoch is still `epoch`.
  Link* liveLink(CentralId central, DeviceId device, std::uint64_t epoch);
  // The central's one object for the device, made on first use; the host knows the device then.
  std::shared_ptr<SimPeripheralObject> peripheralFor(CentralId central, DeviceId device);
  // The central reports poweredOn and the adapter still is.
  bool usable(CentralId central);
  // Linked to the host at all: by the host itself or by any central (also while ending).
  bool linked(DeviceId device) const;

  // Centrals.
  CentralId addCentral(BluetoothCentral& object, BluetoothCentralDelegate* delegate);
  void removeCentral(CentralId id);
  void adapterChanged();
  void authorizationChanged();
  void startScan(CentralId central, std::optional<std::vector<Uuid>> filter);
  void stopScan(CentralId central);
  void connect(CentralId central, DeviceId device);
  void cancel(CentralId central, DeviceId device);

  // Peripherals.
  std::optional<GattCharacteristic> characteristicSnapshot(CentralId central, DeviceId device,
                                                           Handle handle) const;
  std::optional<GattService> serviceSnapshot(CentralId central, DeviceId device,
                                             Handle handle) const;
  void discoverServices(CentralId central, DeviceId device,
                        const std::optional<std::vector<Uuid>>& filter);
  void discoverCharacteristics(CentralId central, DeviceId device,
                               const std::optional<std::vector<Uuid>>& filter, Handle service);
  void read(CentralId central, DeviceId device, Handle handle);
  void setNotify(CentralId central, DeviceId device, Handle handle, bool enabled);
  void write(CentralId central, DeviceId device, Handle handle, Bytes value, GattWriteType type);

  // Devices.
  DeviceId addDevice(const Uuid& identifier);
  void removeDevice(DeviceId device);
  void advertisementChanged(DeviceId device);
  void retryPendingConnections(DeviceId device);
  void nameChanged(DeviceId device);
  std::size_t notify(DeviceId device, Handle handle, const Bytes& value);
  void stopNotifying(DeviceId device, Handle handle);
  void endLinks(DeviceId device, const SystemError& reason);
  void writeRoomReturned(DeviceId device);
  // Visits every central connected to the device. The link may be gone once `visit` changed the
  // world, so `visit` reads it first.
  void forEachConnection(DeviceId device, const std::function<void(CentralId, Link&)>& visit);
  // Tells the device when it became linked or its last link ended.
  void updateLinked(DeviceId device);

 private:
  // Runs the work on a later turn, after the latency and the extra delay, unless the world is
  // gone by then.
  void later(std::function<void(World&)> work, Duration extraDelay = {});
  BluetoothCentralState effectiveState(const CentralRecord& central) const;
  void announceState(CentralId central);
  void reportAdvertisement(CentralId central, DeviceId device);
  void tryCompleteConnection(CentralId central, DeviceId device);
  // Forgets the link; the device hears that the central's notifications of it end.
  void dropLink(CentralId central, DeviceId device);
  // Forgets every link of the central, then tells each device whether it is still linked.
  void dropLinks(CentralId central);
  void setNotifying(CentralId central, DeviceId device, Handle handle, bool enabled);
  bool anySubscribed(DeviceId device, Handle handle) const;
  std::uint64_t renewEpoch(Link& link);

  // Delegate calls, each the last act of its turn; nothing happens when the central, the
  // peripheral object or the delegate is gone.
  void callCentral(CentralId central,
                   const std::function<void(BluetoothCentralDelegate&, BluetoothCentral&)>& call);
  void callCentral(CentralId central, DeviceId device,
                   const std::function<void(BluetoothCentralDelegate&, BluetoothCentral&,
                                            const std::shared_ptr<BluetoothPeripheral>&)>& call);
  void callPeripheral(
      CentralId central, DeviceId device,
      const std::function<void(BluetoothPeripheralDelegate&, BluetoothPeripheral&)>& call);

  MainQueue& queue_;
  CentralId nextCentral_ = 1;
  DeviceId nextDevice_ = 1;
  std::uint64_t nextEpoch_ = 1;
};

// A central's object for one device.
class SimPeripheralObject final : public BluetoothPeripheral {
 public:
  SimPeripheralObject(std::weak_ptr<World> world, CentralId central, DeviceId device,
                      Uuid identifier)
      : world_(std::move(world)), central_(central), device_(device), identifier_(identifier) {}

  Uuid identifier() const override { return identifier_; }
  std::optional<std::string> name() const override;
  PeripheralConnectionState state() const override;
  bool isBonded() const override;
  void setDelegate(BluetoothPeripheralDelegate* delegate) override { delegate_ = delegate; }
  std::optional<std::vector<GattService>> services() const override;
  void discoverServices(const std::optional<std::vector<Uuid>>& services) override;
  void discoverCharacteristics(const std::optional<std::vector<Uuid>>& characteristics,
                               const GattService& service) override;
  void readValue(const GattCharacteristic& characteristic) override;
  void setNotifyValue(bool enabled, const GattCharacteristic& characteristic) override;
  void writeValue(std::span<const std::uint8_t> value, const GattCharacteristic& characteristic,
                  GattWriteType type) override;
  bool canSendWriteWithoutResponse() const override;

  BluetoothPeripheralDelegate* delegate() const { return delegate_; }
  CentralId central() const { return central_; }
  DeviceId device() const { return device_; }

 private:
  std::weak_ptr<World> world_;
  CentralId central_;
  DeviceId device_;
  Uuid identifier_;
  BluetoothPeripheralDelegate* delegate_ = nullptr;
};

}  // namespace lumaro::platform::sim_bluetooth
