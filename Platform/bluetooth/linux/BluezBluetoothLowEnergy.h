#pragma once

// The Bluetooth Low Energy central role over BlueZ: bluetoothd's adapter, devices and GATT
// objects, read from a BluezBus. The first adapter is the host's; a device's identifier is made
// from the adapter's address and the device's address and type, so it does not change. Scans of
// all centrals share one discovery session; connections are counted per device, so that the
// device is disconnected only when the last link this backend made ends, never when bluetoothd
// had linked it itself. Every result reaches its delegate on a later turn of the main queue.
// Main queue only; the bus outlives it, and its centrals may outlive it (they then read as
// unsupported and do nothing).

#include <memory>

#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {

class BluezBus;

namespace bluez_ble {
class World;
}

class BluezBluetoothLowEnergy final : public BluetoothLowEnergy {
 public:
  BluezBluetoothLowEnergy(MainQueue& queue, BluezBus& bus);
  BluezBluetoothLowEnergy(const BluezBluetoothLowEnergy&) = delete;
  BluezBluetoothLowEnergy& operator=(const BluezBluetoothLowEnergy&) = delete;
  ~BluezBluetoothLowEnergy() override;

  // Denied when the bus refuses this process access to bluetoothd; allowed otherwise. Any
  // thread.
  BluetoothAuthorization authorization() const override;
  // The options are not used: the host has no power alert of its own.
  std::unique_ptr<BluetoothCentral> makeCentral(BluetoothCentralDelegate* delegate,
                                                BluetoothCentralOptions options) override;

 private:
  // Shared with the centrals and their peripheral objects, which may outlive this object.
  std::shared_ptr<bluez_ble::World> world_;
  BluezBus& bus_;
};

}  // namespace lumaro::platform
