// The Bluetooth remotes' bridges: one per remote under its peripheral identifier and one
// discovery bridge that looks for new remotes; the views' discovery requests, the promotion of a
// bridge that verified a remote, the lookups of a bridge's identifier, serial and state, the
// telemetry that waited for a profile, the system's suspension, the coordinator's stop, and the
// canned state of the settings screenshots.

#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotesPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/ProfileBindingStore.h"

namespace kestrune {

namespace {

constexpr std::string_view kBridgeStartReason = "bridge_start";

}  // namespace

BluetoothRemotes::BluetoothRemotes(Services services, const BridgeAppModelPublished& published,
                                   Writes writes, BluetoothRemotesPort& port)
    : profiles_(services.profiles),
      preferences_(services.preferences),
      onboarding_(services.onboarding),
      voiceAudio_(services.voiceAudio),
      mainQueue_(services.mainQueue),
      clock_(services.mainQueue.clock()),
      bluetooth_(services.bluetooth),
      random_(services.random),
      workspace_(services.workspace),
      alerts_(services.alerts),
      hidDevices_(services.hidDevices),
      pairedBluetoothDevices_(services.pairedBluetoothDevices),
      process_(services.process),
      texts_(services.texts),
      systemRoot_(std::move(services.systemRoot)),
      diagnostics_(services.diagnostics),
      objectWillChange_(services.objectWillChange),
      published_(published),
      writes_(writes),
      port_(port) {}

// The bridges are complete here; they go before the budgets and the counter they refer to.
BluetoothRemotes::~BluetoothRemotes() = default;

std::unique_ptr<XiaomiBluetoothBridge> BluetoothRemotes::makeBluetoothBridge(
    const std::optional<lumaro::Uuid>& targetIdentifier, RemoteConnectionRecovery& recovery,
    bool discovery) {
  XiaomiBluetoothBridge::Configuration configuration;
  configuration.targetIdentifier = targetIdentifier;
  if (discovery) {
    // The bridge is the role's own and ends with it: the role is there whenever it calls.
    configuration.excludedIdentifiers = [this] {
      XiaomiBluetoothBridge::IdentifierSet excluded;
      for (const auto& [identifier, bridge] : bluetoothBridges_) {
        if (bridge->lifecycle().kind == BluetoothLifecyclePhase::Kind::ready ||
            bridge->recovery().status() == RemoteConnectionRecoveryStatus::recovering) {
          excluded.insert(identifier);
        }
      }
      return excluded;
    };
    configuration.knownIdentifiers = [this] {
      XiaomiBluetoothBridge::IdentifierSet known;
      for (const RemoteDeviceProfile& profile : profiles_.remoteDeviceProfiles.get()) {
        if (profile.bluetoothIdentifier && !usesPrivateAdapter(profile.model)) {
          known.insert(*profile.bluetoothIdentifier);
        }
      }
      return known;
    };
    configuration.handsOverCandidates = true;
  }
  XiaomiBluetoothBridgeDelegate& delegate = *this;
  auto bridge = std::make_unique<XiaomiBluetoothBridge>(
      XiaomiBluetoothBridge::Services{
          .bluetooth = bluetooth_,
          .queue = mainQueue_,
          .random = random_,
          .streams = bluetoothVoiceStreams_,
      },
      delegate, std::move(configuration), recovery);
  // A bridge made where a released one lay gets a serial of its own all the same.
  bluetoothBridgeSerials_.insert_or_assign(bridge.get(), ++lastBluetoothBridgeSerial_);
  return bridge;
}

void BluetoothRemotes::startBluetoothDiscoveryIfNeeded(bool manual) {
  if (!port_.started() || discoveryBluetoothBridge_) {
    return;
  }
  // Not kept among the remotes' budgets: every discovery bridge starts with a fresh one.
  auto& recovery =
      *discoveryRecoveryBudgets_.emplace_back(std::make_unique<RemoteConnectionRecovery>());
  discoveryBluetoothBridge_ = makeBluetoothBridge(std::nullopt, recovery, true);
  XiaomiBluetoothBridge& bridge = *discoveryBluetoothBridge_;
  bridge.setSystemSuspended(port_.systemSuspended(), kBridgeStartReason);
  bridge.start(manual);
}

void BluetoothRemotes::refreshBluetoothDiscovery(bool manual) {
  if (!port_.started()) {
    return;
  }
  if (discoveryBluetoothBridge_) {
    discoveryBluetoothBridge_->refreshDiscovery(manual);
  } else {
    startBluetoothDiscoveryIfNeeded(manual);
  }
}

void BluetoothRemotes::toggleBluetoothDiscovery() {
  XiaomiBluetoothBridge* discovery = discoveryBluetoothBridge_.get();
  if (discovery == nullptr) {
    startBluetoothDiscoveryIfNeeded(true);
  } else if (discovery->discoveryWindowStartedAt()) {
    discovery->endDiscovery(true);
  } else if (port_.started()) {
    discovery->refreshDiscovery(true);
  }
}

bool BluetoothRemotes::isBluetoothDiscoveryActive() const {
  return discoveryBluetoothBridge_ &&
         discoveryBluetoothBridge_->discoveryWindowStartedAt().has_value();
}

std::optional<LocalizedMessage> BluetoothRemotes::bluetoothConnectionBlock() const {
  if (screenshotBluetoothConnectionBlock_) {
    return screenshotBluetoothConnectionBlock_;
  }
  if (const auto& discovery = discoveryBluetoothBridge_) {
    if (const auto* unavailable =
            std::get_if<BluetoothBridgeState::BluetoothUnavailable>(&discovery->state().value)) {
      return unavailable->message;
    }
  }
  return std::nullopt;
}

std::optional<lumaro::Uuid> BluetoothRemotes::registerBluetoothBridgeIfNeeded(
    XiaomiBluetoothBridge& bridge) {
  const std::optional<lumaro::Uuid> identifier = bluetoothIdentifier(bridge);
  if (!identifier) {
    return std::nullopt;
  }
  const std::optional<lumaro::Uuid> existing = profiles_.profileID(*identifier);
  const lumaro::Uuid profileID =
      existing ? *existing : profiles_.registerBluetoothRemote(*identifier);
  if (discoveryBluetoothBridge_.get() == &bridge) {
    auto promoted = std::move(discoveryBluetoothBridge_);
    auto& entry = bluetoothBridges_[*identifier];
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

void BluetoothRemotes::retireBluetoothBridge(std::unique_ptr<XiaomiBluetoothBridge> bridge) {
  if (auto serial = bluetoothBridgeSerials_.find(bridge.get());
      serial != bluetoothBridgeSerials_.end()) {
    bluetoothBridgeStates_.erase(serial->second);
    bluetoothBridgeSerials_.erase(serial);
  }
  // Out of the registry, its stopped state and later reports speak for nobody.
  bridge->stop();
  retiredBluetoothBridges_.push_back(std::move(bridge));
  mainQueueScope_.post([this] { retiredBluetoothBridges_.clear(); });
}

std::optional<lumaro::Uuid> BluetoothRemotes::bluetoothIdentifier(
    const XiaomiBluetoothBridge& bridge) const {
  if (bridge.peripheral()) {
    return bridge.peripheral()->identifier();
  }
  if (bridge.targetIdentifier()) {
    return bridge.targetIdentifier();
  }
  for (const auto& [identifier, registered] : bluetoothBridges_) {
    if (registered.get() == &bridge) {
      return identifier;
    }
  }
  return std::nullopt;
}

const BluetoothBridgeState* BluetoothRemotes::reportedBluetoothBridgeState(
    const XiaomiBluetoothBridge& bridge) const {
  const auto serial = bluetoothBridgeSerials_.find(&bridge);
  if (serial == bluetoothBridgeSerials_.end()) {
    return nullptr;
  }
  const auto state = bluetoothBridgeStates_.find(serial->second);
  return state == bluetoothBridgeStates_.end() ? nullptr : &state->second;
}

void BluetoothRemotes::applyPendingRemoteTelemetry(const lumaro::Uuid& identifier,
                                                   const lumaro::Uuid& profileID) {
  const auto battery = pendingRemoteBatteryLevels_.extract(identifier);
  const auto power = pendingRemotePowerStates_.extract(identifier);
  const auto model = pendingRemoteModels_.extract(identifier);
  if (battery) {
    auto levels = writes_.remoteBatteryLevels.get();
    levels[profileID] = std::clamp(battery.mapped(), 0, 100);
    writes_.remoteBatteryLevels = std::move(levels);
  }
  if (power) {
    auto states = writes_.remotePowerStates.get();
    states[profileID] = power.mapped();
    writes_.remotePowerStates = std::move(states);
  }
  if (model) {
    profiles_.updateRemoteProfileModel(profileID, model.mapped());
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

XiaomiBluetoothBridge* BluetoothRemotes::selectedBluetoothBridge() const {
  const auto selected = profiles_.selectedRemoteProfile();
  if (!selected || !selected->bluetoothIdentifier) {
    return nullptr;
  }
  const auto found = bluetoothBridges_.find(*selected->bluetoothIdentifier);
  return found == bluetoothBridges_.end() ? nullptr : found->second.get();
}

int BluetoothRemotes::readyBluetoothBridgeCount() const {
  return static_cast<int>(std::ranges::count_if(bluetoothBridgeStates_, [](const auto& entry) {
    return entry.second.template is<BluetoothBridgeState::Ready>();
  }));
}

void BluetoothRemotes::setBluetoothSystemSuspended(bool suspended, std::string_view reason) {
  for (const auto& [identifier, bridge] : bluetoothBridges_) {
    bridge->setSystemSuspended(suspended, reason);
  }
  if (discoveryBluetoothBridge_) {
    discoveryBluetoothBridge_->setSystemSuspended(suspended, reason);
  }
}

void BluetoothRemotes::resumeBluetoothConnectionCyclesIfNeeded(std::string_view reason) {
  // Each bridge redoes its deferred cycle only when it wants to run and is not ready, and logs
  // the resume with its lifecycle.
  for (const auto& [identifier, bridge] : bluetoothBridges_) {
    bridge->resumeConnectionCycleIfNeeded(reason);
  }
  if (discoveryBluetoothBridge_) {
    discoveryBluetoothBridge_->resumeConnectionCycleIfNeeded(reason);
  }
}

XiaomiBluetoothBridge* BluetoothRemotes::bluetoothBridge(const lumaro::Uuid& identifier) const {
  const auto found = bluetoothBridges_.find(identifier);
  return found == bluetoothBridges_.end() ? nullptr : found->second.get();
}

std::optional<std::uint64_t> BluetoothRemotes::bluetoothBridgeSerial(
    const XiaomiBluetoothBridge& bridge) const {
  const auto found = bluetoothBridgeSerials_.find(&bridge);
  if (found == bluetoothBridgeSerials_.end()) {
    return std::nullopt;
  }
  return found->second;
}

XiaomiBluetoothBridge* BluetoothRemotes::liveBluetoothBridge(std::uint64_t serial) const {
  const auto hasSerial = [this, serial](const XiaomiBluetoothBridge* bridge) {
    const auto found = bluetoothBridgeSerials_.find(bridge);
    return found != bluetoothBridgeSerials_.end() && found->second == serial;
  };
  if (hasSerial(discoveryBluetoothBridge_.get())) {
    return discoveryBluetoothBridge_.get();
  }
  for (const auto& entry : bluetoothBridges_) {
    if (hasSerial(entry.second.get())) {
      return entry.second.get();
    }
  }
  return nullptr;
}

void BluetoothRemotes::stopBluetoothBridges() {
  for (auto& [identifier, bridge] : bluetoothBridges_) {
    bridge->stop();
  }
  if (discoveryBluetoothBridge_) {
    discoveryBluetoothBridge_->stop();
  }
}

void BluetoothRemotes::dropBluetoothBridges() {
  bluetoothBridges_.clear();
  bluetoothBridgeStates_.clear();
  bluetoothBridgeSerials_.clear();
  discoveryBluetoothBridge_.reset();
  remoteConnectedSinceStart_ = false;
}

// ---- Settings screenshots ----

void BluetoothRemotes::showScreenshotTelemetry(
    std::map<lumaro::Uuid, std::string> names, std::map<lumaro::Uuid, int> batteryLevels,
    std::optional<std::map<lumaro::Uuid, RemotePowerState>> powerStates) {
  writes_.remoteSystemDeviceNames = std::move(names);
  writes_.remoteBatteryLevels = std::move(batteryLevels);
  if (powerStates) {
    writes_.remotePowerStates = std::move(*powerStates);
  }
}

void BluetoothRemotes::showScreenshotRecoveryStates(
    std::map<lumaro::Uuid, RemoteConnectionRecoveryStatus> recoveryStates) {
  writes_.remoteRecoveryStates = std::move(recoveryStates);
}

void BluetoothRemotes::showScreenshotConnection(std::set<lumaro::Uuid> connected,
                                                LocalizedMessage status) {
  const bool isConnected = !connected.empty();
  writes_.connectedRemoteProfileIDs = std::move(connected);
  writes_.isConnected = isConnected;
  writes_.connectionStatus = std::move(status);
}

void BluetoothRemotes::showScreenshotConnectedProfiles(std::set<lumaro::Uuid> connected) {
  writes_.connectedRemoteProfileIDs = std::move(connected);
}

void BluetoothRemotes::showScreenshotBluetoothConnectionBlock(
    std::optional<LocalizedMessage> block) {
  screenshotBluetoothConnectionBlock_ = std::move(block);
}

void BluetoothRemotes::showScreenshotCardStatuses(
    std::map<lumaro::Uuid, RemoteDeviceCardStatus> statuses,
    std::map<lumaro::Uuid, RemoteDeviceCardStatusDisplay> displayOverrides) {
  screenshotCardStatuses_ = std::move(statuses);
  screenshotCardStatusDisplayOverrides_ = std::move(displayOverrides);
}

void BluetoothRemotes::showScreenshotSiriActivationNeeded(bool needed) {
  screenshotSiriActivationNeeded_ = needed;
}

void BluetoothRemotes::showScreenshotSiriComponentInstalled(bool installed) {
  screenshotSiriComponentInstalled_ = installed;
}

}  // namespace kestrune
