#pragma once

// A central and peripheral delegate for tests: it writes every event it hears as one line of a
// timeline ("connect", "value 2A19 55", "disconnect CBErrorDomain:7"), keeps the peripherals
// reported to it, and notes whether each event arrived on the main queue. Header-only; tests
// that use it link the platform library. Main queue only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace lumaro::test {

class BluetoothEventRecorder final : public platform::BluetoothCentralDelegate,
                                     public platform::BluetoothPeripheralDelegate {
 public:
  explicit BluetoothEventRecorder(const MainQueue& queue) : queue_(queue) {}

  // The timeline so far.
  std::vector<std::string> events;
  // Every peripheral reported, in the order first reported.
  std::vector<std::shared_ptr<platform::BluetoothPeripheral>> peripherals;
  // The characteristics of the latest value, notification-state and write events.
  std::vector<platform::GattCharacteristic> values;
  std::optional<platform::GattService> lastService;
  // Some event arrived off the main queue.
  bool offMainQueue = false;
  // Runs after each event is written down (a test reacting inside a callback).
  std::function<void(const std::string&)> reaction;

  // Takes the timeline and starts a new one.
  std::vector<std::string> take() { return std::exchange(events, {}); }

  void centralDidUpdateState(platform::BluetoothCentral& central) override {
    record("state " + std::to_string(static_cast<int>(central.state())));
  }
  void centralDidDiscover(platform::BluetoothCentral&,
                          const std::shared_ptr<platform::BluetoothPeripheral>& peripheral,
                          const platform::AdvertisementData& advertisement, int rssi) override {
    remember(peripheral);
    std::string line = "discover " + advertisement.localName.value_or("(none)");
    for (const Uuid& uuid : advertisement.serviceUuids) {
      line += " " + platform::gattUuidString(uuid);
    }
    record(line + " rssi=" + std::to_string(rssi));
  }
  void centralDidConnect(
      platform::BluetoothCentral&,
      const std::shared_ptr<platform::BluetoothPeripheral>& peripheral) override {
    remember(peripheral);
    record("connect");
  }
  void centralDidFailToConnect(platform::BluetoothCentral&,
                               const std::shared_ptr<platform::BluetoothPeripheral>& peripheral,
                               const std::optional<SystemError>& error) override {
    remember(peripheral);
    record("connect-failed" + suffix(error));
  }
  void centralDidDisconnect(platform::BluetoothCentral&,
                            const std::shared_ptr<platform::BluetoothPeripheral>& peripheral,
                            const std::optional<SystemError>& error) override {
    remember(peripheral);
    record("disconnect" + suffix(error));
  }

  void peripheralDidUpdateName(platform::BluetoothPeripheral& peripheral) override {
    record("name " + peripheral.name().value_or("(none)"));
  }
  void peripheralDidDiscoverServices(platform::BluetoothPeripheral&,
                                     const std::optional<SystemError>& e) override {
    record("services" + suffix(e));
  }
  void peripheralDidDiscoverCharacteristics(platform::BluetoothPeripheral&,
                                            const platform::GattService& service,
                                            const std::optional<SystemError>& error) override {
    lastService = service;
    record("characteristics " + platform::gattUuidString(service.uuid) + suffix(error));
  }
  void peripheralDidUpdateNotificationState(platform::BluetoothPeripheral&,
                                            const platform::GattCharacteristic& characteristic,
                                            const std::optional<SystemError>& error) override {
    values.push_back(characteristic);
    record("notifying " + platform::gattUuidString(characteristic.uuid) +
           (characteristic.isNotifying ? " on" : " off") + suffix(error));
  }
  void peripheralDidUpdateValue(platform::BluetoothPeripheral&,
                                const platform::GattCharacteristic& characteristic,
                                const std::optional<SystemError>& error) override {
    values.push_back(characteristic);
    std::string line = "value " + platform::gattUuidString(characteristic.uuid);
    if (characteristic.value && !error) {
      line += " " + toHex(*characteristic.value);
    }
    record(line + suffix(error));
  }
  void peripheralDidWriteValue(platform::BluetoothPeripheral&,
                               const platform::GattCharacteristic& characteristic,
                               const std::optional<SystemError>& error) override {
    values.push_back(characteristic);
    record("written " + platform::gattUuidString(characteristic.uuid) + suffix(error));
  }
  void peripheralIsReadyToSendWriteWithoutResponse(platform::BluetoothPeripheral&) override {
    record("ready-to-write");
  }

 private:
  static std::string suffix(const std::optional<SystemError>& error) {
    return error ? " " + error->domain + ":" + std::to_string(error->code) : "";
  }

  void remember(const std::shared_ptr<platform::BluetoothPeripheral>& peripheral) {
    for (const auto& known : peripherals) {
      if (known == peripheral) {
        return;
      }
    }
    peripherals.push_back(peripheral);
  }

  void record(std::string line) {
    if (!queue_.isCurrent()) {
      offMainQueue = true;
    }
    events.push_back(line);
    if (reaction) {
      reaction(line);
    }
  }

  const MainQueue& queue_;
};

}  // namespace lumaro::test
