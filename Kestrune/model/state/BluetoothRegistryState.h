#pragma once

// The coordinator's Xiaomi Bluetooth bridges, one per remote keyed by peripheral identifier and
// one that looks for new remotes, with their last states and reconnection budgets, and the voice
// stream of a bridge: the start that waits for the output, its pre-roll, trace and counters.
// Owned by the coordinator; main queue only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BluetoothVoiceTailDiagnostics.h"
#include "Kestrune/model/CommandVoiceActivationAudioBuffer.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

class XiaomiBluetoothBridge;

struct BluetoothRegistryState {
  static constexpr std::size_t kPendingVoiceSamples = 32000;

  BluetoothRegistryState();
  ~BluetoothRegistryState();
  BluetoothRegistryState(const BluetoothRegistryState&) = delete;
  BluetoothRegistryState& operator=(const BluetoothRegistryState&) = delete;

  // What the bridges refer to comes first, so that it goes after them.
  // Numbers the voice streams of every bridge.
  ATVVStreamCounter bluetoothVoiceStreams;
  // Outlives the bridges of its peripheral, which may be made again.
  std::map<lumaro::Uuid, std::unique_ptr<RemoteConnectionRecovery>> remoteRecoveryBudgets;
  // The budget of each discovery bridge made, which keeps it when it is promoted; one per
  // discovery bridge, so one per remote verified or start.
  std::vector<std::unique_ptr<RemoteConnectionRecovery>> discoveryRecoveryBudgets;

  std::map<lumaro::Uuid, std::unique_ptr<XiaomiBluetoothBridge>> bluetoothBridges;
  std::unique_ptr<XiaomiBluetoothBridge> discoveryBluetoothBridge;
  // Bridges taken out of the registry, stopped, waiting to be released on a later turn.
  std::vector<std::unique_ptr<XiaomiBluetoothBridge>> retiredBluetoothBridges;
  // The serial number each live bridge got when it was made. Reported states are kept by it,
  // never by the bridge's address, which a later bridge may be given.
  std::map<const XiaomiBluetoothBridge*, std::uint64_t> bluetoothBridgeSerials;
  std::uint64_t lastBluetoothBridgeSerial = 0;
  std::map<std::uint64_t, BluetoothBridgeState> bluetoothBridgeStates;
  std::optional<LocalizedMessage> screenshotBluetoothConnectionBlock;
  std::optional<lumaro::Uuid> pendingBluetoothVoiceStartIdentifier;
  CommandVoiceActivationAudioBuffer pendingBluetoothVoiceAudio{kPendingVoiceSamples};
  std::shared_ptr<ATVVAudioDiagnostics> pendingBluetoothVoiceAudioDiagnostic;
  bool pendingBluetoothVoiceStopRequested = false;
  std::optional<lumaro::Uuid> activeBluetoothVoiceDeviceIdentifier;
  std::uint64_t bluetoothVoiceTraceCounter = 0;
  std::optional<std::uint64_t> activeBluetoothVoiceTraceID;
  std::optional<lumaro::Date> bluetoothVoiceTraceStartedAt;
  XiaomiRemoteModel bluetoothVoiceTraceModel = XiaomiRemoteModel::unknown;
  std::string bluetoothVoiceTraceRoute = "none";
  int bluetoothVoiceDecodedBatchCount = 0;
  int bluetoothVoiceDecodedSampleCount = 0;
  int bluetoothVoiceEnqueueFailureCount = 0;
  int bluetoothVoiceIdentifierDropCount = 0;
  bool loggedBluetoothVoiceIdentifierDrop = false;
  std::optional<std::uint64_t> latestBluetoothAudioDiagnosticOperationID;
  std::optional<int> latestBluetoothAudioDiagnosticGeneration;
  std::vector<int> sharedBluetoothAudioDiagnosticGenerations;
  // Voice sessions whose first transcript observation is still to be logged.
  std::vector<std::pair<lumaro::Uuid, std::uint64_t>> transcriptDiagnosticOperations;
  BluetoothVoiceTailDiagnostics bluetoothVoiceTailDiagnostics;
};

}  // namespace kestrune
