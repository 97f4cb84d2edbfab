#pragma once

// A stand-in for the Chromecast voice remote on a SimBluetoothLowEnergy host. It offers the ATVV
// voice service, whose transmit characteristic always takes writes without response and, when
// set up so, writes with response, and the Device Information service with the model number,
// manufacturer name, PnP ID and a readable serial number; it speaks the remote's side of ATVV
// (SimATVVRemote). Presets give the Google and the Zhuhai Jieli variants. Main queue only; owned
// by the test.

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Bytes.h"
#include "Foundation/Uuid.h"
#include "Platform/bluetooth/Gatt.h"
#include "Platform/bluetooth/sim/SimATVVRemote.h"

namespace lumaro::platform {

class SimBluetoothLowEnergy;

class SimChromecastVoiceRemote final : public SimATVVRemote {
 public:
  struct Setup {
    Uuid identifier{};
    // The device name a central reads once connected, and the local name it advertises; the
    // remote has none by default.
    std::optional<std::string> name{};
    std::optional<std::string> advertisedName{};
    bool advertisesVoiceService = true;
    bool bonded = true;
    // Linked to the host from the start, as a paired remote is for its buttons.
    bool linkedToSystem = false;
    // The transmit characteristic offers writes with response too.
    bool transmitTakesWriteWithResponse = false;
    Capabilities capabilities{};
    // Device Information characteristics; an absent text leaves its characteristic out.
    std::optional<std::string> modelNumber{};
    std::optional<std::string> manufacturerName{};
    // The PnP ID characteristic is offered; its value may still be absent, then a read answers
    // without one (a value that never comes).
    bool hasPnPID = false;
    std::optional<Bytes> pnpID{};
    // The serial number characteristic; readable unless set otherwise.
    std::optional<Bytes> serialNumber{};
    bool serialNumberReadable = true;
  };

  // The attribute handles of the remote's characteristics; 0 for one it does not offer.
  struct Handles {
    std::uint16_t transmit = 0;
    std::uint16_t audio = 0;
    std::uint16_t control = 0;
    std::uint16_t modelNumber = 0;
    std::uint16_t manufacturerName = 0;
    std::uint16_t pnpID = 0;
    std::uint16_t serialNumber = 0;
  };

  static Uuid pnpIDUuid();
  static Uuid serialNumberUuid();

  // The Google variant: model "a0", manufacturer "Google Inc.", a PnP ID with a USB vendor
  // source (02 D1 18 50 94 00 01) and a 16-byte serial number.
  static Setup google(Uuid identifier);
  // The Zhuhai Jieli variant: model "hid_mouse", manufacturer "zhuhai_jieli", no PnP ID and a
  // 12-byte serial number.
  static Setup jieli(Uuid identifier);

  SimChromecastVoiceRemote(SimBluetoothLowEnergy& host, Setup setup);

  const Handles& handles() const { return handles_; }

 private:
  Handles handles_;
};

}  // namespace lumaro::platform
