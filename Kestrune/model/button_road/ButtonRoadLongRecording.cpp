// The actions the coordinator carries out itself: the long recording, which keeps the selected
// Xiaomi remote's microphone open without the voice key until the same action comes again, with
// its open and close time-outs; and the cancellation of every pending button step when the
// common phrases open. Main queue only.

#include "Kestrune/model/button_road/ButtonRoad.h"

#include <chrono>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/model/button_road/ButtonRoadPort.h"
#include "Kestrune/model/button_road/SiriRemoteAppSwitcher.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

namespace kestrune {
namespace {

// How long the remote may take to start streaming after the microphone was asked to open, and
// to stop after it was asked to close.
constexpr lumaro::Duration kLongRecordingOpenTimeout = std::chrono::seconds(5);
constexpr lumaro::Duration kLongRecordingCloseTimeout = std::chrono::seconds(2);

}  // namespace

bool ButtonRoad::toggleLongRecording() {
  if (longRecordingRequested_) {
    stopLongRecording("button_toggle");
    return true;
  }
  const bool connected = published_.isConnected.get();
  const bool bluetoothVoice = port_.bluetoothVoiceActive();
  const bool mobileVoice = port_.mobileVoiceActive();
  if (!connected || bluetoothVoice || mobileVoice) {
    lumaro::writeLog(std::string("LONG RECORDING rejected connected=") + logtext::flag(connected) +
                     " audio_ready=" + logtext::flag(published_.isAudioOutputReady.get()) +
                     " bluetooth_voice=" + logtext::flag(bluetoothVoice) +
                     " mobile_voice=" + logtext::flag(mobileVoice));
    return false;
  }
  if (!port_.audioOutputReady()) {
    // The output may have become ready since the first read; only a still stale one is
    // configured.
    if (port_.adoptReadyAudioOutput()) {
      return toggleLongRecording();
    }
    lumaro::writeLog("AUDIO HEALTH stale reason=long_recording_start state={" +
                     port_.audioOutputDiagnosticState() + "}");
    port_.configureAudioOutput("long_recording_start", [this](bool ready) {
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
  const std::uint64_t generation = ++longRecordingGeneration_;
  longRecordingRequested_ = true;
  XiaomiBluetoothBridge* bridge = port_.selectedBluetoothBridge();
  if (bridge != nullptr && bridge->requestMicrophoneOpen()) {
    scheduleLongRecordingOpenTimeout(generation);
    lumaro::writeLog("LONG RECORDING opening generation=" + std::to_string(generation));
    return true;
  }
  longRecordingRequested_ = false;
  ++longRecordingGeneration_;
  cancelLongRecordingTimers();
  lumaro::writeLog("LONG RECORDING finished reason=open_rejected");
  return false;
}

void ButtonRoad::scheduleLongRecordingOpenTimeout(std::uint64_t generation) {
  longRecordingOpenTimer_.replace(
      mainQueue_.postAfter(kLongRecordingOpenTimeout, [this, generation] {
        // Only a remote that never started streaming in this attempt is stopped.
        if (longRecordingRequested_ && longRecordingGeneration_ == generation &&
            !port_.bluetoothVoiceActive()) {
          stopLongRecording("open_timeout");
        }
      }));
}

void ButtonRoad::scheduleLongRecordingCloseTimeout(std::uint64_t generation) {
  longRecordingCloseTimer_.replace(
      mainQueue_.postAfter(kLongRecordingCloseTimeout, [this, generation] {
        // A remote still streaming after it was asked to close its microphone is reconnected.
        if (longRecordingGeneration_ != generation || longRecordingRequested_ ||
            !port_.bluetoothVoiceActive()) {
          return;
        }
        longRecordingCloseTimer_.cancel();
        lumaro::writeLog("LONG RECORDING close_timeout reconnecting=true");
        if (XiaomiBluetoothBridge* bridge = port_.selectedBluetoothBridge()) {
          bridge->reconnectNow(false);
        }
      }));
}

void ButtonRoad::cancelLongRecordingTimers() {
  longRecordingOpenTimer_.cancel();
  longRecordingCloseTimer_.cancel();
}

void ButtonRoad::cancelPendingCommonPhraseButtonActions() {
  cancelConfiguredButtonInteractions(std::nullopt, "common_phrases_opened");
  // Held keys stay held: only steps still waiting are dropped.
  for (auto& [key, monitor] : hidMonitors_) {
    monitor->cancelPendingButtonActions();
  }
  if (discoveryHIDMonitor_) {
    discoveryHIDMonitor_->cancelPendingButtonActions();
  }
  port_.cancelPendingGestureSteps();
  if (appSwitcher_->isActive()) {
    appSwitcher_->finish("common_phrases_opened", false);
  }
}

bool ButtonRoad::performInternalAction(ButtonAction action, std::string_view) {
  switch (action) {
    case ButtonAction::openCommonPhrases:
      cancelPendingCommonPhraseButtonActions();
      return false;
    case ButtonAction::toggleLongRecording:
      if (voiceAudio_.experimentalContinuousRecordingEnabled.get()) {
        return toggleLongRecording();
      }
      lumaro::writeLog("LONG RECORDING ignored feature_enabled=false");
      return false;
    default:
      return false;
  }
}

bool ButtonRoad::finishRequestedLongRecording(std::string_view reason) {
  if (!longRecordingRequested_) {
    return false;
  }
  longRecordingRequested_ = false;
  ++longRecordingGeneration_;
  cancelLongRecordingTimers();
  lumaro::writeLog("LONG RECORDING finished reason=" + std::string(reason));
  return true;
}

void ButtonRoad::longRecordingVoiceDidStart() {
  if (longRecordingRequested_) {
    longRecordingOpenTimer_.cancel();
    lumaro::writeLog("LONG RECORDING started");
  }
}

void ButtonRoad::longRecordingVoiceDidStop() {
  if (!finishRequestedLongRecording("remote_stop") && longRecordingCloseTimer_.isPending()) {
    longRecordingCloseTimer_.cancel();
    lumaro::writeLog("LONG RECORDING close_confirmed");
  }
}

void ButtonRoad::stopLongRecording(std::string_view reason) {
  if (!longRecordingRequested_) {
    return;
  }
  longRecordingRequested_ = false;
  const std::uint64_t generation = ++longRecordingGeneration_;
  cancelLongRecordingTimers();
  XiaomiBluetoothBridge* bridge = port_.selectedBluetoothBridge();
  const bool closeWritten = bridge != nullptr && bridge->requestMicrophoneClose();
  if (port_.bluetoothVoiceActive()) {
    scheduleLongRecordingCloseTimeout(generation);
  }
  lumaro::writeLog("LONG RECORDING stopping reason=" + std::string(reason) +
                   " close_written=" + (closeWritten ? "true" : "false"));
}

}  // namespace kestrune
