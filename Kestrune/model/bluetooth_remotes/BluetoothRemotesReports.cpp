// What the Xiaomi bridges report to the role, their delegate: a new state (the public event,
// the state kept under the bridge's serial, the profile of a ready remote, what a remote that
// stopped being ready leaves behind, its recovery status, the connection, and the output and the
// voice key's tap session that follow it), a new remote name, the voice stream the voice road
// takes, and battery, power and model telemetry, held under the remote's peripheral identifier
// until it has a profile.

#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotesPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/settings/ProfileBindingStore.h"

namespace kestrune {

namespace {

// The telemetry line of a report held until the remote has a profile.
void logBufferedTelemetry(std::string_view kind, bool present) {
  lumaro::writeLog(std::string("REMOTE PROFILE_TELEMETRY phase=buffered result=") +
                   (present ? "deferred" : "invalidated") +
                   " reason=handshake_pending kind=" + std::string(kind));
}

// Stores a shown value under the profile, or removes it when the report carries none.
template <class Value>
void publishTelemetryValue(lumaro::Published<std::map<lumaro::Uuid, Value>>& shown,
                           const lumaro::Uuid& profileID, const std::optional<Value>& value) {
  auto values = shown.get();
  if (value) {
    values.insert_or_assign(profileID, *value);
  } else if (values.erase(profileID) == 0) {
    return;
  }
  shown = std::move(values);
}

// Holds a report, or forgets the one held when the report carries none.
template <class Value>
void bufferTelemetryValue(std::map<lumaro::Uuid, Value>& pending, const lumaro::Uuid& identifier,
                          const std::optional<Value>& value) {
  if (value) {
    pending.insert_or_assign(identifier, *value);
  } else {
    pending.erase(identifier);
  }
}

}  // namespace

BluetoothConnectionDiagnostic BluetoothRemotes::publicBluetoothConnectionState(
    const BluetoothBridgeState& state) {
  using S = BluetoothBridgeState;
  return std::visit(
      [](const auto& value) -> BluetoothConnectionDiagnostic {
        using Case = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Case, S::BluetoothUnavailable>) {
          return {"failed", "unavailable", "bluetooth_unavailable"};
        } else if constexpr (std::is_same_v<Case, S::Ready>) {
          return {"completed", "connected", "ready"};
        } else if constexpr (std::is_same_v<Case, S::Failed>) {
          return {"failed", "failed", "bridge_failed"};
        } else if constexpr (std::is_same_v<Case, S::Stopped>) {
          return {"stopped", "stopped", "bridge_stopped"};
        } else if constexpr (std::is_same_v<Case, S::Scanning>) {
          return {"started", "pending", "scanning"};
        } else if constexpr (std::is_same_v<Case, S::Connecting>) {
          return {"started", "pending", "connecting"};
        } else if constexpr (std::is_same_v<Case, S::Discovering>) {
          return {"started", "pending", "discovering"};
        } else {
          static_assert(std::is_same_v<Case, S::Reconnecting>);
          return {"started", "pending", "reconnecting"};
        }
      },
      state.value);
}

void BluetoothRemotes::bluetoothBridgeDidChangeState(XiaomiBluetoothBridge& bridge,
                                                     const BluetoothBridgeState& state) {
  const auto serial = bluetoothBridgeSerials_.find(&bridge);
  // A bridge taken out of the registry speaks for nobody.
  if (serial == bluetoothBridgeSerials_.end()) {
    return;
  }

  const BluetoothConnectionDiagnostic tokens = publicBluetoothConnectionState(state);
  diagnostics_.record(CoordinatorDiagnosticEventRequest{
      .operationID = std::nullopt,
      .component = "remote",
      .action = "connection",
      .phase = std::string(tokens.phase),
      .result = std::string(tokens.result),
      .reason = std::string(tokens.reason),
      .source = "bluetooth",
      .remoteModelFamily = "xiaomi",
  });

  const bool isReady = state.is<BluetoothBridgeState::Ready>();
  const auto [entry, added] = bluetoothBridgeStates_.try_emplace(serial->second, state);
  const bool newlyReady = isReady && (added || !entry->second.is<BluetoothBridgeState::Ready>());
  entry->second = state;

  if (isReady) {
    registerBluetoothBridgeIfNeeded(bridge);
    port_.bridgeDidBecomeReady(newlyReady);
  } else {
    if (readyBluetoothBridgeCount() == 0) {
      port_.lastReadyBridgeWentAway();
    }
    if (const auto identifier = bluetoothIdentifier(bridge)) {
      forgetRemoteAfterBridgeNotReady(*identifier);
    }
  }

  publishRemoteRecoveryStatus(bridge);

  refreshBluetoothPresentation();
  if (isReady) {
    refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::connection);
    applyDefaultMappingRemoteAfterConnectionChange();
  }
  // Keeps or lets go of the virtual output as remotes come and go.
  if (writes_.isConnected.get()) {
    remoteConnectedSinceStart_ = true;
    port_.remotesDidConnect();
  } else {
    port_.remotesDidDisconnect(remoteConnectedSinceStart_);
  }
}

void BluetoothRemotes::forgetRemoteAfterBridgeNotReady(const lumaro::Uuid& identifier) {
  const bool battery = pendingRemoteBatteryLevels_.erase(identifier) > 0;
  const bool power = pendingRemotePowerStates_.erase(identifier) > 0;
  const bool model = pendingRemoteModels_.erase(identifier) > 0;
  if (battery || power || model) {
    lumaro::writeLog(
        "REMOTE PROFILE_TELEMETRY phase=cancelled result=discarded reason=bridge_not_ready "
        "battery=" +
        std::string(logtext::flag(battery)) + " power=" + std::string(logtext::flag(power)) +
        " model=" + std::string(logtext::flag(model)));
  }

  // Battery and power are shown only while the remote's bridge is ready.
  if (const auto profileID = profiles_.profileID(identifier)) {
    publishTelemetryValue<int>(writes_.remoteBatteryLevels, *profileID, std::nullopt);
    publishTelemetryValue<RemotePowerState>(writes_.remotePowerStates, *profileID, std::nullopt);
  }

  port_.remoteBridgeWentAway(identifier);
}

void BluetoothRemotes::publishRemoteRecoveryStatus(const XiaomiBluetoothBridge& bridge) {
  const RemoteConnectionRecovery& recovery = bridge.recovery();
  if (const auto identifier = bluetoothIdentifier(bridge)) {
    if (const auto profileID = profiles_.profileID(*identifier)) {
      auto states = writes_.remoteRecoveryStates.get();
      states.insert_or_assign(*profileID, recovery.needsResume()
                                              ? RemoteConnectionRecoveryStatus::waiting
                                              : recovery.status());
      writes_.remoteRecoveryStates = std::move(states);
    }
  }

  // The card offers a manual retry again once the pause after the last one is over.
  const auto lastManualCompletion = recovery.lastManualCompletion();
  if (bridge.lifecycle().kind == BluetoothLifecyclePhase::Kind::ready ||
      recovery.status() == RemoteConnectionRecoveryStatus::recovering || !lastManualCompletion) {
    return;
  }
  const lumaro::Duration delay =
      std::max(*lastManualCompletion + RemoteConnectionRecovery::kManualCooldown - clock_.uptime(),
               lumaro::Duration::zero());
  mainQueueScope_.postAfter(delay, [this] { objectWillChange_.emit(); });
}

void BluetoothRemotes::bluetoothBridgeDidAdoptCandidate(XiaomiBluetoothBridge& /*bridge*/,
                                                        const lumaro::Uuid& identifier) {
  connectBluetoothIdentifier(identifier, false);
}

void BluetoothRemotes::bluetoothBridgeDeviceNameDidChange(XiaomiBluetoothBridge& bridge) {
  // The discovery bridge's remote has no card to name yet.
  for (const auto& [identifier, registered] : bluetoothBridges_) {
    if (registered.get() == &bridge) {
      refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::peripheralEvent);
      return;
    }
  }
}

// ---- The voice stream, for the voice road ----

// A bridge taken out of the registry speaks for nobody here either.

void BluetoothRemotes::bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge& bridge) {
  if (bluetoothBridgeSerials_.contains(&bridge)) {
    port_.bridgeDidStartVoice(bridge);
  }
}

void BluetoothRemotes::bluetoothBridgeDidDecode(XiaomiBluetoothBridge& bridge,
                                                std::span<const std::int16_t> samples) {
  if (bluetoothBridgeSerials_.contains(&bridge)) {
    port_.bridgeDidDecode(bridge, samples);
  }
}

void BluetoothRemotes::bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge& bridge) {
  if (bluetoothBridgeSerials_.contains(&bridge)) {
    port_.bridgeDidStopVoice(bridge);
  }
}

// ---- Telemetry ----

std::optional<BluetoothRemotes::TelemetryTarget> BluetoothRemotes::telemetryTarget(
    const XiaomiBluetoothBridge& bridge) const {
  if (!bluetoothBridgeSerials_.contains(&bridge)) {
    return std::nullopt;
  }
  const auto identifier = bluetoothIdentifier(bridge);
  if (!identifier) {
    return std::nullopt;
  }
  return TelemetryTarget{*identifier, profiles_.profileID(*identifier)};
}

void BluetoothRemotes::bluetoothBridgeDidUpdateBatteryLevel(XiaomiBluetoothBridge& bridge,
                                                            std::optional<int> level) {
  const auto target = telemetryTarget(bridge);
  if (!target) {
    return;
  }
  if (target->profileID) {
    if (level) {
      level = std::clamp(*level, 0, 100);
    }
    publishTelemetryValue(writes_.remoteBatteryLevels, *target->profileID, level);
    return;
  }
  bufferTelemetryValue(pendingRemoteBatteryLevels_, target->identifier, level);
  logBufferedTelemetry("battery", level.has_value());
}

void BluetoothRemotes::bluetoothBridgeDidUpdatePowerState(
    XiaomiBluetoothBridge& bridge, std::optional<RemotePowerState> powerState) {
  const auto target = telemetryTarget(bridge);
  if (!target) {
    return;
  }
  if (target->profileID) {
    publishTelemetryValue(writes_.remotePowerStates, *target->profileID, powerState);
    return;
  }
  bufferTelemetryValue(pendingRemotePowerStates_, target->identifier, powerState);
  logBufferedTelemetry("power", powerState.has_value());
}

void BluetoothRemotes::bluetoothBridgeDidIdentifyRemoteModel(XiaomiBluetoothBridge& bridge,
                                                             XiaomiRemoteModel model) {
  const auto target = telemetryTarget(bridge);
  if (!target) {
    return;
  }
  if (target->profileID) {
    profiles_.updateRemoteProfileModel(*target->profileID, model);
    refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::connection);
    return;
  }
  pendingRemoteModels_.insert_or_assign(target->identifier, model);
  logBufferedTelemetry("model", true);
}

}  // namespace kestrune
