#pragma once

// What a Xiaomi Bluetooth bridge reports to its owner (the coordinator). Every call is made
// synchronously on the main queue, inside the bridge's own work: the receiver must not destroy
// the bridge from inside a report.

#include <cstdint>
#include <optional>
#include <span>

#include "Foundation/Uuid.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"
#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

class XiaomiBluetoothBridge;

class XiaomiBluetoothBridgeDelegate {
 public:
  virtual ~XiaomiBluetoothBridgeDelegate() = default;

  // The published state changed to a different value.
  virtual void bluetoothBridgeDidChangeState(XiaomiBluetoothBridge& bridge,
                                             const BluetoothBridgeState& state) = 0;
  // The ready remote's name changed.
  virtual void bluetoothBridgeDeviceNameDidChange(XiaomiBluetoothBridge& bridge) = 0;
  // A voice stream started.
  virtual void bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge& bridge) = 0;
  // A stream stopped, or a session reset ended a running one.
  virtual void bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge& bridge) = 0;
  // One frame of voice decoded: signed 16-bit samples, 16 kHz mono.
  virtual void bluetoothBridgeDidDecode(XiaomiBluetoothBridge& bridge,
                                        std::span<const std::int16_t> samples) = 0;
  // The battery level changed: a percentage as the remote sent it, absent when unknown.
  virtual void bluetoothBridgeDidUpdateBatteryLevel(XiaomiBluetoothBridge& bridge,
                                                    std::optional<int> level) = 0;
  // The remote's model number named a catalogued model.
  virtual void bluetoothBridgeDidIdentifyRemoteModel(XiaomiBluetoothBridge& bridge,
                                                     XiaomiRemoteModel model) = 0;
  // The power state changed; absent when unknown.
  virtual void bluetoothBridgeDidUpdatePowerState(XiaomiBluetoothBridge& bridge,
                                                  std::optional<RemotePowerState> state) = 0;
  // A bridge that hands its candidates over adopted the remote with this identifier, which it
  // leaves to the receiver to connect.
  virtual void bluetoothBridgeDidAdoptCandidate(XiaomiBluetoothBridge& bridge,
                                                const lumaro::Uuid& identifier) = 0;
};

}  // namespace kestrune
