#pragma once

// A deterministic Bluetooth Low Energy host for tests and machines without the hardware: the
// adapter, the application's access to it, the centrals made from it and the simulated devices
// in range (SimPeripheral). Every result and event reaches its delegate on a later turn of the
// injected main queue, after the response latency; a central that is destroyed hears nothing
// more. Main queue only.

#include <cstddef>
#include <memory>

#include "Foundation/Time.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace lumaro {
class MainQueue;
}

namespace lumaro::platform {

namespace sim_bluetooth {
class World;
}

class SimBluetoothLowEnergy final : public BluetoothLowEnergy {
 public:
  explicit SimBluetoothLowEnergy(MainQueue& queue);
  SimBluetoothLowEnergy(const SimBluetoothLowEnergy&) = delete;
  SimBluetoothLowEnergy& operator=(const SimBluetoothLowEnergy&) = delete;
  ~SimBluetoothLowEnergy() override;

  BluetoothAuthorization authorization() const override;
  std::unique_ptr<BluetoothCentral> makeCentral(BluetoothCentralDelegate* delegate,
                                                BluetoothCentralOptions options) override;

  // The adapter moves to `state` (poweredOn, poweredOff, resetting or unsupported) and every
  // central reports it. Below poweredOn every link (the host's own included), pending connection
  // and scan ends at once, without disconnection reports.
  void setAdapterState(BluetoothCentralState state);
  // The user changes the application's access. Refused (denied or restricted), every central
  // reports unauthorized; undecided, new centrals report nothing until it is decided. A grant
  // reaches only centrals that never reported unauthorized: as on the host, a central that did
  // stays unauthorized and must be replaced.
  void setAuthorization(BluetoothAuthorization authorization);
  // Every result and event is delivered this long after its cause (0: on the next turn).
  void setResponseLatency(Duration latency);

  // The queue every delivery runs on.
  MainQueue& queue() const;

  // Centrals not yet destroyed.
  std::size_t liveCentralCount() const;
  // Centrals scanning now.
  std::size_t scanningCentralCount() const;

 private:
  friend class SimPeripheral;
  // Shared with the centrals and the simulated devices, which may outlive the host; queued
  // deliveries and peripheral objects hold it weakly.
  std::shared_ptr<sim_bluetooth::World> world_;
};

}  // namespace lumaro::platform
