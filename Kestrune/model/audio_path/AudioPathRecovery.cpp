// The audio path's device-list refresh, and bringing the virtual output back after the audio
// hardware or the output's engine changed: bursts of events folded into one attempt a second after
// the last, an engine change that left the output healthy let be, and a failed attempt retried
// after 2, 4 and 8 seconds. Health is judged on the output's snapshot, never on a configuration's
// own answer. Main queue only.

#include "Kestrune/model/audio_path/AudioPath.h"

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
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Kestrune/model/audio_path/AudioPathPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"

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

}  // namespace

// ---- The device list ----

void AudioPath::refreshAudioDevices() {
  const std::uint64_t identifier = ++audioDeviceRefreshGeneration_;
  lumaro::writeLog("AUDIO DEVICES refresh_requested id=" + std::to_string(identifier));
  jobs_.post(*preparationQueue_, [this, identifier] {
    CoreAudioDeviceCatalog& catalog = devices_;
    std::vector<AudioDeviceInfo> outputs;
    {
      const std::scoped_lock lock(catalog.propertyLock());
      outputs = catalog.devicesLocked(lumaro::platform::AudioScope::output);
    }
    std::string diagnostic = audioDevicesDiagnostic(outputs);
    scope_.post([this, identifier, outputs = std::move(outputs),
                 diagnostic = std::move(diagnostic)]() mutable {
      if (!port_.started() || identifier != audioDeviceRefreshGeneration_) {
        return;
      }
      publishAudioDevices(std::move(outputs));
      lumaro::writeLog("AUDIO DEVICES refreshed id=" + std::to_string(identifier) + " " +
                       diagnostic);
    });
  });
}

// ---- Events ----

void AudioPath::coalesceAudioRecovery(std::string reason, std::string details) {
  if (!port_.started()) {
    return;
  }
  if (audioStartupPending_) {
    // The start-up may be about to store the device it recovered, and a configuration of the
    // output is under way: the event is judged once the start-up has finished.
    lumaro::writeLog("AUDIO RECOVERY deferred reason=" + reason + " detail=" + details +
                     " cause=audio_startup_pending");
    auto& held = audioRecoveryEventsDuringStartup_;
    std::erase_if(held, [&reason](const auto& event) { return event.first == reason; });
    held.emplace_back(std::move(reason), std::move(details));
    return;
  }
  const bool onlyDefaultInput = details == "properties=default_input";
  if (onlyDefaultInput) {
    rememberCurrentUserInputDeviceIfNeeded(kHardwareChangeReason);
  }
  const std::string ignored = "AUDIO RECOVERY ignored reason=" + reason + " detail=" + details;
  if (voiceAudio_.selectedAudioDeviceUID.get().empty()) {
    lumaro::writeLog(ignored + " no_selected_device");
    return;
  }
  if (onlyDefaultInput) {
    refreshAudioDevices();
    lumaro::writeLog(ignored + " explicit_output_unchanged");
    return;
  }
  if (details == "properties=default_system_output" &&
      isRecoveryHealthy(output_->diagnosticSnapshot(std::nullopt))) {
    refreshAudioDevices();
    lumaro::writeLog(ignored + " explicit_output_healthy=true state={" +
                     output_->diagnosticState() + "}");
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
        " retry_attempt=" + std::to_string(audioRecoveryBackoffState_.retryCount);
    if (audioRecoveryInFlightGeneration_) {
      lumaro::writeLog(ignored + " recovery_in_flight" + attempt + " state={" +
                       output_->diagnosticState() + "}");
      return;
    }
    if (audioRecoveryRetryWorkItem_.isPending()) {
      lumaro::writeLog(ignored + " retry_pending" + attempt + " state={" +
                       output_->diagnosticState() + "}");
      return;
    }
    if (audioRecoveryRetryExhausted_) {
      lumaro::writeLog(ignored + " retry_exhausted" + attempt +
                       " active_audio=" + recoveryFlag(hasActiveVirtualAudioSource()) + " state={" +
                       output_->diagnosticState() + "}");
      return;
    }
  }
  if (hardwareChange) {
    resetAudioRecoverySeries();
  }
  ++audioRecoveryCoalescingState_.pendingEventCount;
  if (hardwareChange) {
    audioRecoveryCoalescingState_.includesHardwareChange = true;
  }
  const std::uint64_t generation = ++audioRecoveryGeneration_;
  audioRecoveryWorkItem_.replace(mainQueue_.postAfter(
      kAudioRecoveryCoalescingDelay,
      [this, generation, reason = std::move(reason), details = std::move(details)] {
        runAudioRecovery(generation, reason, details);
      }));
}

void AudioPath::replayAudioRecoveryEventsDuringStartup() {
  for (auto& [reason, details] : std::exchange(audioRecoveryEventsDuringStartup_, {})) {
    coalesceAudioRecovery(std::move(reason), std::move(details));
  }
}

void AudioPath::resetAudioRecoverySeries() {
  audioRecoveryBackoffState_.retryCount = 0;
  audioRecoveryRetryWorkItem_.cancel();
  audioRecoveryInFlightGeneration_.reset();
  audioRecoveryRetryExhausted_ = false;
}

// ---- The coalesced attempt ----

void AudioPath::runAudioRecovery(std::uint64_t generation, const std::string& reason,
                                 const std::string& details) {
  if (!port_.started() || audioRecoveryGeneration_ != generation) {
    return;
  }
  audioRecoveryInFlightGeneration_.reset();
  const lumaro::MonotonicTime startedAt = clock_.uptime();
  const AudioRecoveryCoalescingState coalesced = std::exchange(audioRecoveryCoalescingState_, {});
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
    const VirtualAudioOutputDiagnosticSnapshot snapshot = output_->diagnosticSnapshot(std::nullopt);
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
          output_->diagnosticState() + "}");
      audioRecoveryWorkItem_.cancel();
      return;
    }
  }

  lumaro::writeLog(operation + " phase=applying result=pending reason=" + effective + " detail=" +
                   details + coalescedFields + " state={" + output_->diagnosticState() + "}");
  refreshAudioDevices();
  audioRecoveryInFlightGeneration_ = generation;
  const auto finish = [this, generation, effective, startedAt] {
    finishAudioRecovery(generation, effective, startedAt);
  };
  reconfigureForAudioRecovery("recovery_" + effective, finish);
}

void AudioPath::reconfigureForAudioRecovery(std::string configurationReason,
                                            std::function<void()> finish) {
  if (isMacMicrophoneSessionRunning(published_.macMicrophoneState.get())) {
    // A running Mac microphone is never reconfigured under its feet.
    port_.stopMacMicrophone(MacMicrophoneFailure::interrupted);
    finish();
    return;
  }
  port_.stopLongRecording("audio_reconfigure");
  if (shouldKeepVirtualAudioActive(false)) {
    configureVirtualAudioOutput(std::move(configurationReason),
                                [finish = std::move(finish)](bool) { finish(); });
    return;
  }
  releaseVirtualAudioOutputIfUnused(std::move(configurationReason), false);
  finish();
}

void AudioPath::finishAudioRecovery(std::uint64_t generation, const std::string& reason,
                                    lumaro::MonotonicTime startedAt) {
  const std::optional<VirtualAudioOutputDiagnosticSnapshot> ended = endAudioRecoveryRun(generation);
  if (!ended) {
    return;
  }
  const VirtualAudioOutputDiagnosticSnapshot& snapshot = *ended;
  const bool healthy = isRecoveryHealthy(snapshot);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(clock_.uptime() - startedAt);
  lumaro::writeLog("AUDIO RECOVERY operation_id=" + std::to_string(generation) +
                   " phase=completed result=" + (healthy ? "ready" : "degraded") +
                   " reason=" + reason + " " + recoveryHealthFields(snapshot) + " elapsed_ms=" +
                   std::to_string(elapsed.count()) + " state={" + output_->diagnosticState() + "}");
  audioRecoveryWorkItem_.cancel();
  if (healthy) {
    resetAudioRecoveryRetryState();
    return;
  }
  const bool suspended = systemAudioSuspensionState_.isSuspended();
  if (shouldKeepVirtualAudioActive(false) && !suspended) {
    scheduleAudioRecoveryRetry(reason);
    return;
  }
  skipAudioRecoveryRetry(suspended ? "system_suspended" : "virtual_audio_inactive");
}

// ---- Retries ----

void AudioPath::scheduleAudioRecoveryRetry(const std::string& reason) {
  if (!port_.started()) {
    audioRecoveryRetryWorkItem_.cancel();
    return;
  }
  if (const std::optional<std::string_view> skip = audioRecoveryRetrySkipReason(false)) {
    skipAudioRecoveryRetry(*skip);
    return;
  }
  std::int64_t& retryCount = audioRecoveryBackoffState_.retryCount;
  if (retryCount >= static_cast<std::int64_t>(kAudioRecoveryRetryDelays.size())) {
    audioRecoveryRetryWorkItem_.cancel();
    audioRecoveryInFlightGeneration_.reset();
    audioRecoveryRetryExhausted_ = true;
    lumaro::writeLog("AUDIO RECOVERY retry_exhausted reason=" + reason + " attempts=" +
                     std::to_string(retryCount) + " state={" + output_->diagnosticState() + "}");
    return;
  }
  const lumaro::Duration delay = kAudioRecoveryRetryDelays[static_cast<std::size_t>(retryCount)];
  const std::int64_t attempt = ++retryCount;
  audioRecoveryRetryWorkItem_.replace(mainQueue_.postAfter(
      delay, [this, generation = audioRecoveryGeneration_, attempt, delay, reason] {
        runAudioRecoveryRetry(generation, attempt, delay, reason);
      }));
}

std::optional<std::string_view> AudioPath::audioRecoveryRetrySkipReason(bool requiringActiveAudio) {
  if (systemAudioSuspensionState_.isSuspended()) {
    return "system_suspended";
  }
  if (!shouldKeepVirtualAudioActive(false)) {
    return "virtual_audio_inactive";
  }
  if (isMacMicrophoneSessionRunning(published_.macMicrophoneState.get())) {
    return "mac_microphone_active";
  }
  if (requiringActiveAudio && !hasActiveVirtualAudioSource() &&
      output_->diagnosticSnapshot(std::nullopt).pendingBuffers == 0) {
    return "no_active_audio";
  }
  return std::nullopt;
}

void AudioPath::skipAudioRecoveryRetry(std::string_view reason) {
  const std::int64_t attempt = audioRecoveryBackoffState_.retryCount;
  audioRecoveryRetryWorkItem_.cancel();
  audioRecoveryInFlightGeneration_.reset();
  audioRecoveryBackoffState_.retryCount = 0;
  lumaro::writeLog("AUDIO RECOVERY retry_skipped reason=" + std::string(reason) + " attempt=" +
                   std::to_string(attempt) + " state={" + output_->diagnosticState() + "}");
}

void AudioPath::runAudioRecoveryRetry(std::uint64_t generation, std::int64_t attempt,
                                      lumaro::Duration delay, const std::string& reason) {
  if (!port_.started() || audioRecoveryGeneration_ != generation) {
    return;
  }
  audioRecoveryInFlightGeneration_.reset();
  if (isRecoveryHealthy(output_->diagnosticSnapshot(std::nullopt))) {
    audioRecoveryBackoffState_.retryCount = 0;
    audioRecoveryRetryWorkItem_.cancel();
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
      " reason=" + reason + " state={" + output_->diagnosticState() + "}");
  audioRecoveryInFlightGeneration_ = generation;
  reconfigureForAudioRecovery("recovery_retry", [this, generation, attempt, reason] {
    finishAudioRecoveryRetry(generation, attempt, reason);
  });
}

void AudioPath::finishAudioRecoveryRetry(std::uint64_t generation, std::int64_t attempt,
                                         const std::string& reason) {
  const std::optional<VirtualAudioOutputDiagnosticSnapshot> ended = endAudioRecoveryRun(generation);
  if (!ended) {
    return;
  }
  const VirtualAudioOutputDiagnosticSnapshot& snapshot = *ended;
  const bool healthy = isRecoveryHealthy(snapshot);
  lumaro::writeLog(
      "AUDIO RECOVERY retry completed result=" + std::string(healthy ? "ready" : "degraded") +
      " attempt=" + std::to_string(attempt) + " reason=" + reason + " " +
      recoveryHealthFields(snapshot) + " state={" + output_->diagnosticState() + "}");
  if (healthy) {
    resetAudioRecoveryRetryState();
    return;
  }
  scheduleAudioRecoveryRetry(reason);
}

std::optional<VirtualAudioOutputDiagnosticSnapshot> AudioPath::endAudioRecoveryRun(
    std::uint64_t generation) {
  if (!port_.started() || audioRecoveryGeneration_ != generation) {
    return std::nullopt;
  }
  if (audioRecoveryInFlightGeneration_ == generation) {
    audioRecoveryInFlightGeneration_.reset();
  }
  return output_->diagnosticSnapshot(std::nullopt);
}

}  // namespace kestrune
