#include "Platform/bluetooth_pairing/linux/BluezPairedBluetoothDevices.h"

#include "Platform/bluetooth/linux/BluezBus.h"
#include "Platform/bluetooth/linux/BluezTranslation.h"

namespace lumaro::platform {

std::optional<std::vector<PairedBluetoothDevice>> BluezPairedBluetoothDevices::pairedDevices()
    const {
  const auto [status, objects] = bus_.snapshot();
  if (status != BluezServiceStatus::present) {
    return std::nullopt;
  }
  std::vector<PairedBluetoothDevice> devices;
  for (const auto& [path, interfaces] : objects) {
    const auto device = interfaces.find("org.bluez.Device1");
    if (device == interfaces.end() || !boolProperty(device->second, "Paired").value_or(false)) {
      continue;
    }
    PairedBluetoothDevice paired;
    if (const std::string* address = textProperty(device->second, "Address")) {
      paired.addressString = pairedAddressText(*address);
    }
    if (const std::string* name = textProperty(device->second, "Name")) {
      paired.name = *name;
    }
    devices.push_back(std::move(paired));
  }
  return devices;
}

}  // namespace lumaro::platform
