// The coordinator's start and stop, forwarding to its lifecycle, and the steps the lifecycle runs
// through its port: the roads it starts, and the two groups of steps of a stop (every call, and
// only while started), with the teardown members only they use.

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
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ChromecastVoiceState.h"
#include "Kestrune/model/state/CompanionVoiceState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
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
  model_.preferredInputSourceMonitor().stop(false);
  model_.voiceTargetActivityMonitor().stop();
  model_.recordingsAndTranscripts_->stop();
}

void BridgeAppModel::LifecyclePortAdapter::stopRoads() {
  model_.audioPath_->stopClosedDisplayRemoteInput();
  model_.buttonRoad_->cancelHIDMappingRecovery("app_stop");
  const bool startupWasPending = model_.audioPath_->retireAudioStartupAndRecovery();
  model_.audioPath_->stopObservingAudioHardware();
  model_.audioPath_->cancelTestToneIfNeeded(LocalizedMessage{"app.status.stopped", {}}, "app_stop");
  model_.buttonRoad_->stopLongRecording("app_stop");
  model_.voiceInputDestinationCoordinator().cancelPendingRequest();
  model_.voiceFnTapSession().shutdown();
  model_.stopBluetoothAndChromecastRoads();
  model_.companionRemotes_->stop();
  model_.cancelVoiceSessionWarningTracking();
  model_.endCompanionVoiceForStop();
  model_.voiceKey_->voiceSessionUsageSource.reset();
  model_.voiceKey_->voiceSessionApplicationName.reset();
  model_.releaseVoiceKeyIfNeeded(nullptr);
  model_.buttonRoad_->stopHIDMonitors();

  model_.audioPath_->releaseOutputForStop(startupWasPending);

  model_.buttonRoad_->restoreNativeKeys();
}

void BridgeAppModel::stopBluetoothAndChromecastRoads() {
  bluetoothRemotes_->stopBluetoothBridges();

  ChromecastVoiceState& chromecast = *chromecast_;
  ++chromecast.chromecastVoiceStopOperation;
  chromecast.chromecastVoiceActive = false;
  published_->isChromecastVoiceActive = false;
  chromecast.chromecastVoiceStopping = false;
  chromecast.pendingChromecastVoiceStart = false;
  chromecast.pendingChromecastVoiceAudio.disarm();
  chromecast.pendingChromecastVoiceStopReason.reset();
  chromecast.activeChromecastVoiceOperationID.reset();
  chromecast.activeChromecastVoiceStartedAt.reset();
  chromecastRemote_->stop();

  bluetoothRemotes_->dropBluetoothBridges();
  BluetoothVoiceState& bluetooth = *bluetoothVoice_;
  bluetooth.pendingBluetoothVoiceStartIdentifier.reset();
  cancelPendingBluetoothVoiceAudio("app_stop");
  bluetooth.pendingBluetoothVoiceStopRequested = false;
  bluetooth.activeBluetoothVoiceDeviceIdentifier.reset();
}

void BridgeAppModel::endCompanionVoiceForStop() {
  CompanionVoiceState& companion = *companion_;
  voiceKey_->bluetoothVoiceActive = false;
  MobileVoiceLifecycleState& lifecycle = companion.mobileVoiceLifecycle;
  ++lifecycle.stopGeneration;
  lifecycle.activeSource.reset();
  lifecycle.stoppingSource.reset();
  const bool hadRestartSource =
      std::exchange(lifecycle.pendingRestartSource, std::nullopt).has_value();
  companion.mobileVoiceNoAudioRecoveryTimer.cancel();
  companion.mobileVoiceAudioReceivedBatchCount = 0;
  companion.activeMobileVoiceOperationID.reset();
  companion.activeMobileVoiceStartedAt.reset();
  auto restartCompletion = std::exchange(companion.pendingMobileVoiceRestartCompletion, nullptr);
  companion.pendingMobileVoiceStartSource.reset();
  companion.pendingMobileVoiceAudio.disarm();
  companion.pendingMobileVoiceStopRequested = false;
  // The restart source and its completion are set and cleared together, so a completion is
  // answered whenever one waits.
  if (hadRestartSource && restartCompletion) {
    restartCompletion(lumaro_mac_remote_core::RemoteVoiceStartResult::unavailable);
  }
}

// ---- Teardown members ----

void BridgeAppModel::cancelVoiceSessionWarningTracking() {
  VoiceKeySessionState& voiceKey = *voiceKey_;
  ++voiceKey.voiceSessionWarningGeneration;
  for (lumaro::WorkItem& task : voiceKey.voiceSessionWarningTasks) {
    task.cancel();
  }
  voiceKey.voiceSessionWarningTasks.clear();
  voiceKey.voiceSessionWarningStartedAt.reset();
  if (published_->voiceSessionWarningLevel.get() != VoiceSessionWarningLevel::none) {
    lumaro::writeLog("UI VOICE_WARNING phase=completed result=reset cause=session_end");
  }
  published_->voiceSessionWarningLevel = VoiceSessionWarningLevel::none;
}

}  // namespace kestrune
