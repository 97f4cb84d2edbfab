#include "Platform/bluetooth_pairing/sim/SimPairedBluetoothDevices.h"

namespace lumaro::platform {

std::optional<std::vector<PairedBluetoothDevice>> SimPairedBluetoothDevices::pairedDevices() const {
  std::lock_guard lock(mutex_);
  if (missing_) {
    return std::nullopt;
  }
  return devices_;
}

void SimPairedBluetoothDevices::pairDevice(PairedBluetoothDevice device) {
  std::lock_guard lock(mutex_);
  devices_.push_back(std::move(device));
}

void SimPairedBluetoothDevices::forgetAllDevices() {
  std::lock_guard lock(mutex_);
  devices_.clear();
}

void SimPairedBluetoothDevices::simulateMissingList(bool missing) {
  std::lock_guard lock(mutex_);
  missing_ = missing;
}

}  // namespace lumaro::platform
