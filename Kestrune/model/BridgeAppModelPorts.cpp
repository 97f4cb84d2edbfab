#include "Kestrune/model/BridgeAppModelPorts.h"

#include <map>
#include <optional>
#include <set>
#include <string>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/SystemAudioSuspensionState.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"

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
      .readyBluetoothBridges = model_.bluetoothRemotes_->readyBluetoothBridgeCount(),
  };
}

BluetoothBridgeCounts BridgeAppModel::AudioPathPortAdapter::bluetoothBridgeCounts() const {
  return BluetoothBridgeCounts{
      .ready = model_.bluetoothRemotes_->readyBluetoothBridgeCount(),
      .configured = model_.bluetoothRemotes_->bluetoothBridgeCount(),
      .discovery = model_.bluetoothRemotes_->discoveryBluetoothBridge() != nullptr,
  };
}

void BridgeAppModel::AudioPathPortAdapter::stopMacMicrophone(MacMicrophoneFailure failure) {
  model_.macMicrophoneSession().stop(failure);
}

void BridgeAppModel::AudioPathPortAdapter::stopLongRecording(std::string_view reason) {
  model_.stopLongRecording(reason);
}

void BridgeAppModel::AudioPathPortAdapter::outputReadinessDidChange() {
  model_.bluetoothRemotes_->logRemoteCardStatusChanges();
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
  model_.bluetoothRemotes_->setBluetoothSystemSuspended(suspended, event);
}

void BridgeAppModel::AudioPathPortAdapter::resumeBluetoothConnectionCycles(
    std::string_view reason) {
  model_.bluetoothRemotes_->resumeBluetoothConnectionCyclesIfNeeded(reason);
}

void BridgeAppModel::AudioPathPortAdapter::recoverBluetoothVoiceLink(std::string_view reason) {
  model_.bluetoothRemotes_->recoverBluetoothVoiceLink(reason);
}

// ---- The Bluetooth remotes ----

namespace {

constexpr std::string_view kConnectedHIDStatusPrefix = "button_mapping.status.connected";

}  // namespace

bool BridgeAppModel::BluetoothRemotesPortAdapter::started() const {
  return model_.lifecycle_->started;
}

bool BridgeAppModel::BluetoothRemotesPortAdapter::systemSuspended() const {
  return model_.audioPath_->isSystemSuspended();
}

std::set<lumaro::Uuid> BridgeAppModel::BluetoothRemotesPortAdapter::connectedChromecastProfileIDs()
    const {
  return model_.chromecast_->connectedChromecastProfileIDs;
}

std::optional<bool> BridgeAppModel::BluetoothRemotesPortAdapter::chromecastHIDPresent() const {
  return model_.chromecast_->chromecastHIDIsPresent;
}

HIDPermissionSnapshot BridgeAppModel::BluetoothRemotesPortAdapter::hidPermissions() const {
  return model_.buttons_->appliedHIDPermissionSnapshot.value_or(model_.currentHIDPermissions());
}

std::optional<std::string> BridgeAppModel::BluetoothRemotesPortAdapter::hidMonitorStatusKey(
    const lumaro::Uuid& profileID) const {
  for (const auto& [key, monitor] : model_.buttons_->hidMonitors) {
    if (monitor->profileID() == profileID) {
      return monitor->status().key;
    }
  }
  return std::nullopt;
}

std::set<lumaro::Uuid> BridgeAppModel::BluetoothRemotesPortAdapter::hidConnectedProfileIDs() const {
  std::set<lumaro::Uuid> connected;
  for (const auto& [key, monitor] : model_.buttons_->hidMonitors) {
    if (monitor->profileID() && monitor->status().key.starts_with(kConnectedHIDStatusPrefix)) {
      connected.insert(*monitor->profileID());
    }
  }
  return connected;
}

bool BridgeAppModel::BluetoothRemotesPortAdapter::voiceKeyNeutralized() const {
  return model_.voiceFunctionMapper_->isVoiceKeyNeutralized();
}

std::optional<bool> BridgeAppModel::BluetoothRemotesPortAdapter::voiceMappingReadbackMatched()
    const {
  return model_.voiceFunctionMapper_->voiceMappingReadbackMatched();
}

std::optional<OnboardingControlSource>
BridgeAppModel::BluetoothRemotesPortAdapter::activePhysicalVoiceControlSource() const {
  return model_.activePhysicalVoiceControlSource();
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidBecomeReady(bool newly) {
  model_.voiceFnTapSession().setSuspended(false);
  if (newly) {
    model_.applyHIDSettings(true, true);
    model_.scheduleHIDMappingRecoveryIfNeeded(true, true);
  }
}

void BridgeAppModel::BluetoothRemotesPortAdapter::lastReadyBridgeWentAway() {
  model_.cancelHIDMappingRecovery("bluetooth_not_ready");
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remoteBridgeWentAway(
    const lumaro::Uuid& identifier) {
  if (model_.bluetoothVoice_->activeBluetoothVoiceDeviceIdentifier == identifier) {
    model_.endBluetoothVoiceAfterBridgeNotReady();
  }
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remotesDidConnect() {
  model_.voiceFnTapSession().setSuspended(false);
  model_.audioPath_->keepOutputForConnectedRemote();
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remotesDidDisconnect() {
  VoiceFnTapSessionController& tapSession = model_.voiceFnTapSession();
  tapSession.setSuspended(true);
  tapSession.terminateCurrentSession(
      true, false, [&model = model_, alive = model_.lifetime_.watch()] {
        if (alive) {
          model.audioPath_->releaseVirtualAudioOutputIfUnused("bluetooth_not_ready", false);
        }
      });
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidStartVoice(
    XiaomiBluetoothBridge& bridge) {
  model_.bluetoothBridgeDidStartVoice(bridge);
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidDecode(
    XiaomiBluetoothBridge& bridge, std::span<const std::int16_t> samples) {
  model_.bluetoothBridgeDidDecode(bridge, samples);
}

void BridgeAppModel::BluetoothRemotesPortAdapter::bridgeDidStopVoice(
    XiaomiBluetoothBridge& bridge) {
  model_.bluetoothBridgeDidStopVoice(bridge);
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remoteSelectionWillChange(
    const lumaro::Uuid& profileID) {
  if (const auto& learning = model_.buttons_->buttonGestureLearningProfileID;
      learning && *learning != profileID) {
    model_.cancelButtonGestureLearning("remote_changed");
  }
}

void BridgeAppModel::BluetoothRemotesPortAdapter::refreshAppleRemoteHIDStatus() {
  model_.refreshAppleRemoteHIDStatus();
}

void BridgeAppModel::BluetoothRemotesPortAdapter::remoteProfilesDidMerge(
    const std::map<lumaro::Uuid, lumaro::Uuid>& replacements) {
  auto readiness = model_.published_->remoteButtonReadiness.get();
  bool moved = false;
  for (const auto& [dropped, kept] : replacements) {
    if (const auto found = readiness.find(dropped); found != readiness.end()) {
      readiness.try_emplace(kept, found->second);
      readiness.erase(found);
      moved = true;
    }
  }
  if (moved) {
    model_.published_->remoteButtonReadiness = std::move(readiness);
  }
}

void BridgeAppModel::BluetoothRemotesPortAdapter::reconnectChromecastRemote() {
  model_.chromecastFeature().reconnect();
}

}  // namespace kestrune
