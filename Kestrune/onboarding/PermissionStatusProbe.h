#pragma once

// Reads the three permissions the system needs (Bluetooth, input monitoring, accessibility) off
// the main queue, since a reading can block. Callers that ask while no reading runs share the
// next one; a caller that asks while one runs waits for the one after, so every answer was read
// after its question. Answers arrive on the main queue, in the order of the readings. fetch()
// from any thread; the readings run on the injected work queue. Queued work keeps the probe's
// state alive, so a reading may end after the probe.

#include <functional>
#include <memory>
#include <string_view>

#include "Platform/bluetooth/BluetoothLowEnergy.h"

namespace lumaro {
class MainQueue;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class Accessibility;
class HidManagerSystem;
}  // namespace lumaro::platform

namespace kestrune {

class PermissionStatusProbe final {
 public:
  struct Snapshot {
    lumaro::platform::BluetoothAuthorization bluetooth =
        lumaro::platform::BluetoothAuthorization::notDetermined;
    bool inputMonitoring = false;
    bool accessibility = false;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };
  using Query = std::function<Snapshot()>;

  static constexpr std::string_view queueLabel = "lumaro.permission-status-probe";

  // Both queues outlive the probe.
  PermissionStatusProbe(lumaro::WorkQueue& queue, lumaro::MainQueue& mainQueue, Query query);
  ~PermissionStatusProbe();
  PermissionStatusProbe(const PermissionStatusProbe&) = delete;
  PermissionStatusProbe& operator=(const PermissionStatusProbe&) = delete;

  // The platform's three checks; the families outlive every reading.
  static Query systemQuery(const lumaro::platform::BluetoothLowEnergy& bluetooth,
                           const lumaro::platform::HidManagerSystem& hid,
                           const lumaro::platform::Accessibility& accessibility);

  // Any thread; returns at once. The completion runs exactly once, on the main queue.
  void fetch(std::function<void(Snapshot)> completion);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace kestrune
