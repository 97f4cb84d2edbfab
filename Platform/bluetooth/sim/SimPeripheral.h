#pragma once

// A simulated Bluetooth Low Energy device in range of a SimBluetoothLowEnergy host: its
// advertising, its GATT database, its bond and its links, the device side of every exchange, and
// faults on demand. Owned by a test or by a simulated remote built on it; the device leaves the
// air when this object is destroyed (its links end with a connection time-out). Main queue only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Signal.h"
#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/bluetooth/Gatt.h"

namespace lumaro::platform {

class SimBluetoothLowEnergy;

namespace sim_bluetooth {
class World;
}

class SimPeripheral {
 public:
  // One write a central made to the device, in the order made.
  struct Write {
    std::uint16_t handle = 0;
    Bytes value;
    GattWriteType type = GattWriteType::withResponse;
    // It reached the device (not refused, dropped for want of room, failed, or lost with the
    // link).
    bool delivered = false;

    friend bool operator==(const Write&, const Write&) = default;
  };

  SimPeripheral(SimBluetoothLowEnergy& host, Uuid identifier);
  SimPeripheral(const SimPeripheral&) = delete;
  SimPeripheral& operator=(const SimPeripheral&) = delete;
  ~SimPeripheral();

  const Uuid& identifier() const { return identifier_; }

  // GATT database, built before centrals explore it. Handles are given in order from 1; adding a
  // characteristic to a service that does not exist gives 0 and adds nothing.
  std::uint16_t addService(const Uuid& uuid);
  std::uint16_t addCharacteristic(std::uint16_t service, const Uuid& uuid,
                                  GattProperties properties,
                                  std::optional<Bytes> value = std::nullopt);

  // Identity and presence.
  // Connected centrals hear the new name.
  void setName(std::optional<std::string> name);
  std::optional<std::string> name() const;
  // Scanning centrals hear the advertisement (again when it changes); connection requests that
  // waited for the device complete.
  void startAdvertising(AdvertisementData advertisement, int rssi = -60);
  void stopAdvertising();
  bool isAdvertising() const;
  void setBonded(bool bonded);
  // The host links the device for its own use (as it does with a paired remote's buttons): it is
  // then among the connected peripherals of every central and can be connected without
  // advertising.
  void linkToSystem();
  void unlinkFromSystem();
  // Linked to the host at all: by the host itself or by any central.
  bool isLinked() const;
  // Centrals connected to the device now.
  std::size_t centralLinkCount() const;

  // The device side of its characteristics.
  // What reads return from now on.
  void setValue(std::uint16_t characteristic, std::optional<Bytes> value);
  std::optional<Bytes> value(std::uint16_t characteristic) const;
  // Sends a notification to every central that switched notifications on; returns how many it
  // reached. The value is also what reads return from now on.
  std::size_t notify(std::uint16_t characteristic, const Bytes& value);
  // Some central has notifications of the characteristic on.
  bool isSubscribed(std::uint16_t characteristic) const;
  // The device ends every link, the host's own included; each connected central hears the
  // disconnection with `reason`. Connection requests keep waiting.
  void disconnect(const SystemError& reason);

  // What the device hears of the centrals, for what reacts as the device: each write that
  // reaches it (characteristic, value, type).
  Signal<std::uint16_t, Bytes, GattWriteType>& writeReceived();
  // Each read request that reaches it, with the value it answers (none when the read fails).
  Signal<std::uint16_t, std::optional<Bytes>>& readReceived();
  // It became linked to the host at all (true), or its last link ended (false).
  Signal<bool>& linkChanged();
  // The first central switched notifications of a characteristic on (true), or the last
  // switched them off or its link ended (false).
  Signal<std::uint16_t, bool>& subscriptionChanged();

  // Faults on demand; each "next" fault hits one request, then the device behaves again.
  void failNextConnection(const SystemError& error);
  // While held, connection requests wait (as for a device that does not answer).
  void holdConnectionRequests(bool hold);
  void failNextServiceDiscovery(const SystemError& error);
  void failNextCharacteristicDiscovery(const SystemError& error);
  void failNextSubscription(std::uint16_t characteristic, const SystemError& error);
  // The next notification switch of the characteristic is answered this much later than
  // other results (a device slow to confirm it).
  void delayNextSubscription(std::uint16_t characteristic, Duration delay);
  void failNextRead(std::uint16_t characteristic, const SystemError& error);
  // A write with response completes with the error; one without is lost.
  void failNextWrite(std::uint16_t characteristic, const SystemError& error);
  // The device switches notifications of the characteristic off; subscribed centrals hear that
  // it no longer notifies.
  void stopNotifying(std::uint16_t characteristic);
  // Without room, writes without response are dropped and canSendWriteWithoutResponse() is
  // false; when room comes back connected centrals hear that they may write again.
  void setWriteWithoutResponseRoom(bool room);

  // Every write the centrals made, in order.
  std::vector<Write> writes() const;
  // How many read requests of the characteristic reached the device.
  int readCount(std::uint16_t characteristic) const;

 private:
  std::shared_ptr<sim_bluetooth::World> world_;
  std::uint64_t device_;
  Uuid identifier_;
};

}  // namespace lumaro::platform
