#pragma once

// A simulated host with one Xiaomi voice remote and a central whose events go to a recorder,
// with the steps a test takes to reach the remote: wait for the central, find the remote, connect
// it, explore its services and switch its notifications on.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "tests/support/BluetoothEventRecorder.h"

namespace lumaro::platform {

using Remote = SimXiaomiVoiceRemote;
using Events = std::vector<std::string>;

inline Uuid remoteIdentifier() {
  return *Uuid::parse("6F1C2B4A-0D3E-4F5A-8B9C-0A1B2C3D4E5F");
}

inline std::string controlValue(const std::string& hex) {
  return "value AB5E0004-5A21-4F05-BC7D-AF01F617B664 " + hex;
}

inline std::string audioValue(const std::string& hex) {
  return "value AB5E0003-5A21-4F05-BC7D-AF01F617B664 " + hex;
}

class SimulatedRemoteTest : public ::testing::Test {
 protected:
  explicit SimulatedRemoteTest(Remote::Setup setup = {.identifier = remoteIdentifier()})
      : remote(bluetooth, setup) {}

  // Runs everything due now, then returns the events since the last look.
  Events settle() {
    queue.runDue();
    return events.take();
  }
  // Moves the virtual clock on, then returns the events since the last look.
  Events after(Duration duration) {
    queue.advance(duration);
    return events.take();
  }

  // A central that has reported poweredOn.
  std::unique_ptr<BluetoothCentral> readyCentral() {
    auto central = bluetooth.makeCentral(&events, {});
    queue.runDue();
    EXPECT_EQ(central->state(), BluetoothCentralState::poweredOn);
    events.take();
    return central;
  }

  std::shared_ptr<BluetoothPeripheral> find(BluetoothCentral& on) {
    auto found = on.retrievePeripherals({remote.peripheral().identifier()});
    if (found.empty()) {
      ADD_FAILURE() << "the remote is not known";
      return nullptr;
    }
    found.front()->setDelegate(&events);
    return found.front();
  }

  // Connects the remote through the test's central, explores every service and switches the
  // voice notifications on.
  void connectRemote() {
    peripheral = find(*central);
    central->connect(*peripheral);
    ASSERT_EQ(settle(), Events{"connect"});
    peripheral->discoverServices(std::nullopt);
    settle();
    for (const GattService& service : peripheral->services().value_or(std::vector<GattService>{})) {
      peripheral->discoverCharacteristics(std::nullopt, service);
    }
    settle();
    subscribe(Remote::audioUuid());
    subscribe(Remote::controlUuid());
    settle();
  }

  void subscribe(const Uuid& uuid, bool on = true) {
    peripheral->setNotifyValue(on, characteristic(uuid));
  }

  GattCharacteristic characteristic(const Uuid& uuid) const {
    for (const GattService& service : peripheral->services().value_or(std::vector<GattService>{})) {
      if (const GattCharacteristic* found = service.characteristic(uuid)) {
        return *found;
      }
    }
    ADD_FAILURE() << "no characteristic " << gattUuidString(uuid);
    return {};
  }

  void writeCommand(const Bytes& command, GattWriteType type = GattWriteType::withoutResponse) {
    peripheral->writeValue(command, characteristic(Remote::commandUuid()), type);
  }

  VirtualMainQueue queue;
  SimBluetoothLowEnergy bluetooth{queue};
  test::BluetoothEventRecorder events{queue};
  Remote remote;
  std::unique_ptr<BluetoothCentral> central = readyCentral();
  std::shared_ptr<BluetoothPeripheral> peripheral;
};

}  // namespace lumaro::platform
