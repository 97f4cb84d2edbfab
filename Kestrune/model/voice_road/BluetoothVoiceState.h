#pragma once

// The voice stream of the coordinator's Xiaomi bridges: its trace and counters, and the device
// whose voice runs. Owned by the voice road;
// main queue only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/model/BluetoothVoiceTailDiagnostics.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

struct BluetoothVoiceState {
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
