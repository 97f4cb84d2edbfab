#pragma once

// The paired-device list as bluetoothd keeps it: every device of every adapter whose Paired
// property is true, in bluetoothd's object order, with its address in lower case with dashes
// ("a4-c1-38-00-b0-03") and its Name (never the Alias the user gave it). Read from the bus's
// cache, so it never waits for bluetoothd; no list while bluetoothd cannot be reached. Any
// thread; the bus outlives it.

#include "Platform/bluetooth_pairing/PairedBluetoothDevices.h"

namespace lumaro::platform {

class BluezBus;

class BluezPairedBluetoothDevices final : public PairedBluetoothDevices {
 public:
  explicit BluezPairedBluetoothDevices(const BluezBus& bus) : bus_(bus) {}

  std::optional<std::vector<PairedBluetoothDevice>> pairedDevices() const override;

 private:
  const BluezBus& bus_;
};

}  // namespace lumaro::platform
