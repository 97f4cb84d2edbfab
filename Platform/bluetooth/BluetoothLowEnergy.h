#pragma once

// The host's Bluetooth Low Energy central role: the application's access to Bluetooth, and the
// central managers through which it scans for, retrieves and connects remote devices. Backends:
// SimBluetoothLowEnergy. Main queue only: operations return at once and their results reach the
// delegate on a later turn of the main queue, never inline.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Uuid.h"
#include "Platform/bluetooth/BluetoothError.h"
#include "Platform/bluetooth/BluetoothPeripheral.h"

namespace lumaro::platform {

class BluetoothCentral;

// The state of a central's adapter, with the host's numbering (log lines print the number).
enum class BluetoothCentralState {
  unknown = 0,
  resetting = 1,
  unsupported = 2,
  unauthorized = 3,
  poweredOff = 4,
  poweredOn = 5,
};

// The application's access to Bluetooth, with the host's numbering.
enum class BluetoothAuthorization {
  notDetermined = 0,
  restricted = 1,
  denied = 2,
  allowedAlways = 3
};

// What one advertisement report carried.
struct AdvertisementData {
  std::optional<std::string> localName{};
  std::vector<Uuid> serviceUuids{};

  friend bool operator==(const AdvertisementData&, const AdvertisementData&) = default;
};

// Receives a central's state and connection events, on the main queue. Only the state report
// must be handled; the others have empty defaults.
class BluetoothCentralDelegate {
 public:
  virtual ~BluetoothCentralDelegate() = default;
  // The central's state() changed; a new central reports its first state this way.
  virtual void centralDidUpdateState(BluetoothCentral& central) = 0;
  // A scan heard the peripheral advertise; rssi in dBm.
  virtual void centralDidDiscover(BluetoothCentral&, const std::shared_ptr<BluetoothPeripheral>&,
                                  const AdvertisementData&, int /*rssi*/) {}
  virtual void centralDidConnect(BluetoothCentral&, const std::shared_ptr<BluetoothPeripheral>&) {}
  virtual void centralDidFailToConnect(BluetoothCentral&,
                                       const std::shared_ptr<BluetoothPeripheral>&,
                                       const std::optional<SystemError>&) {}
  // The link ended: without an error when this central cancelled it, with one when the device
  // or the radio ended it. Links that end because the adapter went off report no disconnection;
  // the state report says it.
  virtual void centralDidDisconnect(BluetoothCentral&, const std::shared_ptr<BluetoothPeripheral>&,
                                    const std::optional<SystemError>&) {}
};

// One central manager. Destroying it stops its scan, ends its connections and pending
// connection requests, and delivers nothing more to its delegate or its peripherals' delegates.
class BluetoothCentral {
 public:
  virtual ~BluetoothCentral() = default;

  // unknown until the first state report has been delivered.
  virtual BluetoothCentralState state() const = 0;
  // The delegate must stay alive until it is replaced or cleared (nullptr).
  virtual void setDelegate(BluetoothCentralDelegate* delegate) = 0;

  // The operations below do nothing (or find nothing) unless the state is poweredOn.
  // Scans for advertising peripherals: those announcing one of the services, or all without a
  // list. Duplicate reports are off: each peripheral is reported once per scan, and again only
  // when its advertisement changes. A new scan replaces the running one.
  virtual void scanForPeripherals(const std::optional<std::vector<Uuid>>& services) = 0;
  virtual void stopScan() = 0;
  virtual bool isScanning() const = 0;
  // The peripherals the host knows by those identifiers (seen or bonded before), in the order
  // asked; unknown identifiers are left out.
  virtual std::vector<std::shared_ptr<BluetoothPeripheral>> retrievePeripherals(
      const std::vector<Uuid>& identifiers) = 0;
  // The peripherals linked to the host now, by this or any other program or by the host itself,
  // that offer one of the services.
  virtual std::vector<std::shared_ptr<BluetoothPeripheral>> retrieveConnectedPeripherals(
      const std::vector<Uuid>& services) = 0;
  // Connects a peripheral this central reported. The request does not time out: it completes
  // when the device can be reached, fails, or is cancelled.
  virtual void connect(BluetoothPeripheral& peripheral) = 0;
  // Cancels a pending connection or ends the link; the delegate then hears centralDidDisconnect
  // without an error. Does nothing for a disconnected peripheral. Each central holds a link of
  // its own: ending it leaves another central's link to the same device up, and the device
  // leaves the host only when its last link ends.
  virtual void cancelPeripheralConnection(BluetoothPeripheral& peripheral) = 0;
};

struct BluetoothCentralOptions {
  // The host may tell the user that Bluetooth is off when the central starts.
  bool showPowerAlert = false;
};

class BluetoothLowEnergy {
 public:
  virtual ~BluetoothLowEnergy() = default;
  // The application's access to Bluetooth now. Any thread.
  virtual BluetoothAuthorization authorization() const = 0;
  // A new central whose events go to the delegate (which may be nullptr and set later). Its
  // first state report arrives on a later turn.
  virtual std::unique_ptr<BluetoothCentral> makeCentral(BluetoothCentralDelegate* delegate,
                                                        BluetoothCentralOptions options) = 0;
};

}  // namespace lumaro::platform
