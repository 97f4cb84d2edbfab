#include "Platform/bluetooth/linux/BluezBluetoothLowEnergy.h"

#include <algorithm>

#include "Platform/bluetooth/linux/BluezBus.h"
#include "Platform/bluetooth/linux/BluezWorld.h"

namespace lumaro::platform {

namespace {

using bluez_ble::CentralId;
using bluez_ble::PeripheralObject;
using bluez_ble::World;

// One central over the shared world, which it keeps alive.
class BluezCentral final : public BluetoothCentral {
 public:
  BluezCentral(std::shared_ptr<World> world, BluetoothCentralDelegate* delegate)
      : world_(std::move(world)), id_(world_->addCentral(*this, delegate)) {}
  BluezCentral(const BluezCentral&) = delete;
  BluezCentral& operator=(const BluezCentral&) = delete;
  ~BluezCentral() override { world_->removeCentral(id_); }

  BluetoothCentralState state() const override { return world_->central(id_)->reported; }
  void setDelegate(BluetoothCentralDelegate* delegate) override {
    world_->central(id_)->delegate = delegate;
  }

  void scanForPeripherals(const std::optional<std::vector<Uuid>>& services) override {
    world_->startScan(id_, services);
  }
  void stopScan() override { world_->stopScan(id_); }
  bool isScanning() const override { return world_->central(id_)->scanning; }

  std::vector<std::shared_ptr<BluetoothPeripheral>> retrievePeripherals(
      const std::vector<Uuid>& identifiers) override {
    std::vector<std::shared_ptr<BluetoothPeripheral>> found;
    if (!world_->usable(id_)) {
      return found;
    }
    const auto devices = world_->devices();
    for (const Uuid& identifier : identifiers) {
      for (const auto& device : devices) {
        if (world_->identifierOf(device) == identifier) {
          if (auto peripheral = world_->peripheralFor(id_, device)) {
            found.push_back(std::move(peripheral));
          }
          break;
        }
      }
    }
    return found;
  }

  std::vector<std::shared_ptr<BluetoothPeripheral>> retrieveConnectedPeripherals(
      const std::vector<Uuid>& services) override {
    std::vector<std::shared_ptr<BluetoothPeripheral>> found;
    if (!world_->usable(id_)) {
      return found;
    }
    for (const auto& device : world_->devices()) {
      if (!world_->isConnected(device)) {
        continue;
      }
      const auto offered = world_->servicesOffered(device);
      const bool offers = std::any_of(offered.begin(), offered.end(), [&](const Uuid& uuid) {
        return std::find(services.begin(), services.end(), uuid) != services.end();
      });
      if (offers) {
        if (auto peripheral = world_->peripheralFor(id_, device)) {
          found.push_back(std::move(peripheral));
        }
      }
    }
    return found;
  }

  void connect(BluetoothPeripheral& peripheral) override {
    if (const auto* mine = own(peripheral)) {
      world_->connect(id_, mine->device());
    }
  }

  void cancelPeripheralConnection(BluetoothPeripheral& peripheral) override {
    if (const auto* mine = own(peripheral)) {
      world_->cancel(id_, mine->device());
    }
  }

 private:
  // The peripheral when this central reported it; others are not this central's to connect.
  const PeripheralObject* own(const BluetoothPeripheral& peripheral) const {
    const auto* object = dynamic_cast<const PeripheralObject*>(&peripheral);
    return object && object->central() == id_ ? object : nullptr;
  }

  std::shared_ptr<World> world_;
  CentralId id_;
};

}  // namespace

BluezBluetoothLowEnergy::BluezBluetoothLowEnergy(MainQueue& queue, BluezBus& bus)
    : world_(std::make_shared<World>(queue, bus)), bus_(bus) {
  world_->attach();
}

BluezBluetoothLowEnergy::~BluezBluetoothLowEnergy() {
  world_->detach();
}

BluetoothAuthorization BluezBluetoothLowEnergy::authorization() const {
  return bus_.currentStatus() == BluezServiceStatus::denied ? BluetoothAuthorization::denied
                                                            : BluetoothAuthorization::allowedAlways;
}

std::unique_ptr<BluetoothCentral> BluezBluetoothLowEnergy::makeCentral(
    BluetoothCentralDelegate* delegate, BluetoothCentralOptions) {
  return std::make_unique<BluezCentral>(world_, delegate);
}

}  // namespace lumaro::platform
