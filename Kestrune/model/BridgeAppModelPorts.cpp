#include "Kestrune/model/BridgeAppModelPorts.h"

#include <optional>
#include <string>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/state/BluetoothRegistryState.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"

namespace kestrune {

// ---- The audio path ----

bool BridgeAppModel::AudioPathPortAdapter::started() const {
  return model_.lifecycle_->started;
}

VirtualAudioActivity BridgeAppModel::AudioPathPortAdapter::voiceActivity() const {
  const ChromecastRemoteState& chromecast = *model_.chromecast_;
  return VirtualAudioActivity{
      .started = model_.lifecycle_->started,
      .bluetoothVoiceActive = model_.voiceKey_->bluetoothVoiceActive,
      .mobileVoiceActive = model_.companion_->mobileVoiceLifecycle.activeSource.has_value(),
      .appleRemoteVoiceActive = !model_.siriRemote_->appleRemoteVoiceDevices.empty(),
      .appleRemoteVoiceStopping = model_.siriRemote_->appleRemoteVoiceStopping,
      .chromecastVoiceActive = chromecast.chromecastVoiceActive,
      .chromecastVoiceStopping = chromecast.chromecastVoiceStopping,
      .pendingChromecastVoiceStart = chromecast.pendingChromecastVoiceStart,
      .readyBluetoothBridges = model_.readyBluetoothBridgeCount(),
  };
}

BluetoothBridgeCounts BridgeAppModel::AudioPathPortAdapter::bluetoothBridgeCounts() const {
  return BluetoothBridgeCounts{
      .ready = model_.readyBluetoothBridgeCount(),
      .configured = model_.bluetooth_->bluetoothBridges.size(),
      .discovery = model_.bluetooth_->discoveryBluetoothBridge != nullptr,
  };
}

void BridgeAppModel::AudioPathPortAdapter::stopMacMicrophone(MacMicrophoneFailure failure) {
  model_.macMicrophoneSession().stop(failure);
}

void BridgeAppModel::AudioPathPortAdapter::stopLongRecording(std::string_view reason) {
  model_.stopLongRecording(reason);
}

void BridgeAppModel::AudioPathPortAdapter::outputReadinessDidChange() {
  model_.logRemoteCardStatusChanges();
}

void BridgeAppModel::AudioPathPortAdapter::startBluetoothDiscoveryIfNeeded() {
  model_.startBluetoothDiscoveryIfNeeded(false);
}

void BridgeAppModel::AudioPathPortAdapter::systemEventWillApply(SystemAudioLifecycleEvent event) {
  if (event == SystemAudioLifecycleEvent::systemDidWake) {
    model_.nearbyRemoteLifecycle().systemDidWake();
  } else if (event == SystemAudioLifecycleEvent::systemWillSleep) {
    model_.nearbyRemoteLifecycle().systemWillSleep();
  }
  model_.updateNearbyRemoteLifecycle(lumaro::toRaw(event));
}

void BridgeAppModel::AudioPathPortAdapter::systemSuspensionDidChange(bool suspended,
                                                                     std::string_view event) {
  model_.refreshK4HCIAvailability(std::nullopt);
  if (!suspended) {
    model_.chromecastFeature().feature().discover();
  }
  model_.setBluetoothSystemSuspended(suspended, event);
}

void BridgeAppModel::AudioPathPortAdapter::resumeBluetoothConnectionCycles(
    std::string_view reason) {
  model_.resumeBluetoothConnectionCyclesIfNeeded(reason);
}

void BridgeAppModel::AudioPathPortAdapter::recoverBluetoothVoiceLink(std::string_view reason) {
  model_.recoverBluetoothVoiceLink(reason);
}

}  // namespace kestrune
