// The status on each remote's device card: what the coordinator knows of the remote's buttons
// and voice, handed to the card's own combination and recovery mapping.

#include <optional>
#include <string>
#include <variant>

#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/model/state/RemoteTelemetryState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"

namespace kestrune {

namespace {

using CardReadiness = RemoteFunctionReadiness;

// The output's own status says the voice path cannot work.
bool audioStatusIsFailure(std::string_view key) {
  return key.find("failed") != std::string_view::npos ||
         key.find("unavailable") != std::string_view::npos;
}

CardReadiness siriRemoteVoiceReadiness(std::string_view status) {
  if (status == "ready") {
    return CardReadiness::ready;
  }
  if (status.starts_with("unavailable:")) {
    return CardReadiness::failed;
  }
  if (status.starts_with("preparing")) {
    return CardReadiness::checking;
  }
  return CardReadiness::unknown;
}

}  // namespace

RemoteDeviceCardStatus BridgeAppModel::remoteCardStatus(const RemoteDeviceProfile& profile,
                                                        bool history) {
  const RemoteTelemetryState& telemetry = *telemetry_;
  RemoteCardStatusInputs inputs;
  inputs.history = history;
  inputs.model = profile.model;
  if (const auto fixed = telemetry.screenshotCardStatuses.find(profile.id);
      fixed != telemetry.screenshotCardStatuses.end()) {
    inputs.screenshotStatus = fixed->second;
    return kestrune::remoteCardStatus(inputs);
  }
  inputs.isConnected = published_->connectedRemoteProfileIDs->contains(profile.id);
  if (inputs.isConnected) {
    inputs.buttons = remoteButtonsReadiness(profile);
    inputs.voice = remoteVoiceReadiness(profile);
  } else {
    const auto& recoveries = published_->remoteRecoveryStates.get();
    if (const auto recovery = recoveries.find(profile.id); recovery != recoveries.end()) {
      inputs.recoveryStatus = recovery->second;
    }
  }
  return kestrune::remoteCardStatus(inputs);
}

std::optional<RemoteDeviceCardStatusDisplay> BridgeAppModel::remoteCardStatusDisplayOverride(
    const lumaro::Uuid& profileID) const {
  const auto& overrides = telemetry_->screenshotCardStatusDisplayOverrides;
  const auto found = overrides.find(profileID);
  if (found == overrides.end()) {
    return std::nullopt;
  }
  return found->second;
}

RemoteFunctionReadiness BridgeAppModel::remoteButtonsReadiness(
    const RemoteDeviceProfile& profile) const {
  const bool isChromecast = profile.model == XiaomiRemoteModel::chromecastVoiceRemote;
  if (!settings().customMappingEnabled.get()) {
    // The system handles the buttons itself; only the Chromecast remote's may not arrive.
    return isChromecast ? CardReadiness::unknown : CardReadiness::ready;
  }
  const HIDPermissionSnapshot permissions =
      buttons_->appliedHIDPermissionSnapshot.value_or(currentHIDPermissions());
  if (!permissions.inputMonitoringGranted || !permissions.accessibilityGranted) {
    return CardReadiness::failed;
  }
  if (isAppleSiriRemote(profile.model)) {
    return siriRemote_->connectedAppleRemoteProfileIDs.contains(profile.id)
               ? CardReadiness::ready
               : CardReadiness::unknown;
  }
  const auto& readiness = published_->remoteButtonReadiness.get();
  const auto known = readiness.find(profile.id);
  if (isChromecast) {
    if (telemetry_->chromecastHIDIsPresent == false) {
      return CardReadiness::failed;
    }
    return known == readiness.end() ? CardReadiness::unknown : known->second;
  }
  if (known != readiness.end()) {
    return known->second;
  }
  for (const auto& [key, monitor] : buttons_->hidMonitors) {
    if (monitor->profileID() == profile.id) {
      return buttonsReadiness(monitor->status().key);
    }
  }
  return buttonsReadiness(std::nullopt);
}

RemoteFunctionReadiness BridgeAppModel::remoteVoiceReadiness(
    const RemoteDeviceProfile& profile) const {
  if (settings().selectedAudioDeviceUID->empty()) {
    return CardReadiness::failed;
  }
  const std::string& audioKey = published_->audioStatus->key;
  if (audioStatusIsFailure(audioKey)) {
    return CardReadiness::failed;
  }
  // A Xiaomi remote's voice reaches the tool only through its mapped voice key.
  if (!usesPrivateAdapter(profile.model)) {
    const bool direct = (settings().voiceKeyMode.get() == VoiceKeyMode::function &&
                         !settings().voiceFnTapModeEnabled.get()) ||
                        voiceFunctionMapper_->isVoiceKeyNeutralized();
    if (!direct) {
      return voiceFunctionMapper_->voiceMappingReadbackMatched() == false ? CardReadiness::failed
                                                                          : CardReadiness::checking;
    }
  }
  if (audioKey != "audio.output.current_format" && !published_->isAudioOutputReady.get()) {
    return CardReadiness::unknown;
  }
  if (isAppleSiriRemote(profile.model)) {
    return siriRemoteVoiceReadiness(published_->siriRemoteAudioStatus.get());
  }
  if (profile.model == XiaomiRemoteModel::chromecastVoiceRemote) {
    return std::holds_alternative<ChromecastLinkStatus::Connected>(
               published_->chromecastStatus->value)
               ? CardReadiness::ready
               : CardReadiness::unknown;
  }
  if (!profile.bluetoothIdentifier) {
    return CardReadiness::unknown;
  }
  const auto bridge = bluetooth_->bluetoothBridges.find(*profile.bluetoothIdentifier);
  if (bridge == bluetooth_->bluetoothBridges.end()) {
    return CardReadiness::unknown;
  }
  const BluetoothBridgeState* state = reportedBluetoothBridgeState(*bridge->second);
  return state != nullptr && state->is<BluetoothBridgeState::Ready>() ? CardReadiness::ready
                                                                      : CardReadiness::unknown;
}

}  // namespace kestrune
