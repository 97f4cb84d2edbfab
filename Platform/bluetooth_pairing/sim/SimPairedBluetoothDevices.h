#pragma once

// A scripted pairing list: tests pair and forget devices, or make the host give no list at all.
// Any thread.

#include <mutex>

#include "Platform/bluetooth_pairing/PairedBluetoothDevices.h"

namespace lumaro::platform {

class SimPairedBluetoothDevices final : public PairedBluetoothDevices {
 public:
  std::optional<std::vector<PairedBluetoothDevice>> pairedDevices() const override;

  void pairDevice(PairedBluetoothDevice device);
  void forgetAllDevices();
  // Until called again with false, pairedDevices() gives no list (absent).
  void simulateMissingList(bool missing);

 private:
  mutable std::mutex mutex_;
  std::vector<PairedBluetoothDevice> devices_;
  bool missing_ = false;
};

}  // namespace lumaro::platform
