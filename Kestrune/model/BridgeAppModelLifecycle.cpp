// Bringing the coordinator to life and taking it down: the start with its audio start-up
// request, hot key, shortcut subscription and desktop observers; the Mac microphone's switch;
// and the stop, whose first group of steps runs on every call and whose second group only
// while started, with the teardown members only they use.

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
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"
#include "Kestrune/model/state/BluetoothVoiceState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ChromecastVoiceState.h"
#include "Kestrune/model/state/CompanionVoiceState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "LumaroMacRemoteCore/WebRemoteRelayClient.h"
#include "Platform/bundle/BundleInformation.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

using lumaro::platform::WorkspaceNotification;

namespace {

// The desktop changes that end every held or half-recognised press, in the order they are
// observed.
constexpr WorkspaceNotification kButtonLifecycleNotifications[] = {
    WorkspaceNotification::willSleep,
    WorkspaceNotification::didActivateApplication,
    WorkspaceNotification::sessionDidResignActive,
};

}  // namespace

void BridgeAppModel::startIfNeeded() {
  LifecycleState& lifecycle = *lifecycle_;
  if (lifecycle.started) {
    return;
  }
  lifecycle.started = true;
  audioPath_->startAudioSubsystem();
  applyHIDSettings(true, true);
  refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason::startup);

  macMicrophoneFront_->start();

  lumaro::platform::WorkspaceNotificationCenter& notices =
      dependencies_.platform.workspace.notificationCenter();
  for (WorkspaceNotification notification : kButtonLifecycleNotifications) {
    lifecycle.buttonLifecycleObservers.push_back(
        notices.addObserver(notification, mainQueue_, [this, alive = lifetime_.watch()] {
          if (alive) {
            buttonRoad_->cancelEveryButtonInteraction("environment_changed");
          }
        }));
  }
  lifecycle.terminationObserver = notices.addObserver(
      WorkspaceNotification::willTerminate, mainQueue_, [this, alive = lifetime_.watch()] {
        if (alive) {
          stop();
        }
      });

  lumaro::writeLog("APP START version=" +
                   dependencies_.bundle.shortVersion().value_or("development"));
}

void BridgeAppModel::stop() {
  LifecycleState& lifecycle = *lifecycle_;

  // Safe to repeat: the delegate and the will-terminate observer may both stop.
  buttonRoad_->cancelHIDMonitorRebuild("app_stop");
  buttonRoad_->cancelConfiguredButtonInteractions({}, "app_stop");
  buttonRoad_->endConfiguredHold("app_stop");
  lifecycle.buttonLifecycleObservers.clear();
  macMicrophoneFront_->stop();
  preferredInputSourceMonitor().stop(false);
  voiceTargetActivityMonitor().stop();
  recordingsAndTranscripts_->stop();

  if (!lifecycle.started) {
    return;
  }
  lifecycle.started = false;
  audioPath_->stopClosedDisplayRemoteInput();
  buttonRoad_->cancelHIDMappingRecovery("app_stop");
  const bool startupWasPending = audioPath_->retireAudioStartupAndRecovery();
  audioPath_->stopObservingAudioHardware();
  audioPath_->cancelTestToneIfNeeded(LocalizedMessage{"app.status.stopped", {}}, "app_stop");
  buttonRoad_->stopLongRecording("app_stop");
  voiceInputDestinationCoordinator().cancelPendingRequest();
  voiceFnTapSession().shutdown();
  stopBluetoothAndChromecastRoads();
  companionRemotes_->stop();
  cancelVoiceSessionWarningTracking();
  endCompanionVoiceForStop();
  voiceKey_->voiceSessionUsageSource.reset();
  voiceKey_->voiceSessionApplicationName.reset();
  releaseVoiceKeyIfNeeded(nullptr);
  buttonRoad_->stopHIDMonitors();

  audioPath_->releaseOutputForStop(startupWasPending);

  buttonRoad_->restoreNativeKeys();
  lifecycle.terminationObserver.reset();
  lumaro::writeLog("APP STOP");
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
