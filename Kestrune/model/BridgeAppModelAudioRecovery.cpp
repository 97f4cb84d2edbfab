// Bringing the virtual output back after the audio hardware or the output's engine changed:
// bursts of events folded into one attempt a second after the last, an engine change that left
// the output healthy let be, and a failed attempt retried after 2, 4 and 8 seconds. Health is
// judged on the output's snapshot, never on a configuration's own answer. Main queue only.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Kestrune/model/state/AudioPathState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

namespace {

constexpr lumaro::Duration kAudioRecoveryCoalescingDelay = std::chrono::seconds(1);
// The waits before the first, second and third retry; there is no fourth.
constexpr std::array<lumaro::Duration, 3> kAudioRecoveryRetryDelays{
    std::chrono::seconds(2), std::chrono::seconds(4), std::chrono::seconds(8)};
constexpr std::string_view kHardwareChangeReason = "hardware_change";
constexpr std::string_view kEngineChangeReason = "engine_configuration_change";

const char* recoveryFlag(bool value) {
  return value ? "true" : "false";
}

std::string recoveryBoundText(const std::optional<bool>& bound) {
  return bound ? recoveryFlag(*bound) : "unknown";
}

bool isRecoveryHealthy(const VirtualAudioOutputDiagnosticSnapshot& snapshot) {
  return snapshot.engineRunning && snapshot.playerPlaying &&
         snapshot.boundToSelectedDevice.value_or(false);
}

std::string recoveryHealthFields(const VirtualAudioOutputDiagnosticSnapshot& snapshot) {
  return "engine_running=" + std::string(recoveryFlag(snapshot.engineRunning)) +
         " player_playing=" + recoveryFlag(snapshot.playerPlaying) +
         " bound_to_selected=" + recoveryBoundText(snapshot.boundToSelectedDevice) +
         " pending_buffers=" + std::to_string(snapshot.pendingBuffers) +
         " pending_samples=" + std::to_string(snapshot.pendingSamples);
}

// The end of an attempt or retry: none for a stale one; else the in-flight mark of this one
// cleared and the output's health as it is now.
std::optional<VirtualAudioOutputDiagnosticSnapshot> endRecoveryRun(AudioPathState& audio,
                                                                   bool started,
                                                                   std::uint64_t generation,
                                                                   VirtualAudioOutput& output) {
  if (!started || audio.audioRecoveryGeneration != generation) {
    return std::nullopt;
  }
  if (audio.audioRecoveryInFlightGeneration == generation) {
    audio.audioRecoveryInFlightGeneration.reset();
  }
  return output.diagnosticSnapshot(std::nullopt);
}

}  // namespace

// ---- The device list ----

void BridgeAppModel::refreshAudioDevices() {
  const std::uint64_t identifier = ++audioPath_->audioDeviceRefreshGeneration;
  lumaro::writeLog("AUDIO DEVICES refresh_requested id=" + std::to_string(identifier));
  audioPreparationQueue_->post(
      [this, alive = anyThreadWatch_, &mainQueue = mainQueue_, identifier] {
        if (!alive) {
          return;
        }
        CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
        std::vector<AudioDeviceInfo> outputs;
        {
          const std::scoped_lock lock(catalog.propertyLock());
          outputs = catalog.devicesLocked(lumaro::platform::AudioScope::output);
        }
        std::string diagnostic = audioDevicesDiagnostic(outputs);
        mainQueue.post([this, alive, identifier, outputs = std::move(outputs),
                        diagnostic = std::move(diagnostic)]() mutable {
          if (!alive || !lifecycle_->started ||
              identifier != audioPath_->audioDeviceRefreshGeneration) {
            return;
          }
          publishAudioDevices(std::move(outputs));
          lumaro::writeLog("AUDIO DEVICES refreshed id=" + std::to_string(identifier) + " " +
                           diagnostic);
        });
      });
}

// ---- Events ----

void BridgeAppModel::coalesceAudioRecovery(std::string reason, std::string details) {
  if (!lifecycle_->started) {
    return;
  }
  AudioPathState& audio = *audioPath_;
  const bool onlyDefaultInput = details == "properties=default_input";
  if (onlyDefaultInput) {
    rememberCurrentUserInputDeviceIfNeeded(kHardwareChangeReason);
  }
  const std::string ignored = "AUDIO RECOVERY ignored reason=" + reason + " detail=" + details;
  if (settings().selectedAudioDeviceUID.get().empty()) {
    lumaro::writeLog(ignored + " no_selected_device");
    return;
  }
  if (onlyDefaultInput) {
    refreshAudioDevices();
    lumaro::writeLog(ignored + " explicit_output_unchanged");
    return;
  }
  if (details == "properties=default_system_output" &&
      isRecoveryHealthy(audioOutput_->diagnosticSnapshot(std::nullopt))) {
    refreshAudioDevices();
    lumaro::writeLog(ignored + " explicit_output_healthy=true state={" +
                     audioOutput_->diagnosticState() + "}");
    return;
  }
  if (!shouldKeepVirtualAudioActive(false)) {
    refreshAudioDevices();
    lumaro::writeLog(ignored + " virtual_audio_inactive");
    return;
  }
  const bool hardwareChange = reason == kHardwareChangeReason;
  if (reason == kEngineChangeReason) {
    const std::string attempt =
        " retry_attempt=" + std::to_string(audio.audioRecoveryBackoffState.retryCount);
    if (audio.audioRecoveryInFlightGeneration) {
      lumaro::writeLog(ignored + " recovery_in_flight" + attempt + " state={" +
                       audioOutput_->diagnosticState() + "}");
      return;
    }
    if (audio.audioRecoveryRetryWorkItem.isPending()) {
      lumaro::writeLog(ignored + " retry_pending" + attempt + " state={" +
                       audioOutput_->diagnosticState() + "}");
      return;
    }
    if (audio.audioRecoveryRetryExhausted) {
      lumaro::writeLog(ignored + " retry_exhausted" + attempt +
                       " active_audio=" + recoveryFlag(hasActiveVirtualAudioSource()) + " state={" +
                       audioOutput_->diagnosticState() + "}");
      return;
    }
  }
  if (hardwareChange) {
    resetAudioRecoverySeries();
  }
  ++audio.audioRecoveryCoalescingState.pendingEventCount;
  if (hardwareChange) {
    audio.audioRecoveryCoalescingState.includesHardwareChange = true;
  }
  const std::uint64_t generation = ++audio.audioRecoveryGeneration;
  audio.audioRecoveryWorkItem.replace(mainQueue_.postAfter(
      kAudioRecoveryCoalescingDelay, [this, alive = lifetime_.watch(), generation,
                                      reason = std::move(reason), details = std::move(details)] {
        if (alive) {
          runAudioRecovery(generation, reason, details);
        }
      }));
}

void BridgeAppModel::resetAudioRecoverySeries() {
  AudioPathState& audio = *audioPath_;
  audio.audioRecoveryBackoffState.retryCount = 0;
  audio.audioRecoveryRetryWorkItem.cancel();
  audio.audioRecoveryInFlightGeneration.reset();
  audio.audioRecoveryRetryExhausted = false;
}

// ---- The coalesced attempt ----

void BridgeAppModel::runAudioRecovery(std::uint64_t generation, const std::string& reason,
                                      const std::string& details) {
  AudioPathState& audio = *audioPath_;
  if (!lifecycle_->started || audio.audioRecoveryGeneration != generation) {
    return;
  }
  audio.audioRecoveryInFlightGeneration.reset();
  const lumaro::MonotonicTime startedAt = clock_.uptime();
  const AudioRecoveryCoalescingState coalesced =
      std::exchange(audio.audioRecoveryCoalescingState, {});
  const bool hardwareChange = coalesced.includesHardwareChange;
  const std::string effective = hardwareChange ? std::string(kHardwareChangeReason) : reason;
  if (hardwareChange) {
    resetAudioRecoverySeries();
  }
  const std::string operation = "AUDIO RECOVERY operation_id=" + std::to_string(generation);
  const std::string coalescedFields =
      " coalesced_events=" + std::to_string(coalesced.pendingEventCount) +
      " includes_hardware_change=" + recoveryFlag(hardwareChange);
  lumaro::writeLog(operation + " phase=started result=pending requested_reason=" + reason +
                   " effective_reason=" + effective + " detail=" + details + coalescedFields);

  if (reason == kEngineChangeReason && !hardwareChange) {
    const VirtualAudioOutputDiagnosticSnapshot snapshot =
        audioOutput_->diagnosticSnapshot(std::nullopt);
    const bool activeAudio = hasActiveVirtualAudioSource();
    std::optional<std::string_view> decision;
    if (snapshot.boundToSelectedDevice.value_or(false)) {
      if (snapshot.engineRunning && snapshot.playerPlaying) {
        decision = "configuration_healthy";
      } else if (!activeAudio && snapshot.pendingBuffers == 0) {
        decision = "still_bound_idle";
      }
    }
    if (decision) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(clock_.uptime() - startedAt);
      lumaro::writeLog(
          operation + " phase=completed result=ignored reason=" + std::string(kEngineChangeReason) +
          " decision=" + std::string(*decision) + " detail=" + details + coalescedFields +
          " active_audio=" + recoveryFlag(activeAudio) +
          " pending_buffers=" + std::to_string(snapshot.pendingBuffers) +
          " pending_samples=" + std::to_string(snapshot.pendingSamples) +
          " engine_running=" + recoveryFlag(snapshot.engineRunning) +
          " player_playing=" + recoveryFlag(snapshot.playerPlaying) +
          " bound_to_selected=true elapsed_ms=" + std::to_string(elapsed.count()) + " state={" +
          audioOutput_->diagnosticState() + "}");
      audio.audioRecoveryWorkItem.cancel();
      return;
    }
  }

  lumaro::writeLog(operation + " phase=applying result=pending reason=" + effective + " detail=" +
                   details + coalescedFields + " state={" + audioOutput_->diagnosticState() + "}");
  refreshAudioDevices();
  audio.audioRecoveryInFlightGeneration = generation;
  const auto finish = [this, generation, effective, startedAt] {
    finishAudioRecovery(generation, effective, startedAt);
  };
  reconfigureForAudioRecovery("recovery_" + effective, [this, alive = lifetime_.watch(), finish] {
    if (alive) {
      finish();
    }
  });
}

void BridgeAppModel::reconfigureForAudioRecovery(std::string configurationReason,
                                                 std::function<void()> finish) {
  if (isMacMicrophoneSessionRunning(published_->macMicrophoneState.get())) {
    // A running Mac microphone is never reconfigured under its feet.
    macMicrophoneSession().stop(MacMicrophoneFailure::interrupted);
    finish();
    return;
  }
  stopLongRecording("audio_reconfigure");
  if (shouldKeepVirtualAudioActive(false)) {
    configureVirtualAudioOutput(std::move(configurationReason),
                                [finish = std::move(finish)](bool) { finish(); });
    return;
  }
  releaseVirtualAudioOutputIfUnused(std::move(configurationReason), false);
  finish();
}

void BridgeAppModel::finishAudioRecovery(std::uint64_t generation, const std::string& reason,
                                         lumaro::MonotonicTime startedAt) {
  AudioPathState& audio = *audioPath_;
  const std::optional<VirtualAudioOutputDiagnosticSnapshot> ended =
      endRecoveryRun(audio, lifecycle_->started, generation, *audioOutput_);
  if (!ended) {
    return;
  }
  const VirtualAudioOutputDiagnosticSnapshot& snapshot = *ended;
  const bool healthy = isRecoveryHealthy(snapshot);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.uptime() - startedAt);
  lumaro::writeLog("AUDIO RECOVERY operation_id=" + std::to_string(generation) +
                   " phase=completed result=" + (healthy ? "ready" : "degraded") +
                   " reason=" + reason + " " + recoveryHealthFields(snapshot) +
                   " elapsed_ms=" + std::to_string(elapsed.count()) + " state={" +
                   audioOutput_->diagnosticState() + "}");
  audio.audioRecoveryWorkItem.cancel();
  if (healthy) {
    resetAudioRecoveryRetryState();
    return;
  }
  const bool suspended = audio.systemAudioSuspensionState.isSuspended();
  if (shouldKeepVirtualAudioActive(false) && !suspended) {
    scheduleAudioRecoveryRetry(reason);
    return;
  }
  skipAudioRecoveryRetry(suspended ? "system_suspended" : "virtual_audio_inactive");
}

// ---- Retries ----

void BridgeAppModel::scheduleAudioRecoveryRetry(const std::string& reason) {
  AudioPathState& audio = *audioPath_;
  if (!lifecycle_->started) {
    audio.audioRecoveryRetryWorkItem.cancel();
    return;
  }
  if (const std::optional<std::string_view> skip = audioRecoveryRetrySkipReason(false)) {
    skipAudioRecoveryRetry(*skip);
    return;
  }
  std::int64_t& retryCount = audio.audioRecoveryBackoffState.retryCount;
  if (retryCount >= static_cast<std::int64_t>(kAudioRecoveryRetryDelays.size())) {
    audio.audioRecoveryRetryWorkItem.cancel();
    audio.audioRecoveryInFlightGeneration.reset();
    audio.audioRecoveryRetryExhausted = true;
    lumaro::writeLog("AUDIO RECOVERY retry_exhausted reason=" + reason +
                     " attempts=" + std::to_string(retryCount) + " state={" +
                     audioOutput_->diagnosticState() + "}");
    return;
  }
  const lumaro::Duration delay = kAudioRecoveryRetryDelays[static_cast<std::size_t>(retryCount)];
  const std::int64_t attempt = ++retryCount;
  audio.audioRecoveryRetryWorkItem.replace(mainQueue_.postAfter(
      delay, [this, alive = lifetime_.watch(), generation = audio.audioRecoveryGeneration, attempt,
              delay, reason] {
        if (alive) {
          runAudioRecoveryRetry(generation, attempt, delay, reason);
        }
      }));
}

std::optional<std::string_view> BridgeAppModel::audioRecoveryRetrySkipReason(
    bool requiringActiveAudio) {
  if (audioPath_->systemAudioSuspensionState.isSuspended()) {
    return "system_suspended";
  }
  if (!shouldKeepVirtualAudioActive(false)) {
    return "virtual_audio_inactive";
  }
  if (isMacMicrophoneSessionRunning(published_->macMicrophoneState.get())) {
    return "mac_microphone_active";
  }
  if (requiringActiveAudio && !hasActiveVirtualAudioSource() &&
      audioOutput_->diagnosticSnapshot(std::nullopt).pendingBuffers == 0) {
    return "no_active_audio";
  }
  return std::nullopt;
}

void BridgeAppModel::skipAudioRecoveryRetry(std::string_view reason) {
  AudioPathState& audio = *audioPath_;
  const std::int64_t attempt = audio.audioRecoveryBackoffState.retryCount;
  audio.audioRecoveryRetryWorkItem.cancel();
  audio.audioRecoveryInFlightGeneration.reset();
  audio.audioRecoveryBackoffState.retryCount = 0;
  lumaro::writeLog("AUDIO RECOVERY retry_skipped reason=" + std::string(reason) + " attempt=" +
                   std::to_string(attempt) + " state={" + audioOutput_->diagnosticState() + "}");
}

void BridgeAppModel::runAudioRecoveryRetry(std::uint64_t generation, std::int64_t attempt,
                                           lumaro::Duration delay, const std::string& reason) {
  AudioPathState& audio = *audioPath_;
  if (!lifecycle_->started || audio.audioRecoveryGeneration != generation) {
    return;
  }
  audio.audioRecoveryInFlightGeneration.reset();
  if (isRecoveryHealthy(audioOutput_->diagnosticSnapshot(std::nullopt))) {
    audio.audioRecoveryBackoffState.retryCount = 0;
    audio.audioRecoveryRetryWorkItem.cancel();
    lumaro::writeLog("AUDIO RECOVERY retry completed result=ready reason=already_healthy attempt=" +
                     std::to_string(attempt));
    return;
  }
  if (const std::optional<std::string_view> skip = audioRecoveryRetrySkipReason(true)) {
    skipAudioRecoveryRetry(*skip);
    return;
  }
  lumaro::writeLog(
      "AUDIO RECOVERY retry started attempt=" + std::to_string(attempt) + " delay_ms=" +
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count()) +
      " reason=" + reason + " state={" + audioOutput_->diagnosticState() + "}");
  audio.audioRecoveryInFlightGeneration = generation;
  reconfigureForAudioRecovery("recovery_retry",
                              [this, alive = lifetime_.watch(), generation, attempt, reason] {
                                if (alive) {
                                  finishAudioRecoveryRetry(generation, attempt, reason);
                                }
                              });
}

void BridgeAppModel::finishAudioRecoveryRetry(std::uint64_t generation, std::int64_t attempt,
                                              const std::string& reason) {
  AudioPathState& audio = *audioPath_;
  const std::optional<VirtualAudioOutputDiagnosticSnapshot> ended =
      endRecoveryRun(audio, lifecycle_->started, generation, *audioOutput_);
  if (!ended) {
    return;
  }
  const VirtualAudioOutputDiagnosticSnapshot& snapshot = *ended;
  const bool healthy = isRecoveryHealthy(snapshot);
  lumaro::writeLog(
      "AUDIO RECOVERY retry completed result=" + std::string(healthy ? "ready" : "degraded") +
      " attempt=" + std::to_string(attempt) + " reason=" + reason + " " +
      recoveryHealthFields(snapshot) + " state={" + audioOutput_->diagnosticState() + "}");
  if (healthy) {
    resetAudioRecoveryRetryState();
    return;
  }
  scheduleAudioRecoveryRetry(reason);
}

}  // namespace kestrune
