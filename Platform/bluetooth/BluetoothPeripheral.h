#pragma once

// A remote Bluetooth Low Energy device as one central sees it, and the delegate that hears the
// results of the operations made on it. A central hands out one shared object per device (the
// same object every time it reports that device), so objects compare by address; the object may
// outlive its central, after which it reads as disconnected and every operation does nothing.
// Main queue only: operations return at once and their results reach the delegate on a later
// turn of the main queue, never inline.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Foundation/Uuid.h"
#include "Platform/bluetooth/BluetoothError.h"
#include "Platform/bluetooth/Gatt.h"

namespace lumaro::platform {

class BluetoothPeripheral;

// The connection state of a peripheral with the central that reported it, with the host's
// numbering.
enum class PeripheralConnectionState {
  disconnected = 0,
  connecting = 1,
  connected = 2,
  disconnecting = 3
};

// Receives a peripheral's results and events, on the main queue. Every method has an empty
// default, so a delegate overrides what it uses.
class BluetoothPeripheralDelegate {
 public:
  virtual ~BluetoothPeripheralDelegate() = default;
  // The device's name changed while connected.
  virtual void peripheralDidUpdateName(BluetoothPeripheral&) {}
  // A service discovery ended; on success services() holds what was found.
  virtual void peripheralDidDiscoverServices(BluetoothPeripheral&,
                                             const std::optional<SystemError>&) {}
  // A characteristic discovery of the service ended; the service carries what is known now.
  virtual void peripheralDidDiscoverCharacteristics(BluetoothPeripheral&, const GattService&,
                                                    const std::optional<SystemError>&) {}
  // Notifications of the characteristic were switched, or the switch failed; also when the
  // device itself turned them off.
  virtual void peripheralDidUpdateNotificationState(BluetoothPeripheral&, const GattCharacteristic&,
                                                    const std::optional<SystemError>&) {}
  // A read answered or a notification arrived; the value is the characteristic's `value`.
  virtual void peripheralDidUpdateValue(BluetoothPeripheral&, const GattCharacteristic&,
                                        const std::optional<SystemError>&) {}
  // A write with response was answered.
  virtual void peripheralDidWriteValue(BluetoothPeripheral&, const GattCharacteristic&,
                                       const std::optional<SystemError>&) {}
  // Room for writes without response has come back after canSendWriteWithoutResponse() was false.
  virtual void peripheralIsReadyToSendWriteWithoutResponse(BluetoothPeripheral&) {}
};

class BluetoothPeripheral {
 public:
  virtual ~BluetoothPeripheral() = default;

  // The identifier the host gives this device; stable across centrals and connections.
  virtual Uuid identifier() const = 0;
  // The device's current name; absent when it has none.
  virtual std::optional<std::string> name() const = 0;
  virtual PeripheralConnectionState state() const = 0;
  // The host holds a bond (pairing keys) with the device, so its link is encrypted and the
  // device is the one that paired.
  virtual bool isBonded() const = 0;

  // The delegate must stay alive until it is replaced or cleared (nullptr); events that arrive
  // without a delegate are dropped.
  virtual void setDelegate(BluetoothPeripheralDelegate* delegate) = 0;

  // The services discovered on this connection, in the device's order, each with the
  // characteristics discovered so far; absent before a service discovery succeeded.
  virtual std::optional<std::vector<GattService>> services() const = 0;

  // The operations below do nothing unless the peripheral is connected.
  // Discovers the listed primary services, or all without a list.
  virtual void discoverServices(const std::optional<std::vector<Uuid>>& services) = 0;
  // Discovers the listed characteristics of a discovered service, or all without a list.
  virtual void discoverCharacteristics(const std::optional<std::vector<Uuid>>& characteristics,
                                       const GattService& service) = 0;
  // Reads the value of a discovered characteristic.
  virtual void readValue(const GattCharacteristic& characteristic) = 0;
  // Switches notifications (or indications) of a discovered characteristic on or off.
  virtual void setNotifyValue(bool enabled, const GattCharacteristic& characteristic) = 0;
  // Writes a value. With response, the answer reaches peripheralDidWriteValue; without response
  // there is no answer, and the write is dropped unless the characteristic offers
  // writeWithoutResponse and canSendWriteWithoutResponse() is true.
  virtual void writeValue(std::span<const std::uint8_t> value,
                          const GattCharacteristic& characteristic, GattWriteType type) = 0;
  // The link has room for a write without response now.
  virtual bool canSendWriteWithoutResponse() const = 0;
};

}  // namespace lumaro::platform
