// The long recording, which keeps the selected Xiaomi remote's microphone open without the voice
// key until the same action comes again, with its open and close time-outs; and the cancellation
// of every pending button step when the common phrases open. Main queue only.

#include <chrono>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"

namespace kestrune {
namespace {

// How long the remote may take to start streaming after the microphone was asked to open, and
// to stop after it was asked to close.
constexpr lumaro::Duration kLongRecordingOpenTimeout = std::chrono::seconds(5);
constexpr lumaro::Duration kLongRecordingCloseTimeout = std::chrono::seconds(2);

template <class Key>
void cancelAllTimers(std::map<Key, lumaro::TimerSlot>& timers) {
  for (auto& [key, timer] : timers) {
    timer.cancel();
  }
  timers.clear();
}

}  // namespace

bool BridgeAppModel::toggleLongRecording() {
  CompanionRemoteState& companion = *companion_;
  if (companion.longRecordingRequested) {
    stopLongRecording("button_toggle");
    return true;
  }
  const bool connected = published_->isConnected.get();
  const bool bluetoothVoice = voiceKey_->bluetoothVoiceActive;
  const bool mobileVoice = companion.mobileVoiceLifecycle.activeSource.has_value();
  if (!connected || bluetoothVoice || mobileVoice) {
    lumaro::writeLog(std::string("LONG RECORDING rejected connected=") + logtext::flag(connected) +
                     " audio_ready=" + logtext::flag(published_->isAudioOutputReady.get()) +
                     " bluetooth_voice=" + logtext::flag(bluetoothVoice) +
                     " mobile_voice=" + logtext::flag(mobileVoice));
    return false;
  }
  if (!audioPath_->output().isReady()) {
    // The output may have become ready since the first read; only a still stale one is
    // configured.
    if (audioPath_->adoptReadyOutput()) {
      return toggleLongRecording();
    }
    lumaro::writeLog("AUDIO HEALTH stale reason=long_recording_start state={" +
                     audioPath_->output().diagnosticState() + "}");
    audioPath_->configureVirtualAudioOutput(
        "long_recording_start", [this, alive = lifetime_.watch()](bool ready) {
          if (!alive) {
            return;
          }
          if (ready) {
            toggleLongRecording();
            return;
          }
          lumaro::writeLog(
              "LONG RECORDING rejected connected=true audio_ready=false bluetooth_voice=false "
              "mobile_voice=false");
        });
    return true;
  }
  const std::uint64_t generation = ++companion.longRecordingGeneration;
  companion.longRecordingRequested = true;
  XiaomiBluetoothBridge* bridge = selectedBluetoothBridge();
  if (bridge != nullptr && bridge->requestMicrophoneOpen()) {
    scheduleLongRecordingOpenTimeout(generation);
    lumaro::writeLog("LONG RECORDING opening generation=" + std::to_string(generation));
    return true;
  }
  companion.longRecordingRequested = false;
  ++companion.longRecordingGeneration;
  cancelLongRecordingTimers();
  lumaro::writeLog("LONG RECORDING finished reason=open_rejected");
  return false;
}

void BridgeAppModel::scheduleLongRecordingOpenTimeout(std::uint64_t generation) {
  companion_->longRecordingOpenTimer.replace(mainQueue_.postAfter(
      kLongRecordingOpenTimeout, [this, alive = lifetime_.watch(), generation] {
        if (!alive) {
          return;
        }
        const CompanionRemoteState& companion = *companion_;
        // Only a remote that never started streaming in this attempt is stopped.
        if (companion.longRecordingRequested && companion.longRecordingGeneration == generation &&
            !voiceKey_->bluetoothVoiceActive) {
          stopLongRecording("open_timeout");
        }
      }));
}

void BridgeAppModel::scheduleLongRecordingCloseTimeout(std::uint64_t generation) {
  companion_->longRecordingCloseTimer.replace(mainQueue_.postAfter(
      kLongRecordingCloseTimeout, [this, alive = lifetime_.watch(), generation] {
        if (!alive) {
          return;
        }
        CompanionRemoteState& companion = *companion_;
        // A remote still streaming after it was asked to close its microphone is reconnected.
        if (companion.longRecordingGeneration != generation || companion.longRecordingRequested ||
            !voiceKey_->bluetoothVoiceActive) {
          return;
        }
        companion.longRecordingCloseTimer.cancel();
        lumaro::writeLog("LONG RECORDING close_timeout reconnecting=true");
        if (XiaomiBluetoothBridge* bridge = selectedBluetoothBridge()) {
          bridge->reconnectNow(false);
        }
      }));
}

void BridgeAppModel::cancelLongRecordingTimers() {
  companion_->longRecordingOpenTimer.cancel();
  companion_->longRecordingCloseTimer.cancel();
}

void BridgeAppModel::cancelPendingCommonPhraseButtonActions() {
  cancelConfiguredButtonInteractions(std::nullopt, "common_phrases_opened");
  ButtonRoadState& buttons = *buttons_;
  // Held keys stay held: only steps still waiting are dropped.
  for (auto& [key, monitor] : buttons.hidMonitors) {
    monitor->cancelPendingButtonActions();
  }
  if (buttons.discoveryHIDMonitor) {
    buttons.discoveryHIDMonitor->cancelPendingButtonActions();
  }
  CompanionRemoteState& companion = *companion_;
  cancelAllTimers(companion.mobileDoubleClickTimers);
  cancelAllTimers(companion.mobileLongPressTimers);
  companion.mobileButtonGestureRecognizers.clear();
  SiriRemoteState& siri = *siriRemote_;
  cancelAllTimers(siri.appleRemoteDoubleClickTimers);
  cancelAllTimers(siri.appleRemoteLongPressTimers);
  siri.appleRemoteGestureRecognizers.clear();
  cancelAllTimers(siri.appleRemoteRepeatTimers);
  ChromecastRemoteState& chromecast = *chromecast_;
  cancelAllTimers(chromecast.chromecastDoubleClickTimers);
  cancelAllTimers(chromecast.chromecastLongPressTimers);
  chromecast.chromecastButtonGestureRecognizer = RemoteButtonGestureRecognizer();
  if (appleRemoteAppSwitcherSession_->isActive()) {
    finishAppleRemoteAppSwitcher("common_phrases_opened", false);
  }
}

}  // namespace kestrune
