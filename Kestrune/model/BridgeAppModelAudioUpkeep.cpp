// Keeping the virtual audio output configured while something may play through it: the
// configuration and what it publishes and records, the readiness check of the voice starts, the
// audio settings and volume requests, the resume after a suspension, and the end of a release's
// drain with the idle timer that starts a release.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Kestrune/model/state/AudioPathState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/model/state/CompanionRemoteState.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Kestrune/model/state/VoiceKeySessionState.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {
namespace {

// How long a configured output may stay unused before the idle release lets it go.
constexpr lumaro::Duration kIdleVirtualAudioReleaseDelay = std::chrono::seconds(600);

const LocalizedMessage& outputUnavailableMessage() {
  static const LocalizedMessage message{"audio.output.none_or_unavailable", {}};
  return message;
}

// The reason class of the public configuration event; the first match wins.
std::string configurationReasonClass(std::string_view reason) {
  if (reason.find("voice") != std::string_view::npos) {
    return "voice_start";
  }
  if (reason.find("test_tone") != std::string_view::npos) {
    return "test_tone";
  }
  if (reason.find("startup") != std::string_view::npos) {
    return "startup";
  }
  return "recovery";
}

}  // namespace

VirtualAudioActivity BridgeAppModel::virtualAudioActivity() const {
  const ChromecastRemoteState& chromecast = *chromecast_;
  return VirtualAudioActivity{
      .started = lifecycle_->started,
      .bluetoothVoiceActive = voiceKey_->bluetoothVoiceActive,
      .macMicrophoneEnabled = published_->macMicrophoneEnabled.get(),
      .mobileVoiceActive = companion_->mobileVoiceLifecycle.activeSource.has_value(),
      .appleRemoteVoiceActive = !siriRemote_->appleRemoteVoiceDevices.empty(),
      .appleRemoteVoiceStopping = siriRemote_->appleRemoteVoiceStopping,
      .chromecastVoiceActive = chromecast.chromecastVoiceActive,
      .chromecastVoiceStopping = chromecast.chromecastVoiceStopping,
      .pendingChromecastVoiceStart = chromecast.pendingChromecastVoiceStart,
      .testTonePlaying = published_->isPlayingTestTone.get(),
      .readyBluetoothBridges = readyBluetoothBridgeCount(),
      .systemSuspended = audioPath_->systemAudioSuspensionState.isSuspended(),
  };
}

bool BridgeAppModel::hasActiveVirtualAudioSource() const {
  return kestrune::hasActiveVirtualAudioSource(virtualAudioActivity());
}

bool BridgeAppModel::shouldKeepVirtualAudioActive(bool allowingIdleBridgeRelease) const {
  return kestrune::shouldKeepVirtualAudioActive(virtualAudioActivity(), allowingIdleBridgeRelease);
}

bool BridgeAppModel::selectedAudioDeviceIsAvailable() const {
  const std::string& selected = settings().selectedAudioDeviceUID.get();
  return !selected.empty() && deviceWithUID(published_->audioDevices.get(), selected).has_value();
}

// ---- Configuration ----

void BridgeAppModel::configureOutputForWaitingVoiceStart(
    const std::string& reason, const std::function<void(bool ready)>& finish) {
  const SystemAudioSuspensionState& suspension = audioPath_->systemAudioSuspensionState;
  lumaro::writeLog("SYSTEM AUDIO voice_start_recovery configured=pending suspended=" +
                   std::string(logtext::flag(suspension.isSuspended())) +
                   " reasons=" + suspension.diagnostic());
  if (audioOutput_->isReady()) {
    published_->isAudioOutputReady = true;
    invalidatePendingAudioRecovery();
    finish(true);
    return;
  }
  lumaro::writeLog("AUDIO HEALTH stale reason=" + reason + " state={" +
                   audioOutput_->diagnosticState() + "}");
  configureVirtualAudioOutput(reason, [alive = lifetime_.watch(), finish](bool ready) {
    if (alive) {
      finish(ready);
    }
  });
}

void BridgeAppModel::configureVirtualAudioOutput(std::string reason,
                                                 std::function<void(bool)> completion) {
  AudioPathState& audio = *audioPath_;
  cancelVirtualAudioReleaseIfPending("rebind_" + reason, "required_again");
  ++audio.virtualAudioReleaseGeneration;
  const std::uint64_t generation = ++audio.audioConfigurationGeneration;
  // A recovery's own configuration leaves its series alone; any other supersedes it.
  if (!reason.starts_with("recovery_")) {
    invalidatePendingAudioRecovery();
  }
  std::string deviceUID = settings().selectedAudioDeviceUID.get();
  lumaro::writeLog("AUDIO REBIND begin reason=" + reason + " state={" +
                   audioOutput_->diagnosticState() + "}");
  audioOutput_->setOutputLevelPercent(settings().outputVolumePercent.get());
  cancelTestToneIfNeeded(LocalizedMessage{"audio.test_tone.cancelled_device_changed", {}},
                         "device_reconfigure");
  lumaro::MainQueue& mainQueue = mainQueue_;
  audioOutput_->configureAsync(
      std::move(deviceUID),
      [this, alive = anyThreadWatch_, &mainQueue, generation, reason = std::move(reason),
       completion = std::move(completion)](bool success) mutable {
        mainQueue.post([this, alive, generation, reason = std::move(reason),
                        completion = std::move(completion), success] {
          if (alive) {
            finishVirtualAudioConfiguration(generation, reason, success, completion);
          } else if (completion) {
            completion(false);
          }
        });
      });
}

void BridgeAppModel::finishVirtualAudioConfiguration(std::uint64_t generation,
                                                     const std::string& reason, bool success,
                                                     const std::function<void(bool)>& completion) {
  const auto answer = [&completion](bool ready) {
    if (completion) {
      completion(ready);
    }
  };
  if (!lifecycle_->started || generation != audioPath_->audioConfigurationGeneration) {
    answer(false);
    return;
  }
  published_->audioStatus = audioOutput_->status();
  published_->isAudioOutputReady = audioOutput_->isReady();
  logRemoteCardStatusChanges();
  const bool ready = published_->isAudioOutputReady.get() && success;
  published_->testToneStatus =
      ready ? LocalizedMessage{"audio.test_tone.ready", {}} : outputUnavailableMessage();
  lumaro::writeLog("AUDIO REBIND finished reason=" + reason + " success=" + logtext::flag(success) +
                   " status=" + published_->audioStatus.get().key +
                   " ready=" + logtext::flag(published_->isAudioOutputReady.get()) +
                   " selected_available=" + logtext::flag(selectedAudioDeviceIsAvailable()) +
                   " state={" + audioOutput_->diagnosticState() + "}");
  // The event store approves "completed" for a configuration; "complete" would be dropped.
  recordPublicDiagnosticEvent(CoordinatorDiagnosticEventRequest{
      .operationID = std::nullopt,
      .component = "audio",
      .action = "configure",
      .phase = "completed",
      .result = ready ? "ready" : "failed",
      .reason = configurationReasonClass(reason),
      .source = "app",
  });
  if (ready) {
    resetAudioRecoveryRetryState();
  }
  if (success) {
    restoreManagedDefaultInputIfAppropriate(reason);
    scheduleIdleVirtualAudioRelease();
  }
  answer(ready);
}

void BridgeAppModel::applyAudioSettings(std::string reason, std::function<void(bool)> completion) {
  if (isMacMicrophoneSessionRunning(published_->macMicrophoneState.get())) {
    macMicrophoneSession().stop(MacMicrophoneFailure::interrupted);
    return;
  }
  stopLongRecording("audio_reconfigure");
  if (shouldKeepVirtualAudioActive(false)) {
    configureVirtualAudioOutput(std::move(reason), std::move(completion));
  } else {
    releaseVirtualAudioOutputIfUnused(reason, false);
  }
}

void BridgeAppModel::updateOutputVolumePercent(double percent) {
  const double level = std::isfinite(percent) ? std::clamp(percent, 0.0, 1000.0) : 100.0;
  if (settings().outputVolumePercent.get() != level) {
    settings().outputVolumePercent = level;
  }
  audioOutput_->setOutputLevelPercent(level);
}

bool BridgeAppModel::ensureVirtualAudioOutputReady(std::string_view reason) {
  published_->isAudioOutputReady = audioOutput_->isReady();
  if (published_->isAudioOutputReady.get()) {
    invalidatePendingAudioRecovery();
    lumaro::writeLog("AUDIO HEALTH ready reason=" + std::string(reason) + " state={" +
                     audioOutput_->diagnosticState() + "}");
    return true;
  }
  lumaro::writeLog("AUDIO HEALTH stale reason=" + std::string(reason) + " state={" +
                   audioOutput_->diagnosticState() + "}");
  configureVirtualAudioOutput(std::string(reason));
  return false;
}

void BridgeAppModel::resumeVirtualAudioOutputIfNeeded(const std::string& reason) {
  const bool selected = !settings().selectedAudioDeviceUID.get().empty();
  if (!shouldKeepVirtualAudioActive(false)) {
    lumaro::writeLog(
        "SYSTEM AUDIO resume_skipped reason=" + reason + " required=false ready_bridges=" +
        std::to_string(readyBluetoothBridgeCount()) + " selected=" + logtext::flag(selected));
    return;
  }
  cancelVirtualAudioReleaseIfPending("resume_" + reason, "required_again");
  if (!selected) {
    lumaro::writeLog("SYSTEM AUDIO resume_skipped reason=" + reason + " selected=false");
    return;
  }
  published_->isAudioOutputReady = audioOutput_->isReady();
  if (published_->isAudioOutputReady.get()) {
    invalidatePendingAudioRecovery();
    lumaro::writeLog("SYSTEM AUDIO resume_skipped reason=" + reason +
                     " already_ready=true state={" + audioOutput_->diagnosticState() + "}");
    return;
  }
  configureVirtualAudioOutput(reason, [this, alive = lifetime_.watch(), reason](bool configured) {
    if (alive) {
      lumaro::writeLog("SYSTEM AUDIO resume_completed reason=" + reason +
                       " configured=" + logtext::flag(configured) +
                       " selected_available=" + logtext::flag(selectedAudioDeviceIsAvailable()) +
                       " state={" + audioOutput_->diagnosticState() + "}");
    }
  });
}

// ---- Release ----

void BridgeAppModel::cancelVirtualAudioReleaseIfPending(std::string_view trigger,
                                                        std::string_view cause) {
  AudioPathState& audio = *audioPath_;
  if (!audio.pendingVirtualAudioRelease) {
    return;
  }
  const auto [generation, reason] = *std::exchange(audio.pendingVirtualAudioRelease, std::nullopt);
  ++audio.virtualAudioReleaseGeneration;
  audioOutput_->cancelPendingDrain();
  const VirtualAudioActivity activity = virtualAudioActivity();
  lumaro::writeLog("AUDIO RELEASE cancelled reason=" + reason +
                   " generation=" + std::to_string(generation) +
                   " current_generation=" + std::to_string(audio.virtualAudioReleaseGeneration) +
                   " cause=" + std::string(cause) + " trigger=" + std::string(trigger) +
                   " system_suspended=" + logtext::flag(activity.systemSuspended) +
                   " ready_bridges=" + std::to_string(activity.readyBluetoothBridges) +
                   " bluetooth_voice=" + logtext::flag(activity.bluetoothVoiceActive) +
                   " mobile_voice=" + logtext::flag(activity.mobileVoiceActive) +
                   " test_tone=" + logtext::flag(activity.testTonePlaying));
}

// The end of a release's drain: stops the output unless it is needed again or the release was
// superseded.
void BridgeAppModel::finishVirtualAudioRelease(VirtualAudioDrainOutcome outcome,
                                               std::uint64_t generation,
                                               bool allowingIdleBridgeRelease, std::string reason) {
  AudioPathState& audio = *audioPath_;
  if (generation != audio.virtualAudioReleaseGeneration) {
    return;
  }
  audio.pendingVirtualAudioRelease.reset();
  const VirtualAudioActivity activity = virtualAudioActivity();
  if (kestrune::shouldKeepVirtualAudioActive(activity, allowingIdleBridgeRelease)) {
    scheduleIdleVirtualAudioRelease();
    lumaro::writeLog(
        "AUDIO RELEASE cancelled reason=" + reason + " generation=" + std::to_string(generation) +
        " cause=required_again system_suspended=" + logtext::flag(activity.systemSuspended) +
        " bluetooth_voice=" + logtext::flag(activity.bluetoothVoiceActive) +
        " mobile_voice=" + logtext::flag(activity.mobileVoiceActive) +
        " test_tone=" + logtext::flag(activity.testTonePlaying));
    return;
  }
  audioOutput_->stop();
  audio.idleVirtualAudioReleaseWorkItem.cancel();
  published_->isAudioOutputReady = false;
  published_->testToneStatus = outputUnavailableMessage();
  lumaro::writeLog("AUDIO RELEASE completed reason=" + reason +
                   " completion=" + std::string(lumaro::toRaw(outcome)) +
                   " generation=" + std::to_string(generation) +
                   " system_suspended=" + logtext::flag(activity.systemSuspended) +
                   " ready_bridges=" + std::to_string(activity.readyBluetoothBridges) + " state={" +
                   audioOutput_->diagnosticState() + "}");
}

void BridgeAppModel::scheduleIdleVirtualAudioRelease() {
  audioPath_->idleVirtualAudioReleaseWorkItem.replace(
      mainQueue_.postAfter(kIdleVirtualAudioReleaseDelay, [this, alive = lifetime_.watch()] {
        if (alive) {
          runIdleVirtualAudioRelease();
        }
      }));
}

void BridgeAppModel::runIdleVirtualAudioRelease() {
  const VirtualAudioActivity activity = virtualAudioActivity();
  if (!isIdleVirtualAudioReleaseDue(activity)) {
    return;
  }
  lumaro::writeLog(
      "AUDIO IDLE release_due delay_s=" +
      std::to_string(
          std::chrono::duration_cast<std::chrono::seconds>(kIdleVirtualAudioReleaseDelay).count()) +
      " ready_bridges=" + std::to_string(activity.readyBluetoothBridges) + " state={" +
      audioOutput_->diagnosticState() + "}");
  releaseVirtualAudioOutputIfUnused("idle_timeout", true);
}

// ---- Recovery resets ----

void BridgeAppModel::invalidatePendingAudioRecovery() {
  AudioPathState& audio = *audioPath_;
  ++audio.audioRecoveryGeneration;
  audio.audioRecoveryWorkItem.cancel();
  audio.audioRecoveryInFlightGeneration.reset();
  resetAudioRecoveryRetryState();
}

void BridgeAppModel::resetAudioRecoveryRetryState() {
  AudioPathState& audio = *audioPath_;
  audio.audioRecoveryBackoffState.retryCount = 0;
  audio.audioRecoveryRetryWorkItem.cancel();
  audio.audioRecoveryRetryExhausted = false;
}

}  // namespace kestrune
