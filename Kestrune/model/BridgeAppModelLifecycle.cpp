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
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "LumaroMacRemoteCore/WebRemoteRelayClient.h"

namespace kestrune {

void BridgeAppModel::startIfNeeded() {
  lifecycle_->startIfNeeded();
}

void BridgeAppModel::stop() {
  lifecycle_->stop();
}

// ---- The steps the lifecycle runs through its port ----

void BridgeAppModel::LifecyclePortAdapter::startRoads() {
  model_.audioPath_->startAudioSubsystem();
  model_.applyHIDSettings(true, true);
  model_.refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::startup);
  model_.macMicrophoneFront_->start();
}

void BridgeAppModel::LifecyclePortAdapter::endButtonInteractions(std::string_view reason) {
  model_.buttonRoad_->cancelEveryButtonInteraction(reason);
}

void BridgeAppModel::LifecyclePortAdapter::stopHelpers() {
  model_.buttonRoad_->cancelHIDMonitorRebuild("app_stop");
  model_.buttonRoad_->cancelConfiguredButtonInteractions({}, "app_stop");
  model_.buttonRoad_->endConfiguredHold("app_stop");
  model_.macMicrophoneFront_->stop();
  model_.voiceRoad_->preferredInputSourceMonitor().stop(false);
  model_.voiceRoad_->voiceTargetActivityMonitor().stop();
  model_.recordingsAndTranscripts_->stop();
}

void BridgeAppModel::LifecyclePortAdapter::stopRoads() {
  model_.audioPath_->stopClosedDisplayRemoteInput();
  model_.buttonRoad_->cancelHIDMappingRecovery("app_stop");
  const bool startupWasPending = model_.audioPath_->retireAudioStartupAndRecovery();
  model_.audioPath_->stopObservingAudioHardware();
  model_.audioPath_->cancelTestToneIfNeeded(LocalizedMessage{"app.status.stopped", {}}, "app_stop");
  model_.buttonRoad_->stopLongRecording("app_stop");
  VoiceRoad& voice = *model_.voiceRoad_;
  voice.voiceInputDestinationCoordinator().cancelPendingRequest();
  voice.voiceFnTapSession().shutdown();
  model_.bluetoothRemotes_->stopBluetoothBridges();
  voice.endChromecastVoiceForStop();
  model_.chromecastRemote_->stop();
  model_.bluetoothRemotes_->dropBluetoothBridges();
  voice.endBluetoothVoiceForStop();
  model_.companionRemotes_->stop();
  voice.cancelVoiceSessionWarningTracking();
  voice.endCompanionVoiceForStop();
  voice.forgetVoiceSessionUsage();
  voice.releaseVoiceKeyIfNeeded(nullptr);
  model_.buttonRoad_->stopHIDMonitors();

  model_.audioPath_->releaseOutputForStop(startupWasPending);

  model_.buttonRoad_->restoreNativeKeys();
}

}  // namespace kestrune
