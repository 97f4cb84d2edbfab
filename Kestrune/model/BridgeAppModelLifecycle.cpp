// The coordinator's start and stop, forwarding to its lifecycle, and the steps the lifecycle runs
// through its port: the roads it starts, and the two groups of steps of a stop (every call, and
// only while started).

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/mac_microphone/MacMicrophoneShortcut.h"
#include "Kestrune/mac_microphone/MacMicrophoneVoiceKeyMonitor.h"
#include "Kestrune/model/AudioPathRecords.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/BridgeAppModelPorts.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/lifecycle/Lifecycle.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "LumaroMacRemoteCore/WebRemoteRelayClient.h"

namespace kestrune {

void BridgeAppModel::startIfNeeded() {
  assembly_->roles().lifecycle.startIfNeeded();
}

void BridgeAppModel::stop() {
  assembly_->roles().lifecycle.stop();
}

// ---- The steps the lifecycle runs through its port ----

void CoordinatorAssembly::LifecyclePortAdapter::startRoads() {
  assembly_.audioPath_->startAudioSubsystem();
  assembly_.buttonRoad_->applyHIDSettings(true, true);
  assembly_.bluetoothRemotes_->refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::startup);
  assembly_.macMicrophoneFront_->start();
}

void CoordinatorAssembly::LifecyclePortAdapter::endButtonInteractions(std::string_view reason) {
  assembly_.buttonRoad_->cancelEveryButtonInteraction(reason);
}

void CoordinatorAssembly::LifecyclePortAdapter::stopHelpers() {
  assembly_.buttonRoad_->cancelHIDMonitorRebuild("app_stop");
  assembly_.buttonRoad_->cancelConfiguredButtonInteractions({}, "app_stop");
  assembly_.buttonRoad_->endConfiguredHold("app_stop");
  assembly_.macMicrophoneFront_->stop();
  assembly_.voiceRoad_->preferredInputSourceMonitor().stop(false);
  assembly_.voiceRoad_->voiceTargetActivityMonitor().stop();
  assembly_.recordingsAndTranscripts_->stop();
}

void CoordinatorAssembly::LifecyclePortAdapter::stopRoads() {
  assembly_.audioPath_->stopClosedDisplayRemoteInput();
  assembly_.buttonRoad_->cancelHIDMappingRecovery("app_stop");
  const bool startupWasPending = assembly_.audioPath_->retireAudioStartupAndRecovery();
  assembly_.audioPath_->stopObservingAudioHardware();
  assembly_.audioPath_->cancelTestToneIfNeeded(LocalizedMessage{"app.status.stopped", {}},
                                               "app_stop");
  assembly_.buttonRoad_->stopLongRecording("app_stop");
  VoiceRoad& voice = *assembly_.voiceRoad_;
  voice.voiceInputDestinationCoordinator().cancelPendingRequest();
  voice.voiceFnTapSession().shutdown();
  assembly_.bluetoothRemotes_->stopBluetoothBridges();
  voice.endChromecastVoiceForStop();
  assembly_.chromecastRemote_->stop();
  assembly_.bluetoothRemotes_->dropBluetoothBridges();
  voice.endBluetoothVoiceForStop();
  assembly_.companionRemotes_->stop();
  voice.cancelVoiceSessionWarningTracking();
  voice.endCompanionVoiceForStop();
  voice.forgetVoiceSessionUsage();
  voice.releaseVoiceKeyIfNeeded(nullptr);
  assembly_.buttonRoad_->stopHIDMonitors();

  assembly_.audioPath_->releaseOutputForStop(startupWasPending);

  assembly_.buttonRoad_->restoreNativeKeys();
}

}  // namespace kestrune
