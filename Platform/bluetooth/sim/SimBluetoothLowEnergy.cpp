#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"

#include <algorithm>

#include "Platform/bluetooth/sim/SimBluetoothWorld.h"

namespace lumaro::platform {

namespace {

using sim_bluetooth::CentralId;
using sim_bluetooth::SimPeripheralObject;
using sim_bluetooth::World;

// One central over the shared world. It keeps the world alive, since its peripherals' objects
// and queued deliveries may still look it up after the host is gone.
class SimCentral final : public BluetoothCentral {
 public:
  SimCentral(std::shared_ptr<World> world, BluetoothCentralDelegate* delegate)
      : world_(std::move(world)), id_(world_->addCentral(*this, delegate)) {}
  SimCentral(const SimCentral&) = delete;
  SimCentral& operator=(const SimCentral&) = delete;
  ~SimCentral() override { world_->removeCentral(id_); }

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
    for (const Uuid& identifier : identifiers) {
      for (const auto& [deviceId, device] : world_->devices) {
        if (device.identifier == identifier && (device.known || device.bonded)) {
          found.push_back(world_->peripheralFor(id_, deviceId));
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
    for (const auto& [deviceId, device] : world_->devices) {
      const bool offers =
          std::any_of(device.services.begin(), device.services.end(), [&](const auto& service) {
            return std::find(services.begin(), services.end(), service.uuid) != services.end();
          });
      if (offers && world_->linked(deviceId)) {
        found.push_back(world_->peripheralFor(id_, deviceId));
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
  const SimPeripheralObject* own(const BluetoothPeripheral& peripheral) const {
    const auto* object = dynamic_cast<const SimPeripheralObject*>(&peripheral);
    return object && object->central() == id_ ? object : nullptr;
  }

  std::shared_ptr<World> world_;
  CentralId id_;
};

}  // namespace

SimBluetoothLowEnergy::SimBluetoothLowEnergy(MainQueue& queue)
    : world_(std::make_shared<World>(queue)) {}

SimBluetoothLowEnergy::~SimBluetoothLowEnergy() = default;

BluetoothAuthorization SimBluetoothLowEnergy::authorization() const {
  return world_->authorization;
}

std::unique_ptr<BluetoothCentral> SimBluetoothLowEnergy::makeCentral(
    BluetoothCentralDelegate* delegate, BluetoothCentralOptions) {
  return std::make_unique<SimCentral>(world_, delegate);
}

void SimBluetoothLowEnergy::setAdapterState(BluetoothCentralState state) {
  world_->adapter = state;
  world_->adapterChanged();
}

void SimBluetoothLowEnergy::setAuthorization(BluetoothAuthorization authorization) {
  world_->authorization = authorization;
  world_->authorizationChanged();
}

void SimBluetoothLowEnergy::setResponseLatency(Duration latency) {
  world_->latency = latency;
}

MainQueue& SimBluetoothLowEnergy::queue() const {
  return world_->queue();
}

std::size_t SimBluetoothLowEnergy::liveCentralCount() const {
  return world_->centrals.size();
}

std::size_t SimBluetoothLowEnergy::scanningCentralCount() const {
  return static_cast<std::size_t>(
      std::count_if(world_->centrals.begin(), world_->centrals.end(),
                    [](const auto& entry) { return entry.second.scanning; }));
}

}  // namespace lumaro::platform
