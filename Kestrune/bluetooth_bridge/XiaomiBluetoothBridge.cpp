#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"

#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeLogFields.h"
#include "Kestrune/diagnostics/PublicDiagnosticEvent.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Platform/bluetooth/Gatt.h"

namespace kestrune {

using lumaro::Uuid;
using lumaro::writeLog;
using lumaro::platform::BluetoothCentralState;
using lumaro::platform::bluetoothUuid;
using lumaro::platform::PeripheralConnectionState;
using Status = RemoteConnectionRecoveryStatus;

Uuid XiaomiBluetoothBridge::serviceUUID() {
  return ATVVProtocol::serviceUUID();
}
Uuid XiaomiBluetoothBridge::transmitUUID() {
  return ATVVProtocol::transmitUUID();
}
Uuid XiaomiBluetoothBridge::audioUUID() {
  return ATVVProtocol::audioUUID();
}
Uuid XiaomiBluetoothBridge::controlUUID() {
  return ATVVProtocol::controlUUID();
}
Uuid XiaomiBluetoothBridge::batteryServiceUUID() {
  return bluetoothUuid(0x180F);
}
Uuid XiaomiBluetoothBridge::batteryLevelUUID() {
  return bluetoothUuid(0x2A19);
}
Uuid XiaomiBluetoothBridge::batteryLevelStatusUUID() {
  return bluetoothUuid(0x2BED);
}
Uuid XiaomiBluetoothBridge::deviceInformationServiceUUID() {
  return bluetoothUuid(0x180A);
}
Uuid XiaomiBluetoothBridge::modelNumberUUID() {
  return bluetoothUuid(0x2A24);
}

// ---- The peripheral delegate proxy ----
// Each forward is the proxy's last act: the bridge may destroy the proxy while handling it.

void XiaomiPeripheralDelegateProxy::peripheralDidUpdateName(
    lumaro::platform::BluetoothPeripheral& peripheral) {
  owner_.handleNameUpdate(peripheral, generation_);
}

void XiaomiPeripheralDelegateProxy::peripheralDidDiscoverServices(
    lumaro::platform::BluetoothPeripheral& peripheral,
    const std::optional<lumaro::SystemError>& error) {
  owner_.handleDiscoveredServices(peripheral, generation_, error);
}

void XiaomiPeripheralDelegateProxy::peripheralDidDiscoverCharacteristics(
    lumaro::platform::BluetoothPeripheral& peripheral, const lumaro::platform::GattService& service,
    const std::optional<lumaro::SystemError>& error) {
  owner_.handleDiscoveredCharacteristics(peripheral, generation_, service, error);
}

void XiaomiPeripheralDelegateProxy::peripheralDidUpdateNotificationState(
    lumaro::platform::BluetoothPeripheral& peripheral,
    const lumaro::platform::GattCharacteristic& characteristic,
    const std::optional<lumaro::SystemError>& error) {
  owner_.handleNotificationState(peripheral, generation_, characteristic, error);
}

void XiaomiPeripheralDelegateProxy::peripheralDidUpdateValue(
    lumaro::platform::BluetoothPeripheral& peripheral,
    const lumaro::platform::GattCharacteristic& characteristic,
    const std::optional<lumaro::SystemError>& error) {
  owner_.handleCharacteristicValue(peripheral, generation_, characteristic, error);
}

// ---- Lifecycle ----

XiaomiBluetoothBridge::XiaomiBluetoothBridge(Services services,
                                             XiaomiBluetoothBridgeDelegate& delegate,
                                             Configuration configuration,
                                             RemoteConnectionRecovery& recovery)
    : services_(services),
      delegate_(delegate),
      targetIdentifier_(configuration.targetIdentifier),
      excludedIdentifiers_(std::move(configuration.excludedIdentifiers)),
      knownIdentifiers_(std::move(configuration.knownIdentifiers)),
      handsOverCandidates_(configuration.handsOverCandidates),
      recovery_(recovery) {}

XiaomiBluetoothBridge::~XiaomiBluetoothBridge() {
  for (lumaro::TimerSlot* timer :
       {&recoveryDeadline_, &discoveryWindow_, &batteryRefresh_, &reconnect_, &connectionTimeout_,
        &initializationTimeout_, &scanTimeout_}) {
    timer->cancel();
  }
  if (peripheral_) {
    peripheral_->setDelegate(nullptr);
  }
  if (central_) {
    central_->setDelegate(nullptr);
  }
  central_.reset();
}

void XiaomiBluetoothBridge::setState(BluetoothBridgeState state) {
  if (state == state_) {
    return;
  }
  state_ = std::move(state);
  delegate_.bluetoothBridgeDidChangeState(*this, state_);
}

lumaro::MonotonicTime XiaomiBluetoothBridge::uptime() const {
  return services_.queue.clock().uptime();
}

std::string XiaomiBluetoothBridge::newOperationID() {
  return PublicDiagnosticEvent::newOperationID(services_.random);
}

std::uint64_t XiaomiBluetoothBridge::currentGeneration() const {
  return lifecycle_.kind == Kind::stopped ? generationCounter_ : lifecycle_.generation;
}

bool XiaomiBluetoothBridge::peripheralIsLinked() const {
  return peripheral_ && peripheral_->state() != PeripheralConnectionState::disconnected;
}

void XiaomiBluetoothBridge::start(bool manual) {
  shouldRun_ = true;
  if (!targetIdentifier_) {
    refreshDiscovery(manual);
    return;
  }
  if (!recovery_.begin(manual, uptime())) {
    return;
  }
  armRecoveryDeadline();
  reconnect_.cancel();
  reconnectPolicy_ = {};
  if (isSuspended()) {
    suspension_.connectionCycleNeeded = true;
    writeLog("BLE SYSTEM_SUSPENSION phase=deferred result=paused reason=bridge_start");
  } else {
    beginConnectionCycle();
  }
}

void XiaomiBluetoothBridge::stop() {
  shouldRun_ = false;
  recoveryDeadline_.cancel();
  discoveryWindow_.cancel();
  discovery_.windowStartedAt.reset();
  const lumaro::MonotonicTime now = uptime();
  if (recovery_.status() == Status::ready) {
    recovery_.disconnected(now);
  }
  recovery_.finish(now, true);
  reconnect_.cancel();
  scanTimeout_.cancel();
  stopBatteryPolling("bridge_stopped");
  reconnectPolicy_ = {};
  if (central_) {
    central_->stopScan();
  }
  requestMicrophoneClose();
  if (central_ && peripheralIsLinked()) {
    // The disconnection finishes the attempt; not running, it reconnects nothing.
    requestedReconnectDelay_.reset();
    lifecycle_ = BluetoothLifecyclePhase::of(Kind::disconnecting, currentGeneration());
    cancelPeripheralConnection();
  } else {
    finishAttempt(std::nullopt);
  }
  resetSession();
  setState(BluetoothBridgeState::Stopped{});
}

void XiaomiBluetoothBridge::reconnectNow(bool manual) {
  if (!shouldRun_ || lifecycle_.kind == Kind::ready || voice_.streaming ||
      voice_.microphoneOpened) {
    return;
  }
  if (!targetIdentifier_) {
    refreshDiscovery(false);
    return;
  }
  if (isSuspended()) {
    suspension_.connectionCycleNeeded = true;
    return;
  }
  const lumaro::MonotonicTime now = uptime();
  bool resumed = false;
  if (recovery_.needsResume()) {
    // The ready link was lost while the system slept.
    recovery_.disconnected(now);
    armRecoveryDeadline();
    resumed = true;
  }
  if (recovery_.status() == Status::recovering) {
    if (manual && !resumed) {
      return;
    }
  } else {
    if (!recovery_.begin(manual, now)) {
      return;
    }
    armRecoveryDeadline();
  }
  suspension_.connectionCycleNeeded = false;
  reconnect_.cancel();
  reconnectPolicy_ = {};
  if (central_) {
    central_->stopScan();
  }
  constexpr lumaro::Duration kReconnectDelay = std::chrono::milliseconds(100);
  if (central_ && peripheralIsLinked()) {
    requestedReconnectDelay_ = kReconnectDelay;
    lifecycle_ = BluetoothLifecyclePhase::of(Kind::disconnecting, currentGeneration());
    setState(BluetoothBridgeState::Reconnecting{});
    cancelPeripheralConnection();
  } else {
    finishAttempt(kReconnectDelay);
  }
}

void XiaomiBluetoothBridge::recoverVoiceLink(std::string_view reason) {
  const std::string trigger(reason);
  if (!shouldRun_) {
    writeLog("BLE RECOVERY phase=skipped cause=bridge_stopped trigger=" + trigger);
    return;
  }
  if (isSuspended()) {
    suspension_.connectionCycleNeeded = true;
    writeLog("BLE RECOVERY phase=deferred cause=system_suspended trigger=" + trigger);
    return;
  }
  writeLog("BLE RECOVERY phase=requested trigger=" + trigger +
           " state=" + std::string(lumaro::toRaw(lifecycle_.kind)) +
           " lifecycle=" + describe(lifecycle_) + " central_state=" +
           (central_ ? std::to_string(static_cast<int>(central_->state())) : "none") +
           " generation=" + std::to_string(generationCounter_));
  if (lifecycle_.kind != Kind::ready) {
    reconnectNow(false);
    return;
  }
  if (voice_.streaming || voice_.microphoneOpened) {
    return;
  }
  recovery_.disconnected(uptime());
  armRecoveryDeadline();
  if (central_ && peripheral_) {
    requestedReconnectDelay_ = lumaro::Duration::zero();
    lifecycle_ = BluetoothLifecyclePhase::of(Kind::disconnecting, currentGeneration());
    setState(BluetoothBridgeState::Reconnecting{});
    cancelPeripheralConnection();
  } else {
    finishAttempt(lumaro::Duration::zero());
  }
}

void XiaomiBluetoothBridge::cancelRecovery() {
  if (recovery_.status() != Status::recovering) {
    return;
  }
  recovery_.finish(uptime(), true);
  endRecovery();
}

std::optional<std::string> XiaomiBluetoothBridge::currentSystemDeviceName() {
  if (!shouldRun_ || !central_ || central_->state() != BluetoothCentralState::poweredOn ||
      !peripheral_ || lifecycle_.kind != Kind::ready) {
    return std::nullopt;
  }
  for (const auto& connected : central_->retrieveConnectedPeripherals({serviceUUID()})) {
    if (connected->identifier() == peripheral_->identifier()) {
      return connected->name();
    }
  }
  return std::nullopt;
}

void XiaomiBluetoothBridge::handleNameUpdate(Peripheral& peripheral, std::uint64_t generation) {
  if (shouldRun_ && &peripheral == peripheral_.get() && lifecycle_.is(Kind::ready, generation)) {
    delegate_.bluetoothBridgeDeviceNameDidChange(*this);
  }
}

}  // namespace kestrune
