#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"

// The battery and power telemetry of a connected remote: the Battery Level and Battery Level
// Status characteristics, their notifications or a 300 s poll of what does not notify, and the
// reports of changed values. Telemetry problems are logged and never fail the link.

#include <string>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeLogFields.h"
#include "Platform/bluetooth/Gatt.h"

namespace kestrune {

using lumaro::writeLog;
using lumaro::platform::GattProperty;
using lumaro::platform::PeripheralConnectionState;

namespace {

constexpr lumaro::Duration kBatteryPollInterval = std::chrono::seconds(300);

std::string_view powerStateText(std::optional<RemotePowerState> state) {
  if (!state) {
    return "unavailable";
  }
  switch (*state) {
    case RemotePowerState::onBattery:
      return "on_battery";
    case RemotePowerState::externalPower:
      return "external_power";
    case RemotePowerState::charging:
      return "charging";
    case RemotePowerState::unknown:
      break;
  }
  return "unknown";
}

// Whether notifications (or indications) of the characteristic are on, as far as it offers them.
bool deliversUpdates(const lumaro::platform::GattCharacteristic& characteristic) {
  return characteristic.properties.canSubscribe() && characteristic.isNotifying;
}

}  // namespace

void XiaomiBluetoothBridge::reportBatteryLevel(std::optional<int> level) {
  delegate_.bluetoothBridgeDidUpdateBatteryLevel(*this, level);
}

void XiaomiBluetoothBridge::reportPowerState(std::optional<RemotePowerState> state) {
  delegate_.bluetoothBridgeDidUpdatePowerState(*this, state);
}

bool XiaomiBluetoothBridge::subscribeBattery(const Characteristic& characteristic) {
  const auto& properties = characteristic.properties;
  if (properties.contains(GattProperty::notify)) {
    peripheral_->setNotifyValue(true, characteristic);
    return !characteristic.isNotifying;
  }
  const bool indicates = properties.contains(GattProperty::indicate);
  if (indicates) {
    peripheral_->setNotifyValue(true, characteristic);
  }
  return !(indicates && characteristic.isNotifying);
}

void XiaomiBluetoothBridge::handleBatteryCharacteristics(
    const lumaro::platform::GattService& service, const Error& error, std::uint64_t generation) {
  if (error || !service.characteristics) {
    if (error) {
      writeLog("BLE BATTERY characteristic_discovery_failed " + bridge_log::errorFields(error));
    }
    reportBatteryLevel(std::nullopt);
    reportPowerState(std::nullopt);
    return;
  }
  if (const Characteristic* level = service.characteristic(batteryLevelUUID())) {
    battery_.level = *level;
    peripheral_->readValue(*level);
    battery_.levelNeedsPolling = subscribeBattery(*level);
  } else {
    reportBatteryLevel(std::nullopt);
  }
  if (const Characteristic* status = service.characteristic(batteryLevelStatusUUID())) {
    battery_.status = *status;
    peripheral_->readValue(*status);
    battery_.statusNeedsPolling = subscribeBattery(*status);
  } else {
    reportPowerState(std::nullopt);
  }
  updateBatteryPollingSchedule(generation);
}

void XiaomiBluetoothBridge::handleBatteryNotificationState(const Characteristic& characteristic,
                                                           const Error& error,
                                                           std::uint64_t generation) {
  bool& needsPolling = characteristic.uuid == batteryLevelUUID() ? battery_.levelNeedsPolling
                                                                 : battery_.statusNeedsPolling;
  if (error) {
    needsPolling = true;
    writeLog("BLE BATTERY notification_failed uuid=" +
             lumaro::platform::gattUuidString(characteristic.uuid) + " " +
             bridge_log::errorFields(error));
  } else {
    needsPolling = !deliversUpdates(characteristic);
  }
  updateBatteryPollingSchedule(generation);
}

void XiaomiBluetoothBridge::handleBatteryValue(const Characteristic& characteristic,
                                               const Error& error) {
  if (characteristic.uuid == batteryLevelUUID()) {
    if (error) {
      writeLog("BLE BATTERY read_failed " + bridge_log::errorFields(error));
      battery_.hasObservedLevel = false;
      battery_.lastObservedLevel.reset();
      reportBatteryLevel(std::nullopt);
      return;
    }
    const lumaro::Bytes& value = *characteristic.value;
    const std::optional<int> level =
        value.empty() ? std::nullopt : std::optional<int>(value.front());
    if (battery_.hasObservedLevel && battery_.lastObservedLevel == level) {
      return;
    }
    battery_.hasObservedLevel = true;
    battery_.lastObservedLevel = level;
    writeLog("BLE BATTERY level=" + (level ? std::to_string(*level) : std::string("unknown")));
    reportBatteryLevel(level);
    return;
  }
  if (error) {
    writeLog("BLE POWER read_failed " + bridge_log::errorFields(error));
    battery_.hasObservedPowerState = false;
    battery_.lastObservedPowerState.reset();
    reportPowerState(std::nullopt);
    return;
  }
  const std::optional<RemotePowerState> state = decodeBatteryLevelStatus(*characteristic.value);
  if (battery_.hasObservedPowerState && battery_.lastObservedPowerState == state) {
    return;
  }
  battery_.hasObservedPowerState = true;
  battery_.lastObservedPowerState = state;
  writeLog("BLE POWER state=" + std::string(powerStateText(state)));
  reportPowerState(state);
}

void XiaomiBluetoothBridge::requestBatteryTelemetryRefresh(std::string_view reason,
                                                           bool pollingOnly) {
  if (!shouldRun_ || isSuspended() || lifecycle_.kind != Kind::ready || !peripheral_ ||
      peripheral_->state() != PeripheralConnectionState::connected) {
    return;
  }
  std::string fields;
  if (battery_.level && (!pollingOnly || battery_.levelNeedsPolling)) {
    peripheral_->readValue(*battery_.level);
    fields = "level";
  }
  if (battery_.status && (!pollingOnly || battery_.statusNeedsPolling)) {
    peripheral_->readValue(*battery_.status);
    fields += fields.empty() ? "power" : ",power";
  }
  if (!fields.empty()) {
    writeLog("BLE BATTERY refresh_requested reason=" + std::string(reason) + " fields=" + fields);
  }
}

void XiaomiBluetoothBridge::updateBatteryPollingSchedule(std::uint64_t generation) {
  if (!shouldRun_ || !(battery_.levelNeedsPolling || battery_.statusNeedsPolling)) {
    stopBatteryPolling("notifications_active");
    return;
  }
  if (batteryRefresh_.isPending()) {
    return;  // the pending poll is neither moved nor doubled
  }
  if (!battery_.pollingActive) {
    battery_.pollingActive = true;
    writeLog("BLE BATTERY polling_started interval_ms=300000 level=" +
             std::string(bridge_log::flag(battery_.levelNeedsPolling)) +
             " power=" + std::string(bridge_log::flag(battery_.statusNeedsPolling)));
  }
  batteryRefresh_.replace(services_.queue.postAfter(kBatteryPollInterval, [this, generation] {
    batteryRefresh_.cancel();
    if (shouldRun_ && !isSuspended() && lifecycle_.is(Kind::ready, generation) && peripheral_ &&
        peripheral_->state() == PeripheralConnectionState::connected) {
      requestBatteryTelemetryRefresh("timer", true);
      updateBatteryPollingSchedule(generation);
    } else {
      stopBatteryPolling("connection_inactive");
    }
  }));
}

void XiaomiBluetoothBridge::stopBatteryPolling(std::string_view reason) {
  batteryRefresh_.cancel();
  if (battery_.pollingActive) {
    battery_.pollingActive = false;
    writeLog("BLE BATTERY polling_stopped reason=" + std::string(reason));
  }
}

}  // namespace kestrune
