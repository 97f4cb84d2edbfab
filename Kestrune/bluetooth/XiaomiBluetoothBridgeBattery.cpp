#include "Kestrune/bluetooth/XiaomiBluetoothBridge.h"

// The battery and power telemetry of a connected remote: the Battery Level and Battery Level
// Status characteristics, their notifications or a 300 s poll, and the reports of changed
// values. Until it is built here a remote reports no telemetry and nothing is polled.

namespace kestrune {

void XiaomiBluetoothBridge::handleBatteryCharacteristics(
    const lumaro::platform::GattService& /*service*/, const Error& /*error*/,
    std::uint64_t /*generation*/) {}

void XiaomiBluetoothBridge::handleBatteryNotificationState(const Characteristic& /*characteristic*/,
                                                           const Error& /*error*/,
                                                           std::uint64_t /*generation*/) {}

void XiaomiBluetoothBridge::handleBatteryValue(const Characteristic& /*characteristic*/,
                                               const Error& /*error*/) {}

void XiaomiBluetoothBridge::updateBatteryPollingSchedule(std::uint64_t /*generation*/) {}

void XiaomiBluetoothBridge::stopBatteryPolling(std::string_view /*reason*/) {}

}  // namespace kestrune
