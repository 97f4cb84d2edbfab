#pragma once

// The state the BlueZ backend shares with its centrals and their peripheral objects: each
// central's scan and links, and per device the connection this backend asked for, the
// notification subscriptions shared by its centrals, the reads and the write without response
// in flight. It reads bluetoothd's objects from the bus's cache and follows its updates.
// Private to the backend; BluezWorld.cpp holds the state, the delivery and the updates,
// BluezWorldObjects.cpp what bluetoothd shows, BluezWorldLinks.cpp scanning and connections,
// BluezWorldGatt.cpp the GATT exchange and BluezWorldNotifications.cpp its notifications. Main
// queue only.
//
// Delivery rule (as in the simulated host): every delegate call is made from a turn of its own,
// as the last thing that turn does, after looking its central, device and link up again; each
// link carries an epoch, renewed whenever it starts or starts to end, so results of a link that
// has ended since are dropped.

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
#include "Foundation/Uuid.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/bluetooth/linux/BluezBus.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform::bluez_ble {

using CentralId = std::uint64_t;
using Handle = std::uint16_t;
// A device is known by its object path ("/org/bluez/hci0/dev_A4_C1_38_00_B0_03").
using DevicePath = std::string;

// bluetoothd's battery plugin takes the Battery service and shows it as org.bluez.Battery1; the
// backend shows it again as a Battery service with one Battery Level characteristic.
inline constexpr Handle kBatteryServiceHandle = 0xFFFE;
inline constexpr Handle kBatteryLevelHandle = 0xFFFF;

struct Link {
  PeripheralConnectionState state = PeripheralConnectionState::disconnected;
  std::uint64_t epoch = 0;
  // A service discovery that waits for bluetoothd to resolve the services (its filter).
  std::optional<std::optional<std::vector<Uuid>>> waitingServiceDiscovery;
  bool servicesDiscovered = false;
  std::set<Handle> services;
  std::set<Handle> characteristicsDiscoveredFor;  // services
  std::set<Handle> characteristics;
  std::set<Handle> notifying;
  std::map<Handle, Bytes> values;
  // A write without response was refused for want of room: tell the delegate when room is back.
  bool wantsWriteRoom = false;
};

class PeripheralObject;

struct CentralRecord {
  BluetoothCentral* object = nullptr;
  BluetoothCentralDelegate* delegate = nullptr;
  BluetoothCentralState reported = BluetoothCentralState::unknown;
  bool scanning = false;
  std::optional<std::vector<Uuid>> scanFilter;
  std::map<DevicePath, AdvertisementData> heard;  // reported in the running scan
  std::map<DevicePath, std::shared_ptr<PeripheralObject>> peripherals;
  std::map<DevicePath, Link> links;
};

// Notifications of one characteristic, shared by every central that switched them on.
struct NotifySubscription {
  enum class State { starting, on };
  State state = State::starting;
  bool acquired = false;  // through an acquired socket, else StartNotify and Value changes
  std::optional<std::uint64_t> stream;
  std::uint64_t generation = 0;
  std::set<CentralId> waiting;  // centrals whose switch waits for the answer
};

// Reads of one characteristic in flight, and the Value changes that arrived meanwhile: one of
// them is the read's own.
struct PendingReads {
  int count = 0;
  std::vector<Bytes> held;
};

struct DeviceRecord {
  bool connectInFlight = false;
  std::uint64_t connectGeneration = 0;
  // This backend connected it (the host had not), so the last link's end disconnects it.
  bool madeByUs = false;
  std::map<Handle, NotifySubscription> subscriptions;
  std::map<Handle, PendingReads> reads;
  bool writeWithoutResponseInFlight = false;
};

// A service or characteristic as bluetoothd shows it now.
struct ServiceEntry {
  Handle handle = 0;
  Uuid uuid;
  std::string path;  // empty for the Battery service made from org.bluez.Battery1
};
struct CharacteristicEntry {
  Handle handle = 0;
  Handle service = 0;
  Uuid serviceUuid;
  Uuid uuid;
  GattProperties properties;
  std::string path;  // empty for the Battery Level made from org.bluez.Battery1
  bool acquirable = false;
};

class World : public std::enable_shared_from_this<World> {
 public:
  World(MainQueue& queue, BluezBus& bus);
  // Subscribes to the bus; called once the world is owned by a shared pointer.
  void attach();
  // The backend is gone: the bus is no longer used and every central reads as unsupported.
  void detach();

  CentralRecord* central(CentralId id);
  Link* link(CentralId central, const DevicePath& device);
  const Link* link(CentralId central, const DevicePath& device) const;
  // A connected link whose epoch is still `epoch`.
  Link* liveLink(CentralId central, const DevicePath& device, std::uint64_t epoch);
  Link* connectedLink(CentralId central, const DevicePath& device);
  // The central's one object for the device, made on first use; none without an identifier.
  std::shared_ptr<PeripheralObject> peripheralFor(CentralId central, const DevicePath& device);
  // The central reports poweredOn and the host still is.
  bool usable(CentralId central) const;

  // What bluetoothd shows.
  const BluezProperties* deviceProperties(const DevicePath& device) const;
  std::vector<DevicePath> devices() const;
  std::optional<Uuid> identifierOf(const DevicePath& device) const;
  std::optional<std::string> nameOf(const DevicePath& device) const;
  bool isBonded(const DevicePath& device) const;
  bool isConnected(const DevicePath& device) const;
  std::vector<Uuid> servicesOffered(const DevicePath& device) const;
  std::vector<ServiceEntry> servicesOf(const DevicePath& device) const;
  std::vector<CharacteristicEntry> characteristicsOf(const DevicePath& device,
                                                     Handle service) const;
  std::optional<CharacteristicEntry> characteristicOf(const DevicePath& device,
                                                      Handle handle) const;

  // Centrals.
  CentralId addCentral(BluetoothCentral& object, BluetoothCentralDelegate* delegate);
  void removeCentral(CentralId id);
  void startScan(CentralId central, std::optional<std::vector<Uuid>> filter);
  void stopScan(CentralId central);
  void connect(CentralId central, const DevicePath& device);
  void cancel(CentralId central, const DevicePath& device);

  // Peripherals.
  std::optional<std::vector<GattService>> services(CentralId central,
                                                   const DevicePath& device) const;
  void discoverServices(CentralId central, const DevicePath& device,
                        const std::optional<std::vector<Uuid>>& filter);
  void discoverCharacteristics(CentralId central, const DevicePath& device,
                               const std::optional<std::vector<Uuid>>& filter, Handle service);
  void read(CentralId central, const DevicePath& device, Handle handle);
  void setNotify(CentralId central, const DevicePath& device, Handle handle, bool enabled);
  void write(CentralId central, const DevicePath& device, Handle handle, Bytes value,
             GattWriteType type);
  bool canSendWriteWithoutResponse(CentralId central, const DevicePath& device);

 private:
  // ---- BluezWorld.cpp: state, delivery and the bus's updates; BluezWorldObjects.cpp ----
  void later(std::function<void(World&)> work);
  void callCentral(CentralId central,
                   const std::function<void(BluetoothCentralDelegate&, BluetoothCentral&)>& call);
  void callCentral(CentralId central, const DevicePath& device,
                   const std::function<void(BluetoothCentralDelegate&, BluetoothCentral&,
                                            const std::shared_ptr<BluetoothPeripheral>&)>& call);
  void callPeripheral(
      CentralId central, const DevicePath& device,
      const std::function<void(BluetoothPeripheralDelegate&, BluetoothPeripheral&)>& call);
  std::uint64_t renewEpoch(Link& link);
  std::optional<std::string> adapterPath() const;
  BluetoothCentralState hostState() const;
  void announceState(CentralId central);
  void updated(const BluezUpdate& update);
  // The host stopped being usable: every scan, link and subscription ends without a report.
  void shutDown();
  void deviceChanged(const DevicePath& device, const BluezPropertiesChanged& change);
  void characteristicChanged(const BluezPropertiesChanged& change);
  // The device's path and the handle of a characteristic object.
  std::optional<std::pair<DevicePath, Handle>> characteristicAt(const std::string& path) const;
  bool onAdapter(const std::string& path, const BluezProperties& device) const;

  // ---- BluezWorldLinks.cpp: scanning and connections ----
  void updateDiscovery();
  void heard(const DevicePath& device);
  void reportAdvertisement(CentralId central, const DevicePath& device);
  std::optional<AdvertisementData> advertisementOf(const DevicePath& device) const;
  void issueConnect(const DevicePath& device);
  void connectAnswered(const DevicePath& device, std::uint64_t generation,
                       const BluezBus::CallOutcome& outcome);
  void completeConnection(CentralId central, const DevicePath& device, std::uint64_t epoch);
  void finishCancel(CentralId central, const DevicePath& device, std::uint64_t epoch);
  // Ends the central's link without a report. When it was the device's last link and this
  // backend made the connection, it disconnects the device, `disconnected` runs with the answer,
  // and it returns true.
  bool releaseLink(CentralId central, const DevicePath& device,
                   std::function<void()> disconnected = nullptr);
  bool anyOtherLink(CentralId except, const DevicePath& device) const;
  // The device's link ended by itself: connected centrals hear `reason`.
  void deviceDisconnected(const DevicePath& device, const SystemError& reason);
  void deviceRemoved(const DevicePath& device);

  // ---- BluezWorldGatt.cpp and BluezWorldNotifications.cpp: the GATT exchange ----
  std::optional<GattService> serviceSnapshot(CentralId central, const DevicePath& device,
                                             Handle handle) const;
  std::optional<GattCharacteristic> characteristicSnapshot(CentralId central,
                                                           const DevicePath& device,
                                                           Handle handle) const;
  void deliverServices(CentralId central, const DevicePath& device, std::uint64_t epoch,
                       std::optional<std::vector<Uuid>> filter);
  void servicesResolved(const DevicePath& device);
  void readAnswered(CentralId central, const DevicePath& device, Handle handle, std::uint64_t epoch,
                    const BluezBus::CallOutcome& outcome);
  void startSubscription(const DevicePath& device, const CharacteristicEntry& characteristic);
  void subscriptionAnswered(const DevicePath& device, Handle handle, std::uint64_t generation,
                            const BluezBus::CallOutcome& outcome);
  // Ends the subscription when no central holds or waits for it any more.
  void releaseSubscription(const DevicePath& device, Handle handle);
  // The host ended the notifications: every central that had them hears so.
  void subscriptionEnded(const DevicePath& device, Handle handle, std::uint64_t generation);
  void notified(const DevicePath& device, Handle handle, const Bytes& value);
  void valueChanged(const DevicePath& device, Handle handle, const Bytes& value);
  void reportNotificationState(CentralId central, const DevicePath& device, Handle handle,
                               std::uint64_t epoch, std::optional<SystemError> error);
  void writeWithoutResponseAnswered(const DevicePath& device);
  void batteryChanged(const DevicePath& device);

  MainQueue& queue_;
  BluezBus* bus_;
  Subscription busUpdates_;
  BluetoothCentralState hostState_ = BluetoothCentralState::unknown;
  std::optional<std::string> adapter_;
  std::map<CentralId, CentralRecord> centrals_;
  std::map<DevicePath, DeviceRecord> devices_;
  CentralId nextCentral_ = 1;
  std::uint64_t nextEpoch_ = 1;
  std::uint64_t nextSubscription_ = 1;

  // The one discovery session of every scanning central.
  bool discovering_ = false;
  bool discoveryBusy_ = false;
  // Renewed when the host stops being usable, so answers of an earlier session are dropped.
  std::uint64_t discoveryGeneration_ = 0;
  std::optional<std::vector<std::string>> appliedFilter_;
  // Devices heard advertising since the session started.
  std::set<DevicePath> sessionHeard_;
  bool sessionActive_ = false;
};

// A central's object for one device.
class PeripheralObject final : public BluetoothPeripheral {
 public:
  PeripheralObject(std::weak_ptr<World> world, CentralId central, DevicePath device,
                   Uuid identifier)
      : world_(std::move(world)),
        central_(central),
        device_(std::move(device)),
        identifier_(identifier) {}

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
  const DevicePath& device() const { return device_; }

 private:
  std::weak_ptr<World> world_;
  CentralId central_;
  DevicePath device_;
  Uuid identifier_;
  BluetoothPeripheralDelegate* delegate_ = nullptr;
};

}  // namespace lumaro::platform::bluez_ble
