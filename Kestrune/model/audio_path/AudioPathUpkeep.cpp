// Keeping the virtual audio output configured while something may play through it: what plays
// now, the configuration and what it publishes and records, the readiness check of the voice
// starts, the audio settings and volume requests, the resume after a suspension, and the release
// with its drain and the idle timer that starts one.

#include "Kestrune/model/audio_path/AudioPath.h"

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
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/audio_path/AudioPathPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

namespace kestrune {
namespace {

// How long a configured output may stay unused before the idle release lets it go.
constexpr lumaro::Duration kIdleVirtualAudioReleaseDelay = std::chrono::seconds(600);
// The longest a release waits for the output to play what it holds.
constexpr double kReleaseDrainMaximumDelaySeconds = 0.75;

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

VirtualAudioActivity AudioPath::virtualAudioActivity() const {
  VirtualAudioActivity activity = port_.voiceActivity();
  activity.macMicrophoneEnabled = published_.macMicrophoneEnabled.get();
  activity.testTonePlaying = writes_.isPlayingTestTone.get();
  activity.systemSuspended = systemAudioSuspensionState_.isSuspended();
  return activity;
}

bool AudioPath::hasActiveVirtualAudioSource() const {
  return kestrune::hasActiveVirtualAudioSource(virtualAudioActivity());
}

bool AudioPath::shouldKeepVirtualAudioActive(bool allowingIdleBridgeRelease) const {
  return kestrune::shouldKeepVirtualAudioActive(virtualAudioActivity(), allowingIdleBridgeRelease);
}

bool AudioPath::selectedAudioDeviceIsAvailable() const {
  const std::string& selected = voiceAudio_.selectedAudioDeviceUID.get();
  return !selected.empty() && deviceWithUID(writes_.audioDevices.get(), selected).has_value();
}

// ---- Configuration ----

void AudioPath::configureOutputForWaitingVoiceStart(const std::string& reason,
                                                    const std::function<void(bool ready)>& finish) {
  const SystemAudioSuspensionState& suspension = systemAudioSuspensionState_;
  lumaro::writeLog("SYSTEM AUDIO voice_start_recovery configured=pending suspended=" +
                   std::string(logtext::flag(suspension.isSuspended())) +
                   " reasons=" + suspension.diagnostic());
  if (output_->isReady()) {
    writes_.isAudioOutputReady = true;
    invalidatePendingAudioRecovery();
    finish(true);
    return;
  }
  lumaro::writeLog("AUDIO HEALTH stale reason=" + reason + " state={" + output_->diagnosticState() +
                   "}");
  configureVirtualAudioOutput(reason, std::move(finish));
}

void AudioPath::configureVirtualAudioOutput(std::string reason,
                                            std::function<void(bool)> completion) {
  cancelVirtualAudioReleaseIfPending("rebind_" + reason, "required_again");
  ++virtualAudioReleaseGeneration_;
  const std::uint64_t generation = ++audioConfigurationGeneration_;
  // A recovery's own configuration leaves its series alone; any other supersedes it.
  if (!reason.starts_with("recovery_")) {
    invalidatePendingAudioRecovery();
  }
  std::string deviceUID = voiceAudio_.selectedAudioDeviceUID.get();
  lumaro::writeLog("AUDIO REBIND begin reason=" + reason + " state={" + output_->diagnosticState() +
                   "}");
  output_->setOutputLevelPercent(voiceAudio_.outputVolumePercent.get());
  cancelTestToneIfNeeded(LocalizedMessage{"audio.test_tone.cancelled_device_changed", {}},
                         "device_reconfigure");
  // Completed on the engine queue; finished on the main queue while the audio path lives.
  output_->configureAsync(
      std::move(deviceUID), scope_.hop<bool>([this, generation, reason = std::move(reason),
                                              completion = std::move(completion)](bool success) {
        finishVirtualAudioConfiguration(generation, reason, success, completion);
      }));
}

void AudioPath::finishVirtualAudioConfiguration(std::uint64_t generation, const std::string& reason,
                                                bool success,
                                                const std::function<void(bool)>& completion) {
  const auto answer = [&completion](bool ready) {
    if (completion) {
      completion(ready);
    }
  };
  if (!port_.started() || generation != audioConfigurationGeneration_) {
    answer(false);
    return;
  }
  writes_.audioStatus = output_->status();
  writes_.isAudioOutputReady = output_->isReady();
  port_.outputReadinessDidChange();
  const bool ready = writes_.isAudioOutputReady.get() && success;
  writes_.testToneStatus =
      ready ? LocalizedMessage{"audio.test_tone.ready", {}} : outputUnavailableMessage();
  lumaro::writeLog("AUDIO REBIND finished reason=" + reason + " success=" + logtext::flag(success) +
                   " status=" + writes_.audioStatus.get().key +
                   " ready=" + logtext::flag(writes_.isAudioOutputReady.get()) +
                   " selected_available=" + logtext::flag(selectedAudioDeviceIsAvailable()) +
                   " state={" + output_->diagnosticState() + "}");
  // The event store approves "completed" for a configuration; "complete" would be dropped.
  diagnostics_.record(CoordinatorDiagnosticEventRequest{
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

void AudioPath::applyAudioSettings(std::string reason, std::function<void(bool)> completion) {
  if (isMacMicrophoneSessionRunning(published_.macMicrophoneState.get())) {
    port_.stopMacMicrophone(MacMicrophoneFailure::interrupted);
    return;
  }
  port_.stopLongRecording("audio_reconfigure");
  if (shouldKeepVirtualAudioActive(false)) {
    configureVirtualAudioOutput(std::move(reason), std::move(completion));
  } else {
    releaseVirtualAudioOutputIfUnused(reason, false);
  }
}

void AudioPath::updateOutputVolumePercent(double percent) {
  const double level = std::isfinite(percent) ? std::clamp(percent, 0.0, 1000.0) : 100.0;
  if (voiceAudio_.outputVolumePercent.get() != level) {
    voiceAudio_.outputVolumePercent = level;
  }
  output_->setOutputLevelPercent(level);
}

bool AudioPath::ensureVirtualAudioOutputReady(std::string_view reason) {
  writes_.isAudioOutputReady = output_->isReady();
  if (writes_.isAudioOutputReady.get()) {
    invalidatePendingAudioRecovery();
    lumaro::writeLog("AUDIO HEALTH ready reason=" + std::string(reason) + " state={" +
                     output_->diagnosticState() + "}");
    return true;
  }
  lumaro::writeLog("AUDIO HEALTH stale reason=" + std::string(reason) + " state={" +
                   output_->diagnosticState() + "}");
  configureVirtualAudioOutput(std::string(reason));
  return false;
}

void AudioPath::keepOutputForConnectedRemote() {
  constexpr std::string_view kTrigger = "bluetooth_ready";
  if (shouldKeepVirtualAudioActive(false)) {
    cancelVirtualAudioReleaseIfPending(kTrigger, "required_again");
    ensureVirtualAudioOutputReady(kTrigger);
  } else if (!writes_.isAudioOutputReady.get()) {
    const SystemAudioSuspensionState& suspension = systemAudioSuspensionState_;
    lumaro::writeLog("AUDIO REBIND deferred reason=bluetooth_ready system_suspended=" +
                     std::string(logtext::flag(suspension.isSuspended())) +
                     " reasons=" + suspension.diagnostic());
  }
}

void AudioPath::keepOutputForFirstRemote() {
  if (!idleVirtualAudioReleaseWorkItem_.isPending()) {
    scheduleIdleVirtualAudioRelease();
  }
}

bool AudioPath::adoptReadyOutput() {
  if (!output_->isReady()) {
    return false;
  }
  writes_.isAudioOutputReady = true;
  invalidatePendingAudioRecovery();
  return true;
}

void AudioPath::resumeVirtualAudioOutputIfNeeded(const std::string& reason) {
  const bool selected = !voiceAudio_.selectedAudioDeviceUID.get().empty();
  if (!shouldKeepVirtualAudioActive(false)) {
    lumaro::writeLog(
        "SYSTEM AUDIO resume_skipped reason=" + reason +
        " required=false ready_bridges=" + std::to_string(port_.bluetoothBridgeCounts().ready) +
        " selected=" + logtext::flag(selected));
    return;
  }
  cancelVirtualAudioReleaseIfPending("resume_" + reason, "required_again");
  if (!selected) {
    lumaro::writeLog("SYSTEM AUDIO resume_skipped reason=" + reason + " selected=false");
    return;
  }
  writes_.isAudioOutputReady = output_->isReady();
  if (writes_.isAudioOutputReady.get()) {
    invalidatePendingAudioRecovery();
    lumaro::writeLog("SYSTEM AUDIO resume_skipped reason=" + reason +
                     " already_ready=true state={" + output_->diagnosticState() + "}");
    return;
  }
  configureVirtualAudioOutput(reason, [this, reason](bool configured) {
    lumaro::writeLog("SYSTEM AUDIO resume_completed reason=" + reason +
                     " configured=" + logtext::flag(configured) +
                     " selected_available=" + logtext::flag(selectedAudioDeviceIsAvailable()) +
                     " state={" + output_->diagnosticState() + "}");
  });
}

// ---- Release ----

void AudioPath::releaseVirtualAudioOutputIfUnused(std::string_view reason,
                                                  bool allowingIdleBridgeRelease) {
  const bool systemSuspended = systemAudioSuspensionState_.isSuspended();
  const VirtualAudioActivity activity = virtualAudioActivity();
  if (kestrune::shouldKeepVirtualAudioActive(activity, allowingIdleBridgeRelease)) {
    scheduleIdleVirtualAudioRelease();
    lumaro::writeLog(
        "AUDIO RELEASE skipped reason=" + std::string(reason) +
        " still_required=true system_suspended=" + std::string(logtext::flag(systemSuspended)) +
        " bluetooth_voice=" + std::string(logtext::flag(activity.bluetoothVoiceActive)) +
        " mobile_voice=" + std::string(logtext::flag(activity.mobileVoiceActive)) +
        " test_tone=" + std::string(logtext::flag(activity.testTonePlaying)));
    return;
  }
  if (pendingVirtualAudioRelease_) {
    return;
  }
  switchDefaultInputToFallbackIfNeeded(reason);
  const std::int64_t pendingBuffers = output_->pendingVoiceBuffers();
  if (!output_->selectedDevice() && pendingBuffers == 0) {
    writes_.isAudioOutputReady = false;
    writes_.testToneStatus = LocalizedMessage{"audio.output.none_or_unavailable", {}};
    return;
  }
  const std::uint64_t generation = ++virtualAudioReleaseGeneration_;
  pendingVirtualAudioRelease_ = std::pair{generation, std::string(reason)};
  lumaro::writeLog("AUDIO RELEASE requested reason=" + std::string(reason) +
                   " generation=" + std::to_string(generation) +
                   " system_suspended=" + std::string(logtext::flag(systemSuspended)) +
                   " pending_buffers=" + std::to_string(pendingBuffers) + " state={" +
                   output_->diagnosticState() + "}");
  output_->endSessionAfterDraining(
      std::string(VirtualAudioOutput::kReleaseDrainSource), generation,
      kReleaseDrainMaximumDelaySeconds,
      // The output is the audio path's own: its drains end with it.
      [this, generation, allowingIdleBridgeRelease,
       reason = std::string(reason)](VirtualAudioDrainOutcome outcome) mutable {
        finishVirtualAudioRelease(outcome, generation, allowingIdleBridgeRelease,
                                  std::move(reason));
      });
}

void AudioPath::cancelVirtualAudioReleaseIfPending(std::string_view trigger,
                                                   std::string_view cause) {
  if (!pendingVirtualAudioRelease_) {
    return;
  }
  const auto [generation, reason] = *std::exchange(pendingVirtualAudioRelease_, std::nullopt);
  ++virtualAudioReleaseGeneration_;
  output_->cancelPendingDrain();
  const VirtualAudioActivity activity = virtualAudioActivity();
  lumaro::writeLog("AUDIO RELEASE cancelled reason=" + reason +
                   " generation=" + std::to_string(generation) +
                   " current_generation=" + std::to_string(virtualAudioReleaseGeneration_) +
                   " cause=" + std::string(cause) + " trigger=" + std::string(trigger) +
                   " system_suspended=" + logtext::flag(activity.systemSuspended) +
                   " ready_bridges=" + std::to_string(activity.readyBluetoothBridges) +
                   " bluetooth_voice=" + logtext::flag(activity.bluetoothVoiceActive) +
                   " mobile_voice=" + logtext::flag(activity.mobileVoiceActive) +
                   " test_tone=" + logtext::flag(activity.testTonePlaying));
}

// The end of a release's drain: stops the output unless it is needed again or the release was
// superseded.
void AudioPath::finishVirtualAudioRelease(VirtualAudioDrainOutcome outcome,
                                          std::uint64_t generation, bool allowingIdleBridgeRelease,
                                          std::string reason) {
  if (generation != virtualAudioReleaseGeneration_) {
    return;
  }
  pendingVirtualAudioRelease_.reset();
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
  output_->stop();
  idleVirtualAudioReleaseWorkItem_.cancel();
  writes_.isAudioOutputReady = false;
  writes_.testToneStatus = outputUnavailableMessage();
  lumaro::writeLog("AUDIO RELEASE completed reason=" + reason +
                   " completion=" + std::string(lumaro::toRaw(outcome)) +
                   " generation=" + std::to_string(generation) +
                   " system_suspended=" + logtext::flag(activity.systemSuspended) +
                   " ready_bridges=" + std::to_string(activity.readyBluetoothBridges) + " state={" +
                   output_->diagnosticState() + "}");
}

void AudioPath::scheduleIdleVirtualAudioRelease() {
  idleVirtualAudioReleaseWorkItem_.replace(mainQueue_.postAfter(
      kIdleVirtualAudioReleaseDelay, [this] { runIdleVirtualAudioRelease(); }));
}

void AudioPath::runIdleVirtualAudioRelease() {
  const VirtualAudioActivity activity = virtualAudioActivity();
  if (!isIdleVirtualAudioReleaseDue(activity)) {
    return;
  }
  lumaro::writeLog(
      "AUDIO IDLE release_due delay_s=" +
      std::to_string(
          std::chrono::duration_cast<std::chrono::seconds>(kIdleVirtualAudioReleaseDelay).count()) +
      " ready_bridges=" + std::to_string(activity.readyBluetoothBridges) + " state={" +
      output_->diagnosticState() + "}");
  releaseVirtualAudioOutputIfUnused("idle_timeout", true);
}

// ---- Recovery resets ----

void AudioPath::invalidatePendingAudioRecovery() {
  ++audioRecoveryGeneration_;
  audioRecoveryWorkItem_.cancel();
  audioRecoveryInFlightGeneration_.reset();
  resetAudioRecoveryRetryState();
}

void AudioPath::resetAudioRecoveryRetryState() {
  audioRecoveryBackoffState_.retryCount = 0;
  audioRecoveryRetryWorkItem_.cancel();
  audioRecoveryRetryExhausted_ = false;
}

}  // namespace kestrune
