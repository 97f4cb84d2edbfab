#pragma once

// A stand-in for a Xiaomi voice remote on a SimBluetoothLowEnergy host. It advertises its name
// and the ATVV voice service, offers the ATVV, Battery and Device Information services (model
// number and manufacturer name), and speaks the remote's side of ATVV (SimATVVRemote). Main
// queue only; owned by the test.

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Bytes.h"
#include "Foundation/Uuid.h"
#include "Platform/bluetooth/Gatt.h"
#include "Platform/bluetooth/sim/SimATVVRemote.h"

namespace lumaro::platform {

class SimBluetoothLowEnergy;

class SimXiaomiVoiceRemote final : public SimATVVRemote {
 public:
  struct Setup {
    Uuid identifier{};
    // The device name a central reads once connected, and the local name it advertises.
    std::optional<std::string> name = "MI RC";
    std::optional<std::string> advertisedName = "MI RC";
    bool advertisesVoiceService = true;
    bool bonded = true;
    // Linked to the host from the start (as a paired remote is for its buttons), so it does
    // not advertise and is found among the host's connected peripherals.
    bool linkedToSystem = false;
    // The command characteristic takes writes without response as well as with response.
    bool commandTakesWriteWithoutResponse = true;
    // The Device Information service's Model Number String and Manufacturer Name String.
    std::string modelNumber = "RC001";
    std::string manufacturerName = "Xiaomi";
    Capabilities capabilities{};
    bool hasBatteryService = true;
    Bytes batteryLevel = {85};
    GattProperties batteryLevelProperties = GattProperty::read | GattProperty::notify;
    // Absent: the Battery service has no Battery Level Status characteristic.
    std::optional<Bytes> batteryLevelStatus{};
    GattProperties batteryLevelStatusProperties = GattProperty::read | GattProperty::notify;
  };

  // The attribute handles of the remote's characteristics.
  struct Handles {
    std::uint16_t command = 0;
    std::uint16_t audio = 0;
    std::uint16_t control = 0;
    std::uint16_t modelNumber = 0;
    std::uint16_t manufacturerName = 0;
    std::optional<std::uint16_t> batteryLevel;
    std::optional<std::uint16_t> batteryLevelStatus;
  };

  // The GATT identifiers of the Battery service.
  static Uuid batteryServiceUuid();
  static Uuid batteryLevelUuid();
  static Uuid batteryLevelStatusUuid();

  SimXiaomiVoiceRemote(SimBluetoothLowEnergy& host, Setup setup);

  const Handles& handles() const { return handles_; }

  // Battery; subscribed centrals are notified.
  void setBatteryLevel(const Bytes& value);
  void setBatteryLevelStatus(const Bytes& value);

 private:
  Handles handles_;
};

}  // namespace lumaro::platform
