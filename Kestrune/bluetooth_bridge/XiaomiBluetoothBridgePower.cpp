#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"

// How the bridge follows its central's state (Bluetooth power, access, support) and the
// system's sleep: a running bridge waits for the power with its central, gives up a central it
// may not use, keeps a ready link through sleep and defers the rest until the system wakes.

#include <string>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeLogFields.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"

namespace kestrune {

using lumaro::writeLog;
using lumaro::platform::BluetoothCentralState;
using Event = BluetoothCentralRecoveryEvent;
using Status = RemoteConnectionRecoveryStatus;

namespace {

BluetoothBridgeState unavailable(LocalizedMessage message) {
  return BluetoothBridgeState::BluetoothUnavailable{std::move(message)};
}

}  // namespace

void XiaomiBluetoothBridge::centralDidUpdateState(Central& central) {
  if (central_.get() != &central || !centralGeneration_) {
    return;
  }
  const std::uint64_t generation = *centralGeneration_;
  const BluetoothCentralState reported = central.state();
  writeLog("BLE CENTRAL state=" + std::to_string(static_cast<int>(reported)) +
           " lifecycle=" + describe(lifecycle_) + " generation=" + std::to_string(generation));
  // The recovery may release the central: it is not used after.
  switch (reported) {
    case BluetoothCentralState::unknown:
      setState(unavailable(LocalizedMessage{"bluetooth.status.initializing", {}}));
      return;
    case BluetoothCentralState::resetting:
      applyCentralRecovery(Event::resetting, central, generation);
      resetPeripheral();
      setState(unavailable(LocalizedMessage{"bluetooth.status.resetting", {}}));
      return;
    case BluetoothCentralState::unsupported:
      applyCentralRecovery(Event::unsupported, central, generation);
      setState(unavailable(LocalizedMessage{"bluetooth.status.unsupported", {}}));
      return;
    case BluetoothCentralState::unauthorized:
      applyCentralRecovery(Event::unauthorized, central, generation);
      resetSession();
      setState(unavailable(LocalizedMessage{"bluetooth.status.permission_denied", {}}));
      return;
    case BluetoothCentralState::poweredOff:
      applyCentralRecovery(Event::poweredOff, central, generation);
      resetPeripheral();
      setState(unavailable(LocalizedMessage{"bluetooth.status.off", {}}));
      return;
    case BluetoothCentralState::poweredOn:
      if (!targetIdentifier_ && !discovery_.windowStartedAt) {
        setState(BluetoothBridgeState::Failed{
            LocalizedMessage{"connection.history.status.waiting", {}}});
        refreshDiscovery(false);
      } else {
        applyCentralRecovery(Event::poweredOn, central, generation);
      }
      return;
  }
  setState(unavailable(LocalizedMessage{"bluetooth.status.unavailable", {}}));
}

void XiaomiBluetoothBridge::applyCentralRecovery(BluetoothCentralRecoveryEvent event,
                                                 Central& central, std::uint64_t generation) {
  const bool powerLost = event == Event::poweredOff || event == Event::resetting;
  if (powerLost) {
    noteReadyLinkLost();
  }

  bool release = false;
  if (powerLost) {
    // A running bridge waits with its central for the power to come back.
    reconnect_.cancel();
    if (shouldRun_) {
      lifecycle_ = BluetoothLifecyclePhase::of(Kind::waitingBluetoothPower, generation);
      if (isSuspended()) {
        central.stopScan();
      }
    } else {
      lifecycle_ = BluetoothLifecyclePhase::stopped();
      release = true;
    }
  } else if (event == Event::unauthorized || event == Event::unsupported) {
    // A running discovery bridge keeps its central and goes on if it comes back.
    reconnect_.cancel();
    lifecycle_ = BluetoothLifecyclePhase::stopped();
    if (shouldRun_ && !targetIdentifier_) {
      if (isSuspended()) {
        central.stopScan();
      }
    } else {
      release = true;
    }
  } else if (!shouldRun_) {
    reconnect_.cancel();
    lifecycle_ = BluetoothLifecyclePhase::stopped();
    release = true;
  } else if (lifecycle_.is(Kind::waitingReconnect, generation) ||
             lifecycle_.is(Kind::waitingBluetoothPower, generation) ||
             (!targetIdentifier_ && lifecycle_.kind == Kind::stopped)) {
    reconnect_.cancel();
    lifecycle_ = BluetoothLifecyclePhase::stopped();
    if (isSuspended()) {
      suspension_.connectionCycleNeeded = true;
      central.stopScan();
    } else {
      startFreshConnectionCycle();
    }
  } else if (lifecycle_.is(Kind::scanning, generation)) {
    if (isSuspended()) {
      suspension_.connectionCycleNeeded = true;
      central.stopScan();
    } else {
      discoverOrScan(central, generation);
    }
  } else if (isSuspended()) {
    central.stopScan();
  }
  if (!release) {
    return;
  }

  if (shouldRun_ && targetIdentifier_) {
    const lumaro::MonotonicTime now = uptime();
    if (recovery_.status() == Status::ready) {
      recovery_.disconnected(now);
    }
    recovery_.finish(now, false);
    recoveryDeadline_.cancel();
    writeLog("BLE RECOVERY_WINDOW operation_id=" + recoveryOperationID_ +
             " phase=completed result=blocked");
  }
  resetPeripheral();
  central.stopScan();
  releaseCentral();
}

void XiaomiBluetoothBridge::setSystemSuspended(bool suspended, std::string_view reason) {
  const std::string why(reason);
  if (suspended) {
    if (isSuspended()) {
      return;
    }
    suspension_.isSuspended = true;
    const bool ready = lifecycle_.kind == Kind::ready;
    if (!ready) {
      suspension_.connectionCycleNeeded = true;
    }
    if (!targetIdentifier_) {
      endDiscovery(true);
    }
    stopBatteryPolling("system_suspended");
    if (central_) {
      central_->stopScan();
    }
    if (!ready && central_ && peripheralIsLinked()) {
      // The disconnection arrives during the suspension and defers its reconnect.
      requestedReconnectDelay_.reset();
      lifecycle_ = BluetoothLifecyclePhase::of(Kind::disconnecting, currentGeneration());
      cancelPeripheralConnection();
    }
    for (lumaro::TimerSlot* timer :
         {&reconnect_, &scanTimeout_, &connectionTimeout_, &initializationTimeout_}) {
      timer->cancel();
    }
    writeLog("BLE SYSTEM_SUSPENSION phase=started result=paused reason=" + why + " lifecycle=" +
             describe(lifecycle_) + " ready_preserved=" + std::string(bridge_log::flag(ready)));
    return;
  }
  if (!isSuspended()) {
    return;
  }
  suspension_.isSuspended = false;
  if (lifecycle_.kind == Kind::ready) {
    updateBatteryPollingSchedule(lifecycle_.generation);
  }
  writeLog("BLE SYSTEM_SUSPENSION phase=completed result=resumed reason=" + why +
           " connection_cycle_needed=" +
           std::string(bridge_log::flag(suspension_.connectionCycleNeeded)));
}

void XiaomiBluetoothBridge::resumeConnectionCycleIfNeeded(std::string_view reason) {
  if (isSuspended() || !suspension_.connectionCycleNeeded) {
    return;
  }
  suspension_.connectionCycleNeeded = false;
  if (shouldRun_ && lifecycle_.kind != Kind::ready) {
    writeLog("BLE SYSTEM_SUSPENSION phase=recovering result=requested reason=" +
             std::string(reason) + " lifecycle=" + describe(lifecycle_));
    reconnectNow(false);
  }
}

}  // namespace kestrune
