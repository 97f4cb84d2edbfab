// What the Xiaomi bridges report to the coordinator, their delegate: a new state (the public
// event, the state kept under the bridge's serial, the profile of a ready remote, what a remote
// that stopped being ready leaves behind, its recovery status, the connection and the virtual
// output that follows it), a new remote name, and battery, power and model telemetry, held
// under the remote's peripheral identifier until it has a profile.

#include <algorithm>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/model/state/RemoteTelemetryState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"

namespace kestrune {

namespace {

constexpr std::string_view kBridgeReadyTrigger = "bluetooth_ready";
constexpr std::string_view kBridgeNotReadyReason = "bluetooth_not_ready";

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

BluetoothConnectionDiagnostic BridgeAppModel::publicBluetoothConnectionState(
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

void BridgeAppModel::bluetoothBridgeDidChangeState(XiaomiBluetoothBridge& bridge,
                                                   const BluetoothBridgeState& state) {
  BluetoothRegistryState& registry = *bluetooth_;
  const auto serial = registry.bluetoothBridgeSerials.find(&bridge);
  // A bridge taken out of the registry speaks for nobody.
  if (serial == registry.bluetoothBridgeSerials.end()) {
    return;
  }

  const BluetoothConnectionDiagnostic tokens = publicBluetoothConnectionState(state);
  recordPublicDiagnosticEvent(CoordinatorDiagnosticEventRequest{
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
  const auto [entry, added] = registry.bluetoothBridgeStates.try_emplace(serial->second, state);
  const bool newlyReady = isReady && (added || !entry->second.is<BluetoothBridgeState::Ready>());
  entry->second = state;

  if (isReady) {
    registerBluetoothBridgeIfNeeded(bridge);
    voiceFnTapSession().setSuspended(false);
    if (newlyReady) {
      applyHIDSettings(true, true);
      scheduleHIDMappingRecoveryIfNeeded(true, true);
    }
  } else {
    if (readyBluetoothBridgeCount() == 0) {
      cancelHIDMappingRecovery(kBridgeNotReadyReason);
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
  followBluetoothConnectionForAudio();
}

void BridgeAppModel::forgetRemoteAfterBridgeNotReady(const lumaro::Uuid& identifier) {
  RemoteTelemetryState& telemetry = *telemetry_;
  const bool battery = telemetry.pendingRemoteBatteryLevels.erase(identifier) > 0;
  const bool power = telemetry.pendingRemotePowerStates.erase(identifier) > 0;
  const bool model = telemetry.pendingRemoteModels.erase(identifier) > 0;
  if (battery || power || model) {
    lumaro::writeLog(
        "REMOTE PROFILE_TELEMETRY phase=cancelled result=discarded reason=bridge_not_ready "
        "battery=" +
        std::string(logtext::flag(battery)) + " power=" + std::string(logtext::flag(power)) +
        " model=" + std::string(logtext::flag(model)));
  }

  // Battery and power are shown only while the remote's bridge is ready.
  if (const auto profileID = settings().profileID(identifier)) {
    publishTelemetryValue<int>(published_->remoteBatteryLevels, *profileID, std::nullopt);
    publishTelemetryValue<RemotePowerState>(published_->remotePowerStates, *profileID,
                                            std::nullopt);
  }

  if (bluetooth_->activeBluetoothVoiceDeviceIdentifier == identifier) {
    endBluetoothVoiceAfterBridgeNotReady();
  }
}

void BridgeAppModel::endBluetoothVoiceAfterBridgeNotReady() {
  cancelVoiceSessionWarningTracking();
  voiceKey_->bluetoothVoiceActive = false;
  bluetooth_->activeBluetoothVoiceDeviceIdentifier.reset();
  if (!updateVoiceKeyState(false, false, VoiceFunctionKeyLatch::Owner::bluetooth, nullptr)) {
    releaseVoiceKeyIfNeeded(nullptr);
  }
  endVoiceSessionIfNeeded(false);

  finishRequestedLongRecording("bluetooth_not_ready");
}

void BridgeAppModel::publishRemoteRecoveryStatus(const XiaomiBluetoothBridge& bridge) {
  const RemoteConnectionRecovery& recovery = bridge.recovery();
  if (const auto identifier = bluetoothIdentifier(bridge)) {
    if (const auto profileID = settings().profileID(*identifier)) {
      auto states = published_->remoteRecoveryStates.get();
      states.insert_or_assign(*profileID, recovery.needsResume()
                                              ? RemoteConnectionRecoveryStatus::waiting
                                              : recovery.status());
      published_->remoteRecoveryStates = std::move(states);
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
  mainQueue_.postAfter(delay, [this, alive = lifetime_.watch()] {
    if (alive) {
      objectWillChange_.emit();
    }
  });
}

void BridgeAppModel::followBluetoothConnectionForAudio() {
  VoiceFnTapSessionController& tapSession = voiceFnTapSession();
  if (published_->isConnected.get()) {
    tapSession.setSuspended(false);
    if (audioPath_->shouldKeepVirtualAudioActive(false)) {
      audioPath_->cancelVirtualAudioReleaseIfPending(kBridgeReadyTrigger, "required_again");
      audioPath_->ensureVirtualAudioOutputReady(kBridgeReadyTrigger);
    } else if (!published_->isAudioOutputReady.get()) {
      const SystemAudioSuspensionState& suspension = audioPath_->systemAudioSuspensionState();
      lumaro::writeLog("AUDIO REBIND deferred reason=bluetooth_ready system_suspended=" +
                       std::string(logtext::flag(suspension.isSuspended())) +
                       " reasons=" + suspension.diagnostic());
    }
    return;
  }
  tapSession.setSuspended(true);
  tapSession.terminateCurrentSession(true, false, [this, alive = lifetime_.watch()] {
    if (alive) {
      audioPath_->releaseVirtualAudioOutputIfUnused(kBridgeNotReadyReason, false);
    }
  });
}

void BridgeAppModel::bluetoothBridgeDeviceNameDidChange(XiaomiBluetoothBridge& bridge) {
  // The discovery bridge's remote has no card to name yet.
  for (const auto& [identifier, registered] : bluetooth_->bluetoothBridges) {
    if (registered.get() == &bridge) {
      refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::peripheralEvent);
      return;
    }
  }
}

std::optional<BridgeAppModel::TelemetryTarget> BridgeAppModel::telemetryTarget(
    const XiaomiBluetoothBridge& bridge) const {
  if (!bluetooth_->bluetoothBridgeSerials.contains(&bridge)) {
    return std::nullopt;
  }
  const auto identifier = bluetoothIdentifier(bridge);
  if (!identifier) {
    return std::nullopt;
  }
  return TelemetryTarget{*identifier, settings().profileID(*identifier)};
}

void BridgeAppModel::bluetoothBridgeDidUpdateBatteryLevel(XiaomiBluetoothBridge& bridge,
                                                          std::optional<int> level) {
  const auto target = telemetryTarget(bridge);
  if (!target) {
    return;
  }
  if (target->profileID) {
    if (level) {
      level = std::clamp(*level, 0, 100);
    }
    publishTelemetryValue(published_->remoteBatteryLevels, *target->profileID, level);
    return;
  }
  bufferTelemetryValue(telemetry_->pendingRemoteBatteryLevels, target->identifier, level);
  logBufferedTelemetry("battery", level.has_value());
}

void BridgeAppModel::bluetoothBridgeDidUpdatePowerState(
    XiaomiBluetoothBridge& bridge, std::optional<RemotePowerState> powerState) {
  const auto target = telemetryTarget(bridge);
  if (!target) {
    return;
  }
  if (target->profileID) {
    publishTelemetryValue(published_->remotePowerStates, *target->profileID, powerState);
    return;
  }
  bufferTelemetryValue(telemetry_->pendingRemotePowerStates, target->identifier, powerState);
  logBufferedTelemetry("power", powerState.has_value());
}

void BridgeAppModel::bluetoothBridgeDidIdentifyRemoteModel(XiaomiBluetoothBridge& bridge,
                                                           XiaomiRemoteModel model) {
  const auto target = telemetryTarget(bridge);
  if (!target) {
    return;
  }
  if (target->profileID) {
    settings().updateRemoteProfileModel(*target->profileID, model);
    refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::connection);
    return;
  }
  telemetry_->pendingRemoteModels.insert_or_assign(target->identifier, model);
  logBufferedTelemetry("model", true);
}

}  // namespace kestrune
