#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"

// The connection cycle: a new central and generation per cycle, the connection of the adopted
// peripheral with its time-outs, how an attempt ends and when the next one starts, the recovery
// windows that bound a profile bridge's attempts, and the reset of the peripheral and its
// voice session.

#include <algorithm>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeLogFields.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"

namespace kestrune {

using lumaro::writeLog;
using lumaro::platform::BluetoothCentralState;
using Status = RemoteConnectionRecoveryStatus;

namespace {

constexpr lumaro::Duration kConnectionTimeout = std::chrono::seconds(8);
constexpr lumaro::Duration kInitializationTimeout = std::chrono::seconds(8);

}  // namespace

void XiaomiBluetoothBridge::beginConnectionCycle() {
  if (!shouldRun_) {
    return;
  }
  if (isSuspended()) {
    suspension_.connectionCycleNeeded = true;
    return;
  }
  if (central_) {
    return;  // a cycle is under way
  }
  if (!targetIdentifier_) {
    if (!discovery_.windowStartedAt) {
      return;
    }
  } else if (!recovery_.claimAttempt(uptime())) {
    endRecovery();
    return;
  }
  const std::uint64_t generation = ++generationCounter_;
  discoveryOperationID_ = newOperationID();
  if (targetIdentifier_) {
    writeLog("BLE RECOVERY_ATTEMPT operation_id=" + recoveryOperationID_ +
             " attempt_id=" + discoveryOperationID_ +
             " phase=started index=" + std::to_string(recovery_.attemptCount()));
  }
  lifecycle_ = BluetoothLifecyclePhase::of(Kind::scanning, generation);
  central_ = services_.bluetooth.makeCentral(this, {.showPowerAlert = true});
  centralGeneration_ = generation;
  if (central_->state() == BluetoothCentralState::poweredOn) {
    discoverOrScan(*central_, generation);
  }
}

void XiaomiBluetoothBridge::startFreshConnectionCycle() {
  if (isSuspended()) {
    suspension_.connectionCycleNeeded = true;
    if (central_) {
      central_->stopScan();
    }
    return;
  }
  if (central_) {
    central_->stopScan();
  }
  releaseCentral();
  beginConnectionCycle();
}

void XiaomiBluetoothBridge::releaseCentral() {
  if (central_) {
    central_->setDelegate(nullptr);
  }
  central_.reset();
  centralGeneration_.reset();
  lifecycle_ = BluetoothLifecyclePhase::stopped();
}

void XiaomiBluetoothBridge::cancelPeripheralConnection() {
  if (central_ && peripheral_) {
    central_->cancelPeripheralConnection(*peripheral_);
  }
}

bool XiaomiBluetoothBridge::connect(const std::shared_ptr<Peripheral>& peripheral, Central& central,
                                    std::uint64_t generation, CandidateSource source,
                                    bool usesCachedTarget) {
  std::string skipped;
  if (!shouldRun_) {
    skipped = "not_running";
  } else if (isSuspended()) {
    skipped = "system_suspended";
  } else if (central_.get() != &central) {
    skipped = "central_replaced";
  } else if (peripheral_) {
    skipped = "peripheral_busy";
  } else if (!lifecycle_.is(Kind::scanning, generation)) {
    skipped = "lifecycle_" + std::string(lumaro::toRaw(lifecycle_.kind));
  }
  const std::string sourceName(lumaro::toRaw(source));
  if (!skipped.empty()) {
    writeLog("BLE CONNECT skipped operation_id=" + discoveryOperationID_ + " source=" + sourceName +
             " reason=" + skipped);
    return false;
  }
  central.stopScan();
  scanTimeout_.cancel();
  peripheral_ = peripheral;
  currentAttemptUsesCachedTarget_ = usesCachedTarget;
  peripheralDelegateProxy_ = std::make_unique<XiaomiPeripheralDelegateProxy>(*this, generation);
  peripheral->setDelegate(peripheralDelegateProxy_.get());
  lifecycle_ = BluetoothLifecyclePhase::of(Kind::connecting, generation);
  setState(BluetoothBridgeState::Connecting{});
  startConnectionTimeout(generation);
  central.connect(*peripheral);
  writeLog("BLE CONNECTING operation_id=" + discoveryOperationID_ + " source=" + sourceName);
  return true;
}

void XiaomiBluetoothBridge::startConnectionTimeout(std::uint64_t generation) {
  connectionTimeout_.replace(services_.queue.postAfter(kConnectionTimeout, [this, generation] {
    if (!shouldRun_ || isSuspended() || !lifecycle_.is(Kind::connecting, generation)) {
      return;
    }
    writeLog("BLE CONNECT TIMEOUT operation_id=" + discoveryOperationID_);
    setState(BluetoothBridgeState::Reconnecting{});
    if (peripheralIsLinked()) {
      cancelPeripheralConnection();
    }
    finishAttempt(nextAutomaticReconnectDelay(currentAttemptUsesCachedTarget_));
  }));
}

void XiaomiBluetoothBridge::startInitializationTimeout(std::uint64_t generation) {
  initializationTimeout_.replace(
      services_.queue.postAfter(kInitializationTimeout, [this, generation] {
        if (!shouldRun_ || isSuspended() ||
            !(lifecycle_.is(Kind::discovering, generation) ||
              lifecycle_.is(Kind::awaitingCapabilities, generation))) {
          return;
        }
        failInitialization(LocalizedMessage{"connection.error.voice_service_timeout", {}});
      }));
}

void XiaomiBluetoothBridge::failInitialization(LocalizedMessage message) {
  setState(BluetoothBridgeState::Failed{std::move(message)});
  resetDecoding();
  scheduleReconnect(true);
}

void XiaomiBluetoothBridge::centralDidConnect(Central& central,
                                              const std::shared_ptr<Peripheral>& peripheral) {
  if (central_.get() != &central) {
    return;
  }
  if (!shouldRun_) {
    central.cancelPeripheralConnection(*peripheral);
    return;
  }
  if (ForeignVoiceRemoteProduct::isForeign(peripheral->name())) {
    reject(*peripheral, CandidateRejection::foreignProduct, CandidateSource::didConnect);
    central.cancelPeripheralConnection(*peripheral);
    return;
  }
  if (peripheral != peripheral_ || !centralGeneration_ ||
      !lifecycle_.is(Kind::connecting, *centralGeneration_)) {
    return;
  }
  const std::uint64_t generation = *centralGeneration_;
  if (isSuspended()) {
    suspension_.connectionCycleNeeded = true;
    lifecycle_ = BluetoothLifecyclePhase::of(Kind::disconnecting, generation);
    central.cancelPeripheralConnection(*peripheral);
    writeLog("BLE CONNECT deferred reason=system_suspended");
    return;
  }
  connectionTimeout_.cancel();
  lifecycle_ = BluetoothLifecyclePhase::of(Kind::discovering, generation);
  setState(BluetoothBridgeState::Discovering{});
  startInitializationTimeout(generation);
  peripheral->discoverServices(
      std::vector{serviceUUID(), batteryServiceUUID(), deviceInformationServiceUUID()});
  writeLog("BLE CONNECTED operation_id=" + discoveryOperationID_);
}

void XiaomiBluetoothBridge::centralDidFailToConnect(Central& central,
                                                    const std::shared_ptr<Peripheral>& peripheral,
                                                    const Error& error) {
  if (central_.get() != &central || peripheral != peripheral_ || !centralGeneration_ ||
      !(lifecycle_.is(Kind::connecting, *centralGeneration_) ||
        lifecycle_.is(Kind::disconnecting, *centralGeneration_))) {
    return;
  }
  writeLog("BLE CONNECT FAILED operation_id=" + discoveryOperationID_ + " " +
           bridge_log::errorFields(error));
  finishEndedLink(currentAttemptUsesCachedTarget_);
}

void XiaomiBluetoothBridge::centralDidDisconnect(Central& central,
                                                 const std::shared_ptr<Peripheral>& peripheral,
                                                 const Error& error) {
  if (central_.get() != &central || peripheral != peripheral_ || !centralGeneration_ ||
      !lifecycle_.belongsTo(*centralGeneration_)) {
    return;
  }
  switch (lifecycle_.kind) {
    case Kind::connecting:
    case Kind::discovering:
    case Kind::awaitingCapabilities:
    case Kind::ready:
    case Kind::disconnecting:
      handleDisconnect(error);
      return;
    default:
      return;
  }
}

void XiaomiBluetoothBridge::handleDisconnect(const Error& error) {
  const BluetoothLifecyclePhase phase = lifecycle_;
  if (phase.kind == Kind::ready && shouldRun_) {
    noteReadyLinkLost();
    // A lost ready link is reconnected at once.
    requestedReconnectDelay_ = lumaro::Duration::zero();
  }
  writeLog("BLE DISCONNECTED operation_id=" + discoveryOperationID_ + " phase=" + describe(phase) +
           " " + bridge_log::errorFields(error));
  finishEndedLink(phase.kind == Kind::connecting || phase.kind == Kind::discovering ||
                  phase.kind == Kind::awaitingCapabilities || currentAttemptUsesCachedTarget_);
}

void XiaomiBluetoothBridge::finishEndedLink(bool bypassCachedTarget) {
  std::optional<lumaro::Duration> delay;
  if (shouldRun_) {
    if (isSuspended()) {
      suspension_.connectionCycleNeeded = true;
      delay = lumaro::Duration::zero();  // finishAttempt defers it
    } else {
      delay = requestedReconnectDelay_ ? requestedReconnectDelay_
                                       : nextAutomaticReconnectDelay(bypassCachedTarget);
    }
  }
  finishAttempt(delay);
  if (!shouldRun_) {
    setState(BluetoothBridgeState::Stopped{});
  }
}

void XiaomiBluetoothBridge::noteReadyLinkLost() {
  if (recovery_.status() != Status::ready) {
    return;
  }
  if (isSuspended()) {
    recovery_.setNeedsResume(true);
    return;
  }
  recovery_.disconnected(uptime());
  if (recovery_.status() == Status::recovering) {
    armRecoveryDeadline();
  }
}

void XiaomiBluetoothBridge::finishAttempt(std::optional<lumaro::Duration> reconnectAfter) {
  const std::uint64_t generation = currentGeneration();
  if (central_) {
    central_->stopScan();
  }
  requestedReconnectDelay_.reset();
  resetPeripheral();
  if (!shouldRun_ || !reconnectAfter) {
    releaseCentral();
    if (shouldRun_ && targetIdentifier_ && recovery_.status() != Status::recovering) {
      // The recovery window is over without a ready link.
      recoveryDeadline_.cancel();
      setState(BluetoothBridgeState::Failed{message(recovery_.status())});
      writeLog("BLE RECOVERY_WINDOW operation_id=" + recoveryOperationID_ +
               " phase=completed result=" + std::string(lumaro::toRaw(recovery_.status())) +
               " attempts=" + std::to_string(recovery_.attemptCount()));
    }
    return;
  }
  if (isSuspended()) {
    suspension_.connectionCycleNeeded = true;
    lifecycle_ = BluetoothLifecyclePhase::stopped();
    setState(BluetoothBridgeState::Reconnecting{});
    writeLog("BLE RECONNECT deferred reason=system_suspended");
    return;
  }
  setState(BluetoothBridgeState::Reconnecting{});
  lifecycle_ = BluetoothLifecyclePhase::of(Kind::waitingReconnect, generation);
  reconnect_.replace(services_.queue.postAfter(*reconnectAfter, [this, generation] {
    if (!shouldRun_ || isSuspended() || !lifecycle_.is(Kind::waitingReconnect, generation)) {
      return;
    }
    reconnect_.cancel();
    startFreshConnectionCycle();
  }));
}

void XiaomiBluetoothBridge::scheduleReconnect(bool bypassCachedTarget) {
  if (!shouldRun_) {
    return;
  }
  reconnect_.cancel();
  setState(BluetoothBridgeState::Reconnecting{});
  if (isSuspended()) {
    suspension_.connectionCycleNeeded = true;
    writeLog("BLE RECONNECT deferred reason=system_suspended");
    return;
  }
  if (lifecycle_.kind == Kind::ready) {
    // The bridge fails a ready link itself: without this the recovery would stay ready, give
    // no retry delay and refuse every later window.
    noteReadyLinkLost();
  }
  const std::optional<lumaro::Duration> delay =
      nextAutomaticReconnectDelay(bypassCachedTarget || currentAttemptUsesCachedTarget_);
  if (central_ && peripheralIsLinked()) {
    // The disconnection finishes the attempt with this delay.
    requestedReconnectDelay_ = delay;
    lifecycle_ = BluetoothLifecyclePhase::of(Kind::disconnecting, currentGeneration());
    cancelPeripheralConnection();
  } else {
    finishAttempt(delay);
  }
}

std::optional<lumaro::Duration> XiaomiBluetoothBridge::nextAutomaticReconnectDelay(
    bool bypassCachedTarget) {
  const lumaro::MonotonicTime now = uptime();
  const std::optional<lumaro::Duration> delay = recovery_.retryDelay(now);
  if (!delay) {
    return std::nullopt;  // the recovery has ended its window
  }
  reconnectPolicy_.recordFailure(bypassCachedTarget, now);
  const bool bypassed = targetIdentifier_ && !reconnectPolicy_.allowsCachedTargetRetrieval;
  writeLog("BLE RECONNECT scheduled operation_id=" + discoveryOperationID_ +
           " failure_count=" + std::to_string(reconnectPolicy_.consecutiveFailureCount) +
           " delay_ms=" + std::to_string(bridge_log::milliseconds(*delay)) +
           " cached_identifier_bypassed=" + std::string(bridge_log::flag(bypassed)));
  return delay;
}

void XiaomiBluetoothBridge::armRecoveryDeadline() {
  recoveryDeadline_.cancel();
  if (!recovery_.deadline()) {
    return;
  }
  recoveryOperationID_ = newOperationID();
  const lumaro::Duration remaining =
      std::max(lumaro::Duration::zero(), *recovery_.deadline() - uptime());
  const std::uint64_t armedFor = recovery_.generation();
  recoveryDeadline_.replace(services_.queue.postAfter(remaining, [this, armedFor] {
    if (recovery_.generation() != armedFor || recovery_.status() != Status::recovering) {
      return;
    }
    recovery_.finish(uptime(), false);
    endRecovery();
  }));
  writeLog("BLE RECOVERY_WINDOW operation_id=" + recoveryOperationID_ +
           " phase=started result=recovering manual=" +
           std::string(bridge_log::flag(recovery_.isManual())));
}

void XiaomiBluetoothBridge::endRecovery() {
  recoveryDeadline_.cancel();
  reconnect_.cancel();
  cancelPeripheralConnection();
  finishAttempt(std::nullopt);
}

void XiaomiBluetoothBridge::resetPeripheral() {
  stopBatteryPolling("peripheral_reset");
  if (peripheral_) {
    peripheral_->setDelegate(nullptr);
  }
  peripheral_.reset();
  peripheralDelegateProxy_.reset();
  requestedReconnectDelay_.reset();
  link_ = {};
  battery_ = {};
  scanTimeout_.cancel();
  connectionTimeout_.cancel();
  initializationTimeout_.cancel();
  currentAttemptUsesCachedTarget_ = false;
  resetSession();
}

void XiaomiBluetoothBridge::resetSession() {
  endStreamDiagnostics();
  if (voice_.streaming) {
    voice_.streaming = false;
    delegate_.bluetoothBridgeDidStopVoice(*this);
  }
  voice_.microphoneOpened = false;
  voice_.cancelledMicrophoneOpenAt.reset();
  voice_.sessionID = 0;
  voice_.peerRefused = false;
  resetDecoding();
}

}  // namespace kestrune
