#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"

// The search of a connection cycle (the target's cached peripheral, the remotes the system has
// connected, then a scan), the candidate rule applied to what it finds, and the discovery
// windows of the discovery bridge.

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"

namespace kestrune {

using lumaro::writeLog;
using lumaro::platform::BluetoothCentralState;

namespace {

constexpr lumaro::Duration kDiscoveryWindow = std::chrono::seconds(20);
constexpr lumaro::Duration kDiscoverySpacing = std::chrono::seconds(5);
constexpr lumaro::Duration kScanTimeout = std::chrono::seconds(20);

std::string raw(CandidateSource source) {
  return std::string(lumaro::toRaw(source));
}

}  // namespace

void XiaomiBluetoothBridge::refreshDiscovery(bool manual) {
  const lumaro::MonotonicTime now = uptime();
  if (!shouldRun_ || targetIdentifier_ || isSuspended() || discovery_.windowStartedAt) {
    return;
  }
  if (discovery_.lastEndedAt && now - *discovery_.lastEndedAt < kDiscoverySpacing) {
    return;
  }
  discovery_.windowStartedAt = now;
  discovery_.wasManual = manual;
  discoveryWindow_.replace(
      services_.queue.postAfter(kDiscoveryWindow, [this] { endDiscovery(false); }));
  writeLog("BLE DISCOVERY_WINDOW phase=started result=searching window_ms=20000");
  startFreshConnectionCycle();
}

void XiaomiBluetoothBridge::endDiscovery(bool cancelled) {
  if (!discovery_.windowStartedAt) {
    return;
  }
  if (!cancelled && !isSuspended() && central_ &&
      central_->state() == BluetoothCentralState::poweredOn && lifecycle_.kind != Kind::stopped) {
    // The last look at the remotes the system has connected meanwhile.
    Central& central = *central_;
    const std::uint64_t generation = lifecycle_.generation;
    for (const auto& peripheral : central.retrieveConnectedPeripherals({serviceUUID()})) {
      if (central_.get() != &central) {
        break;
      }
      if (excludedIdentifiers_().contains(peripheral->identifier())) {
        continue;
      }
      considerCandidate(central, peripheral,
                        {peripheral->identifier(), peripheral->name(),
                         CandidateSource::connectedPeripheral, false},
                        generation);
    }
  }
  discoveryWindow_.cancel();
  discovery_.windowStartedAt.reset();
  discovery_.lastEndedAt = uptime();
  if (central_) {
    central_->stopScan();
  }
  lifecycle_ = BluetoothLifecyclePhase::stopped();
  if (state_.is<BluetoothBridgeState::BluetoothUnavailable>()) {
    return;
  }
  const char* key = cancelled              ? "connection.history.status.cancelled"
                    : discovery_.wasManual ? "connection.history.status.not_found"
                                           : "connection.history.status.waiting";
  setState(BluetoothBridgeState::Failed{{key, {}}});
  writeLog(std::string("BLE DISCOVERY_WINDOW phase=completed result=") +
           (cancelled ? "cancelled" : "waiting"));
}

void XiaomiBluetoothBridge::discoverOrScan(Central& central, std::uint64_t generation) {
  if (!shouldRun_ || isSuspended() || central_.get() != &central ||
      !lifecycle_.is(Kind::scanning, generation) ||
      central.state() != BluetoothCentralState::poweredOn) {
    return;
  }
  resetPeripheral();
  const std::string prefix = "BLE DISCOVERY operation_id=" + discoveryOperationID_ +
                             " generation=" + std::to_string(generation) + " source=";
  const std::string fromTarget = prefix + raw(CandidateSource::targetIdentifier) + " result=";

  // 1. The peripheral the central still knows under the target identifier.
  if (!targetIdentifier_) {
    writeLog(fromTarget + "skipped reason=no_saved_target");
  } else {
    using Lookup = BluetoothReconnectPolicy::CachedTargetLookup;
    const Lookup lookup = reconnectPolicy_.lookUpCachedTarget(uptime());
    if (lookup == Lookup::coolingDown) {
      writeLog(fromTarget + "skipped reason=cached_target_cooldown");
    } else {
      const auto found = central.retrievePeripherals({*targetIdentifier_});
      writeLog(fromTarget + (found.empty() ? "empty" : "found"));
      if (!found.empty()) {
        if (lookup == Lookup::probe) {
          writeLog(
              "BLE RECONNECT phase=probing reason=cached_target_cooldown_elapsed failure_count=" +
              std::to_string(reconnectPolicy_.consecutiveFailureCount) + " cooldown_ms=60000");
        }
        const auto& peripheral = found.front();
        const bool adopted = considerCandidate(central, peripheral,
                                               {peripheral->identifier(), peripheral->name(),
                                                CandidateSource::targetIdentifier, false},
                                               generation);
        writeLog(fromTarget + (adopted ? "adopted" : "not_adopted"));
        if (adopted) {
          return;
        }
      }
    }
  }
  // A candidate handler may have ended this cycle meanwhile.
  if (central_.get() != &central) {
    return;
  }

  // 2. The remotes the system has connected.
  const auto connected = central.retrieveConnectedPeripherals({serviceUUID()});
  const std::string counters =
      "operation_id=" + discoveryOperationID_ + " generation=" + std::to_string(generation);
  writeLog("BLE SYSTEM CONNECTED CANDIDATES " + counters +
           " count=" + std::to_string(connected.size()));
  std::vector<std::shared_ptr<Peripheral>> usable;
  for (const auto& peripheral : connected) {
    const lumaro::Uuid identifier = peripheral->identifier();
    if (!excludedIdentifiers_().contains(identifier) && !discovery_.rejected.contains(identifier)) {
      usable.push_back(peripheral);
    }
  }
  if (usable.size() != connected.size()) {
    writeLog("BLE CANDIDATES FILTERED " + counters + " total=" + std::to_string(connected.size()) +
             " usable=" + std::to_string(usable.size()));
  }
  for (const auto& peripheral : usable) {
    const bool adopted = considerCandidate(
        central, peripheral,
        {peripheral->identifier(), peripheral->name(), CandidateSource::connectedPeripheral, false},
        generation);
    writeLog(prefix + raw(CandidateSource::connectedPeripheral) +
             " result=" + (adopted ? "adopted" : "not_adopted"));
    if (adopted) {
      return;
    }
    if (central_.get() != &central) {
      return;
    }
  }

  // 3. A scan of advertisements.
  if (!lifecycle_.is(Kind::scanning, generation)) {
    writeLog(prefix + raw(CandidateSource::scan) +
             " result=superseded lifecycle=" + std::string(lumaro::toRaw(lifecycle_.kind)));
    return;
  }
  setState(BluetoothBridgeState::Scanning{});
  central.scanForPeripherals(std::nullopt);
  writeLog(prefix + raw(CandidateSource::scan) + " result=started");
  writeLog("BLE SCANNING");
  startScanTimeout(generation);
}

void XiaomiBluetoothBridge::centralDidDiscover(
    Central& central, const std::shared_ptr<Peripheral>& peripheral,
    const lumaro::platform::AdvertisementData& advertisement, int /*rssi*/) {
  if (isSuspended() || central_.get() != &central) {
    return;
  }
  const bool advertisesVoiceService =
      std::find(advertisement.serviceUuids.begin(), advertisement.serviceUuids.end(),
                serviceUUID()) != advertisement.serviceUuids.end();
  if (!centralGeneration_ || !lifecycle_.is(Kind::scanning, *centralGeneration_) || peripheral_) {
    return;
  }
  const lumaro::Uuid identifier = peripheral->identifier();
  if (excludedIdentifiers_().contains(identifier) || discovery_.rejected.contains(identifier)) {
    return;
  }
  considerCandidate(
      central, peripheral,
      {identifier, advertisement.localName ? advertisement.localName : peripheral->name(),
       CandidateSource::scan, advertisesVoiceService},
      *centralGeneration_);
}

bool XiaomiBluetoothBridge::considerCandidate(Central& central,
                                              const std::shared_ptr<Peripheral>& peripheral,
                                              const Candidate& candidate,
                                              std::uint64_t generation) {
  const bool isKnown = knownIdentifiers_().contains(candidate.identifier);
  const CandidateVerdict verdict = judgeCandidate(candidate, targetIdentifier_, isKnown);
  if (const auto* rejected = std::get_if<CandidateVerdict::Reject>(&verdict.value)) {
    reject(*peripheral, rejected->reason, candidate.source);
    return false;
  }
  if (const auto* ignored = std::get_if<CandidateVerdict::Ignore>(&verdict.value)) {
    writeLog("BLE ADOPT IGNORED source=" + raw(candidate.source) +
             " reason=" + std::string(lumaro::toRaw(ignored->reason)));
    return false;
  }
  if (handsOverCandidates_) {
    if (!excludedIdentifiers_().contains(candidate.identifier)) {
      delegate_.bluetoothBridgeDidAdoptCandidate(*this, candidate.identifier);
    }
    return false;
  }
  return connect(peripheral, central, generation, candidate.source,
                 candidate.source == CandidateSource::targetIdentifier);
}

void XiaomiBluetoothBridge::reject(const Peripheral& peripheral, CandidateRejection reason,
                                   CandidateSource source) {
  if (discovery_.rejected.insert(peripheral.identifier()).second) {
    writeLog("BLE REJECTED reason=" + std::string(lumaro::toRaw(reason)) +
             " source=" + raw(source));
  }
}

void XiaomiBluetoothBridge::startScanTimeout(std::uint64_t generation) {
  scanTimeout_.cancel();
  if (!targetIdentifier_) {
    return;  // the discovery window bounds the scan
  }
  scanTimeout_.replace(services_.queue.postAfter(kScanTimeout, [this, generation] {
    if (!shouldRun_ || isSuspended() || !lifecycle_.is(Kind::scanning, generation)) {
      return;
    }
    writeLog("BLE SCAN TIMEOUT operation_id=" + discoveryOperationID_ +
             " generation=" + std::to_string(generation) +
             " phase=timed_out result=retrying reason=scan_window_expired window_ms=20000");
    scheduleReconnect(false);
  }));
}

}  // namespace kestrune
