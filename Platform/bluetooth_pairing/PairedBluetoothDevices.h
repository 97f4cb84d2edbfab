#pragma once

// The host's list of paired Bluetooth devices with each device's address and name. Implementations
// are safe to call from any thread.

#include <optional>
#include <string>
#include <vector>

namespace lumaro::platform {

struct PairedBluetoothDevice {
  // The address text as the host writes it; absent when the host gives none.
  std::optional<std::string> addressString;
  std::optional<std::string> name;

  friend bool operator==(const PairedBluetoothDevice&, const PairedBluetoothDevice&) = default;
};

class PairedBluetoothDevices {
 public:
  virtual ~PairedBluetoothDevices() = default;
  // The paired devices in the host's order; absent when the host gives no list.
  virtual std::optional<std::vector<PairedBluetoothDevice>> pairedDevices() const = 0;
};

}  // namespace lumaro::platform
