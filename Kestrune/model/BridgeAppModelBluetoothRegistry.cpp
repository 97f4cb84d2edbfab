// The coordinator's Xiaomi bridges: one per remote under its peripheral identifier and one
// discovery bridge that looks for new remotes; the views' discovery requests, the promotion of a
// bridge that verified a remote, the lookups of a bridge's identifier and state, the telemetry
// that waited for a profile, the system's suspension, and the button-mapping status line of a
// selected Siri Remote.

#include <algorithm>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/RemoteTelemetryState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

namespace {

constexpr std::string_view kBridgeStartReason = "bridge_start";

}  // namespace

std::unique_ptr<XiaomiBluetoothBridge> BridgeAppModel::makeBluetoothBridge(
    const std::optional<lumaro::Uuid>& targetIdentifier, RemoteConnectionRecovery& recovery,
    bool discovery) {
  XiaomiBluetoothBridge::Configuration configuration;
  configuration.targetIdentifier = targetIdentifier;
  if (discovery) {
    // Each holds the coordinator by its lifetime token: the bridge never keeps it alive.
    configuration.excludedIdentifiers = [this, alive = lifetime_.watch()] {
      XiaomiBluetoothBridge::IdentifierSet excluded;
      if (!alive) {
        return excluded;
      }
      for (const auto& [identifier, bridge] : bluetooth_->bluetoothBridges) {
        if (bridge->lifecycle().kind == BluetoothLifecyclePhase::Kind::ready ||
            bridge->recovery().status() == RemoteConnectionRecoveryStatus::recovering) {
          excluded.insert(identifier);
        }
      }
      return excluded;
    };
    configuration.knownIdentifiers = [this, alive = lifetime_.watch()] {
      XiaomiBluetoothBridge::IdentifierSet known;
      if (!alive) {
        return known;
      }
      for (const RemoteDeviceProfile& profile : settings().remoteDeviceProfiles.get()) {
        if (profile.bluetoothIdentifier && !usesPrivateAdapter(profile.model)) {
          known.insert(*profile.bluetoothIdentifier);
        }
      }
      return known;
    };
    configuration.discoveredCandidate =
        [this, alive = lifetime_.watch()](const lumaro::Uuid& identifier) {
          if (alive) {
            connectBluetoothIdentifier(identifier, false);
          }
        };
  }
  XiaomiBluetoothBridgeDelegate* delegate = this;
  auto bridge = std::make_unique<XiaomiBluetoothBridge>(
      XiaomiBluetoothBridge::Services{
          .bluetooth = dependencies_.platform.bluetooth,
          .queue = mainQueue_,
          .random = dependencies_.random,
          .streams = bluetooth_->bluetoothVoiceStreams,
      },
      delegate, std::move(configuration), recovery);
  // A bridge made where a released one lay gets a serial of its own all the same.
  bluetooth_->bluetoothBridgeSerials.insert_or_assign(bridge.get(),
                                                      ++bluetooth_->lastBluetoothBridgeSerial);
  return bridge;
}

void BridgeAppModel::startBluetoothDiscoveryIfNeeded(bool manual) {
  if (!lifecycle_->started || bluetooth_->discoveryBluetoothBridge) {
    return;
  }
  // Not kept among the remotes' budgets: every discovery bridge starts with a fresh one.
  auto& recovery = *bluetooth_->discoveryRecoveryBudgets.emplace_back(
      std::make_unique<RemoteConnectionRecovery>());
  bluetooth_->discoveryBluetoothBridge = makeBluetoothBridge(std::nullopt, recovery, true);
  XiaomiBluetoothBridge& bridge = *bluetooth_->discoveryBluetoothBridge;
  bridge.setSystemSuspended(audioPath_->isSystemSuspended(), kBridgeStartReason);
  bridge.start(manual);
}

void BridgeAppModel::refreshBluetoothDiscovery(bool manual) {
  if (!lifecycle_->started) {
    return;
  }
  if (bluetooth_->discoveryBluetoothBridge) {
    bluetooth_->discoveryBluetoothBridge->refreshDiscovery(manual);
  } else {
    startBluetoothDiscoveryIfNeeded(manual);
  }
}

void BridgeAppModel::toggleBluetoothDiscovery() {
  XiaomiBluetoothBridge* discovery = bluetooth_->discoveryBluetoothBridge.get();
  if (discovery == nullptr) {
    startBluetoothDiscoveryIfNeeded(true);
  } else if (discovery->discoveryWindowStartedAt()) {
    discovery->endDiscovery(true);
  } else if (lifecycle_->started) {
    discovery->refreshDiscovery(true);
  }
}

bool BridgeAppModel::isBluetoothDiscoveryActive() const {
  return bluetooth_->discoveryBluetoothBridge &&
         bluetooth_->discoveryBluetoothBridge->discoveryWindowStartedAt().has_value();
}

std::optional<LocalizedMessage> BridgeAppModel::bluetoothConnectionBlock() const {
  if (bluetooth_->screenshotBluetoothConnectionBlock) {
    return bluetooth_->screenshotBluetoothConnectionBlock;
  }
  if (const auto& discovery = bluetooth_->discoveryBluetoothBridge) {
    if (const auto* unavailable =
            std::get_if<BluetoothBridgeState::BluetoothUnavailable>(&discovery->state().value)) {
      return unavailable->message;
    }
  }
  return std::nullopt;
}

std::optional<lumaro::Uuid> BridgeAppModel::registerBluetoothBridgeIfNeeded(
    XiaomiBluetoothBridge& bridge) {
  const std::optional<lumaro::Uuid> identifier = bluetoothIdentifier(bridge);
  if (!identifier) {
    return std::nullopt;
  }
  const std::optional<lumaro::Uuid> existing = settings().profileID(*identifier);
  const lumaro::Uuid profileID =
      existing ? *existing : settings().registerBluetoothRemote(*identifier);

  auto& registry = *bluetooth_;
  if (registry.discoveryBluetoothBridge.get() == &bridge) {
    auto promoted = std::move(registry.discoveryBluetoothBridge);
    auto& entry = registry.bluetoothBridges[*identifier];
    // A bridge replaced here is idle (ready and recovering ones are kept out of discovery), but
    // left running it would keep its timers and could hold a link: it is stopped and forgotten.
    if (entry) {
      retireBluetoothBridge(std::move(entry));
    }
    entry = std::move(promoted);
    startBluetoothDiscoveryIfNeeded(false);
  }
  // Any other bridge was made into the registry under the identifier it serves and is there.

  applyPendingRemoteTelemetry(*identifier, profileID);
  lumaro::writeLog(
      "REMOTE PROFILE phase=completed result=persisted reason=verified_remote_path created=" +
      std::string(logtext::flag(!existing)));
  return profileID;
}

void BridgeAppModel::retireBluetoothBridge(std::unique_ptr<XiaomiBluetoothBridge> bridge) {
  auto& registry = *bluetooth_;
  if (auto serial = registry.bluetoothBridgeSerials.find(bridge.get());
      serial != registry.bluetoothBridgeSerials.end()) {
    registry.bluetoothBridgeStates.erase(serial->second);
    registry.bluetoothBridgeSerials.erase(serial);
  }
  // Its stopped state and later reports reach nobody.
  bridge->setDelegate(nullptr);
  bridge->stop();
  registry.retiredBluetoothBridges.push_back(std::move(bridge));
  mainQueue_.post([this, alive = lifetime_.watch()] {
    if (alive) {
      bluetooth_->retiredBluetoothBridges.clear();
    }
  });
}

std::optional<lumaro::Uuid> BridgeAppModel::bluetoothIdentifier(
    const XiaomiBluetoothBridge& bridge) const {
  if (bridge.peripheral()) {
    return bridge.peripheral()->identifier();
  }
  if (bridge.targetIdentifier()) {
    return bridge.targetIdentifier();
  }
  for (const auto& [identifier, registered] : bluetooth_->bluetoothBridges) {
    if (registered.get() == &bridge) {
      return identifier;
    }
  }
  return std::nullopt;
}

const BluetoothBridgeState* BridgeAppModel::reportedBluetoothBridgeState(
    const XiaomiBluetoothBridge& bridge) const {
  const auto& registry = *bluetooth_;
  const auto serial = registry.bluetoothBridgeSerials.find(&bridge);
  if (serial == registry.bluetoothBridgeSerials.end()) {
    return nullptr;
  }
  const auto state = registry.bluetoothBridgeStates.find(serial->second);
  return state == registry.bluetoothBridgeStates.end() ? nullptr : &state->second;
}

void BridgeAppModel::applyPendingRemoteTelemetry(const lumaro::Uuid& identifier,
                                                 const lumaro::Uuid& profileID) {
  RemoteTelemetryState& telemetry = *telemetry_;
  const auto battery = telemetry.pendingRemoteBatteryLevels.extract(identifier);
  const auto power = telemetry.pendingRemotePowerStates.extract(identifier);
  const auto model = telemetry.pendingRemoteModels.extract(identifier);
  if (battery) {
    auto levels = published_->remoteBatteryLevels.get();
    levels[profileID] = std::clamp(battery.mapped(), 0, 100);
    published_->remoteBatteryLevels = std::move(levels);
  }
  if (power) {
    auto states = published_->remotePowerStates.get();
    states[profileID] = power.mapped();
    published_->remotePowerStates = std::move(states);
  }
  if (model) {
    settings().updateRemoteProfileModel(profileID, model.mapped());
    refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::connection);
  }
  if (battery || power || model) {
    lumaro::writeLog(
        "REMOTE PROFILE_TELEMETRY phase=completed result=applied reason=profile_ready battery=" +
        std::string(logtext::flag(!battery.empty())) +
        " power=" + std::string(logtext::flag(!power.empty())) +
        " model=" + std::string(logtext::flag(!model.empty())));
  }
}

XiaomiBluetoothBridge* BridgeAppModel::selectedBluetoothBridge() const {
  const auto selected = settings().selectedRemoteProfile();
  if (!selected || !selected->bluetoothIdentifier) {
    return nullptr;
  }
  const auto found = bluetooth_->bluetoothBridges.find(*selected->bluetoothIdentifier);
  return found == bluetooth_->bluetoothBridges.end() ? nullptr : found->second.get();
}

int BridgeAppModel::readyBluetoothBridgeCount() const {
  return static_cast<int>(std::ranges::count_if(
      bluetooth_->bluetoothBridgeStates,
      [](const auto& entry) { return entry.second.template is<BluetoothBridgeState::Ready>(); }));
}

void BridgeAppModel::setBluetoothSystemSuspended(bool suspended, std::string_view reason) {
  for (const auto& [identifier, bridge] : bluetooth_->bluetoothBridges) {
    bridge->setSystemSuspended(suspended, reason);
  }
  if (bluetooth_->discoveryBluetoothBridge) {
    bluetooth_->discoveryBluetoothBridge->setSystemSuspended(suspended, reason);
  }
}

void BridgeAppModel::resumeBluetoothConnectionCyclesIfNeeded(std::string_view reason) {
  // Each bridge redoes its deferred cycle only when it wants to run and is not ready, and logs
  // the resume with its lifecycle.
  for (const auto& [identifier, bridge] : bluetooth_->bluetoothBridges) {
    bridge->resumeConnectionCycleIfNeeded(reason);
  }
  if (bluetooth_->discoveryBluetoothBridge) {
    bluetooth_->discoveryBluetoothBridge->resumeConnectionCycleIfNeeded(reason);
  }
}

void BridgeAppModel::refreshAppleRemoteHIDStatus() {
  const auto selected = settings().selectedRemoteProfile();
  if (!selected || !isAppleSiriRemote(selected->model)) {
    return;
  }
  std::string key;
  if (!settings().customMappingEnabled.get()) {
    key = "button_mapping.status.system_managed";
  } else if (!dependencies_.platform.hidManagers.checkListenAccess()) {
    key = "button_mapping.permission.input_monitoring_required";
  } else if (!dependencies_.platform.accessibility.isProcessTrusted()) {
    key = "button_mapping.permission.accessibility_required";
  } else if (const auto& id = settings().selectedRemoteProfileID.get();
             id && siriRemote_->connectedAppleRemoteProfileIDs.contains(*id)) {
    key = "button_mapping.status.connected";
  } else {
    key = "button_mapping.status.waiting_for_device";
  }
  published_->hidStatus = LocalizedMessage{std::move(key), {}};
}

}  // namespace kestrune
