// The virtual audio output's configuration pipeline, bound state, level and stopping, and the
// completion of drain requests that stopping shares with delivery.

#include "Kestrune/audio/VirtualAudioOutput.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <map>
#include <utility>

#include "AudioExceptionGuard/AudioExceptionGuard.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/VirtualAudioOutputState.h"
#include "Kestrune/diagnostics/AppLogger.h"

namespace kestrune {

namespace {

using lumaro::platform::AudioScope;

constexpr float kTargetVolume = kDefaultAudibilityTargetVolume;

const char* boolText(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::int64_t elapsedMilliseconds(lumaro::MonotonicTime from, lumaro::MonotonicTime to) {
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(to - from);
  return std::max<std::int64_t>(milliseconds.count(), 0);
}

VirtualAudioOutput::State::State(Services services)
    : catalog(services.catalog),
      engines(services.engines),
      engineQueue(services.engineQueue),
      mainQueue(services.mainQueue),
      clock(services.clock) {}

VirtualAudioOutput::State::OutputState VirtualAudioOutput::State::outputStateCopy() const {
  std::lock_guard lock(outputStateLock);
  return outputState;
}

void VirtualAudioOutput::State::setStatus(LocalizedMessage status) {
  std::lock_guard lock(outputStateLock);
  outputState.status = std::move(status);
}

void VirtualAudioOutput::State::markStopping() {
  std::lock_guard lock(outputStateLock);
  outputState.ready = false;
  outputState.engineRunning = false;
  outputState.playerPlaying = false;
}

std::string VirtualAudioOutput::State::basicDiagnosticState() const {
  const OutputState state = outputStateCopy();
  return std::string("engine_running=") + boolText(state.engineRunning) +
         " player_playing=" + boolText(state.playerPlaying) + " selected={" +
         audioDeviceLogText(state.selectedDevice) + "}";
}

bool VirtualAudioOutput::State::onMainQueue() const {
  return mainQueue.isCurrent() && !engineQueue.isCurrent();
}

std::uint64_t VirtualAudioOutput::State::addConfigurationObserver(std::function<void()> observer) {
  std::lock_guard lock(observersLock);
  const std::uint64_t key = ++nextConfigurationObserver;
  configurationObservers.emplace(key, std::move(observer));
  return key;
}

void VirtualAudioOutput::State::removeConfigurationObserver(std::uint64_t key) {
  std::lock_guard lock(observersLock);
  configurationObservers.erase(key);
}

void VirtualAudioOutput::State::callOnConfigurationChange() {
  std::vector<std::function<void()>> observers;
  {
    std::lock_guard lock(observersLock);
    for (const auto& [key, observer] : configurationObservers) {
      observers.push_back(observer);
    }
  }
  for (const auto& observer : observers) {
    observer();
  }
}

VirtualAudioOutput::VirtualAudioOutput(Services services)
    : state_(std::make_shared<State>(std::move(services))) {}

VirtualAudioOutput::~VirtualAudioOutput() {
  // The engine ends on its own queue, after the work already queued there, so that it never
  // outlives the output on a thread where it cannot be ended (the player's callback thread).
  const std::shared_ptr<State> state = std::move(state_);
  state->engineQueue.sync([&state] {
    state->removeEngineConfigurationObserver();
    state->engine.reset();
  });
}

lumaro::Subscription VirtualAudioOutput::observeConfigurationChanges(
    std::function<void()> observer) {
  const std::uint64_t key = state_->addConfigurationObserver(std::move(observer));
  return lumaro::Subscription([weak = std::weak_ptr<State>(state_), key] {
    if (auto state = weak.lock()) {
      state->removeConfigurationObserver(key);
    }
  });
}

void VirtualAudioOutput::configureAsync(std::string deviceUID,
                                        std::function<void(bool ready)> completion) {
  const lumaro::MonotonicTime requestedAt = state_->clock.uptime();
  std::uint64_t operationID = 0;
  {
    std::lock_guard lock(state_->playbackLock);
    operationID = ++state_->nextConfigurationOperationID;
    state_->configurationsNotBegun.emplace(operationID, requestedAt);
  }
  const std::string id = std::to_string(operationID);
  lumaro::writeLog("AUDIO CONFIGURE operation_id=" + id +
                   " phase=requested result=pending queue=audio_output");
  state_->engineQueue.post([weak = std::weak_ptr<State>(state_), deviceUID = std::move(deviceUID),
                            completion = std::move(completion), operationID, id, requestedAt] {
    auto state = weak.lock();
    if (!state) {
      return;
    }
    if (!state->beginConfiguration(operationID)) {
      // Called off by a stop, which logged it: it ends not ready, having configured nothing.
      if (completion) {
        completion(false);
      }
      return;
    }
    lumaro::writeLog("AUDIO CONFIGURE operation_id=" + id +
                     " phase=started result=pending queue=audio_output queue_wait_ms=" +
                     std::to_string(elapsedMilliseconds(requestedAt, state->clock.uptime())));
    const bool ready = state->configureOnEngineQueue(deviceUID, operationID);
    const std::string word = ready ? "ready" : "failed";
    lumaro::writeLog("AUDIO CONFIGURE operation_id=" + id + " phase=completed result=" + word +
                     " reason=" + (ready ? word : "configure_failed") + " status_key=" +
                     state->outputStateCopy().status.key + " queue=audio_output elapsed_ms=" +
                     std::to_string(elapsedMilliseconds(requestedAt, state->clock.uptime())));
    if (completion) {
      completion(ready);
    }
  });
}

bool VirtualAudioOutput::State::beginConfiguration(std::uint64_t operationID) {
  std::lock_guard lock(playbackLock);
  return configurationsNotBegun.erase(operationID) > 0;
}

bool VirtualAudioOutput::State::configureOnEngineQueue(const std::string& deviceUID,
                                                       std::uint64_t operationID) {
  assert(engineQueue.isCurrent());
  const lumaro::MonotonicTime start = clock.uptime();
  auto elapsed = [&] { return std::to_string(elapsedMilliseconds(start, clock.uptime())); };
  auto stage = [&](std::string_view name) {
    lumaro::writeLog("AUDIO CONFIGURE operation_id=" + std::to_string(operationID) +
                     " phase=applying result=pending stage=" + std::string(name) +
                     " queue=audio_output elapsed_ms=" + elapsed());
  };
  const std::string previous = diagnosticState();

  stage("stop_previous");
  stopOnEngineQueue();

  if (deviceUID.empty()) {
    setStatus(LocalizedMessage{"audio.output.none_selected", {}});
    lumaro::writeLog(
        "AUDIO CONFIGURE skipped reason=no_selected_device queue=audio_output elapsed_ms=" +
        elapsed() + " previous={" + previous + "}");
    return false;
  }

  stage("enumerate_devices");
  std::vector<AudioDeviceInfo> devices;
  {
    std::lock_guard lock(catalog.propertyLock());
    devices = catalog.devicesLocked(AudioScope::output);
  }
  const auto found = std::ranges::find(devices, deviceUID, &AudioDeviceInfo::uid);
  if (found == devices.end()) {
    setStatus(LocalizedMessage{"audio.output.selected_unavailable", {}});
    lumaro::writeLog(
        "AUDIO CONFIGURE failed reason=selected_device_unavailable queue=audio_output "
        "elapsed_ms=" +
        elapsed() + " available={" + CoreAudioDeviceCatalog::outputDevicesDiagnostic(devices) +
        "}");
    return false;
  }
  const AudioDeviceInfo device = *found;
  const std::string target = audioDeviceLogText(device);
  lumaro::writeLog("AUDIO CONFIGURE begin queue=audio_output target={" + target +
                   "} elapsed_ms=" + elapsed() + " previous={" + previous + "}");

  stage("repair_audibility");
  const auto repair = catalog.applyVirtualAudioDeviceLevel(device, kTargetVolume);
  const std::string kind(lumaro::toRaw(classify(device)));
  if (repair.isSupportedDevice) {
    double percent = 0;
    {
      std::lock_guard lock(outputLevelLock);
      percent = outputLevelPercent;
    }
    lumaro::writeLog("AUDIO AUDIBILITY repair device_kind=" + kind +
                     " unmute_attempted=" + boolText(repair.unmuteAttempted) +
                     " volume_adjustment_attempted=" + boolText(repair.volumeAdjustmentAttempted) +
                     " write_failed=" + boolText(repair.writeFailed) +
                     " user_volume_percent=" + std::to_string(std::llround(percent)) + " before={" +
                     repair.before.diagnostic(kTargetVolume) + "} after={" +
                     repair.after.diagnostic(kTargetVolume) +
                     "} result=" + (repair.isReady() ? "ready" : "not_applied"));
  }
  if (!repair.isReady()) {
    setStatus(LocalizedMessage{"audio.output.selected_unavailable", {}});
    lumaro::writeLog(
        "AUDIO CONFIGURE failed reason=virtual_device_level_not_applied queue=audio_output "
        "elapsed_ms=" +
        elapsed() + " target_volume_scalar=1.0 device_kind=" + kind);
    return false;
  }

  stage("connect_mixer");
  std::unique_ptr<lumaro::platform::AudioOutputEngine> newEngine = engines.makeEngine();

  stage("open_output_unit");
  if (!newEngine->hasOutputUnit()) {
    setStatus(LocalizedMessage{"audio.output.core_audio_open_failed", {}});
    lumaro::writeLog("AUDIO CONFIGURE failed reason=no_output_unit queue=audio_output elapsed_ms=" +
                     elapsed() + " target={" + target + "}");
    return false;
  }

  stage("select_device");
  if (const std::int32_t status = newEngine->setCurrentDevice(device.id); status != 0) {
    setStatus(LocalizedMessage{"audio.output.select_failed", {std::to_string(status)}});
    lumaro::writeLog(
        "AUDIO CONFIGURE failed reason=set_current_device queue=audio_output elapsed_ms=" +
        elapsed() + " target={" + target + "} " +
        AppLogger::errorFields("os_status", status, "error"));
    return false;
  }

  stage("prepare_engine");
  newEngine->prepare();

  stage("start_engine");
  if (auto started = newEngine->start(); !started) {
    setStatus(LocalizedMessage{"audio.output.start_failed", {started.error().text}});
    lumaro::writeLog("AUDIO ERROR start_failed " + logtext::errorFields(started.error()) +
                     " queue=audio_output elapsed_ms=" + elapsed() + " target={" + target +
                     "} state={" + diagnosticState() + "}");
    return false;
  }

  stage("start_player");
  if (!KestruneTryPlayAudioPlayerNode(newEngine->player())) {
    newEngine->player().stop();
    newEngine->stop();
    setStatus(LocalizedMessage{"audio.output.selected_unavailable", {}});
    lumaro::writeLog("AUDIO ERROR player_start_exception queue=audio_output elapsed_ms=" +
                     elapsed() + " target={" + target + "}");
    return false;
  }

  engine = std::move(newEngine);
  ++engineSerial;
  {
    std::lock_guard lock(outputStateLock);
    outputState.selectedDevice = device;
  }

  stage("verify_output");
  refreshOutputStateOnEngineQueue();
  if (!outputStateCopy().ready) {
    // The engine keeps running unobserved until the next configuration or stop.
    setStatus(LocalizedMessage{"audio.output.selected_unavailable", {}});
    return false;
  }
  observeConfigurationChanges();
  setStatus(LocalizedMessage{"audio.output.current_format", {device.name}});
  lumaro::writeLog("AUDIO READY target={" + target + "} elapsed_ms=" + elapsed() +
                   " queue=audio_output state={" + diagnosticState() + "}");
  return true;
}

void VirtualAudioOutput::State::refreshOutputStateOnEngineQueue() {
  assert(engineQueue.isCurrent());
  const std::optional<AudioDeviceInfo> selected = outputStateCopy().selectedDevice;
  const std::optional<AudioDeviceInfo> actual = currentOutputDevice();
  const bool engineRunning = engine && engine->isRunning();
  const bool playerPlaying = engine && engine->player().isPlaying();
  const auto snapshot = catalog.virtualAudioAudibilitySnapshot(selected);
  std::string route;
  {
    std::lock_guard lock(catalog.propertyLock());
    route = catalog.routeDiagnostic();
  }
  const bool ok = selected && playerPlaying && engineRunning && actual &&
                  actual->id == selected->id && !snapshot.requiresAudibilityRepair(kTargetVolume);
  std::lock_guard lock(outputStateLock);
  outputState.actualDevice = actual;
  outputState.engineRunning = engineRunning;
  outputState.playerPlaying = playerPlaying;
  outputState.ready = ok;
  outputState.route = std::move(route);
}

std::optional<AudioDeviceInfo> VirtualAudioOutput::State::currentOutputDevice() {
  if (!engine || !engine->hasOutputUnit()) {
    return std::nullopt;
  }
  const auto id = engine->currentDevice();
  if (!id || *id == 0) {
    return std::nullopt;
  }
  std::lock_guard lock(catalog.propertyLock());
  return catalog.deviceInfo(*id);
}

void VirtualAudioOutput::State::stopOnEngineQueue() {
  Discarded discarded = discardPending();
  removeEngineConfigurationObserver();
  if (engine) {
    engine->player().stop();
    engine->stop();
    engine.reset();
  }
  {
    std::lock_guard lock(outputStateLock);
    outputState.ready = false;
    outputState.engineRunning = false;
    outputState.playerPlaying = false;
    outputState.selectedDevice.reset();
    outputState.actualDevice.reset();
  }
  completeDrainRequests(std::move(discarded.requests),
                        {VirtualAudioDrainOutcome::forced, "forced", "output_stop", 0, 0,
                         discarded.buffers, discarded.samples});
}

VirtualAudioOutput::State::Discarded VirtualAudioOutput::State::discardPending() {
  Discarded discarded;
  std::vector<std::string> contexts;
  {
    std::lock_guard lock(playbackLock);
    discarded.buffers = pendingVoiceBufferCount;
    discarded.samples = pendingVoiceSampleCount;
    if (discarded.buffers >= 1) {
      contexts = pendingDrainLogContexts;
    }
    playbackCounters.interruptedBuffers += discarded.buffers;
    playbackCounters.interruptedSamples += discarded.samples;
    recordPendingDeliveriesAsInterrupted();
    pendingVoiceBufferCount = 0;
    pendingVoiceSampleCount = 0;
    ++playbackGeneration;
    pendingDrainLogContexts.clear();
    discarded.requests = std::exchange(drainRequests, {});
    ++drainGeneration;
  }
  for (const std::string& context : contexts) {
    lumaro::writeLog("AUDIO PLAYBACK interrupted " + context);
  }
  return discarded;
}

void VirtualAudioOutput::State::recordPendingDeliveriesAsInterrupted() {
  for (const auto& [generation, pending] : pendingByDeliveryGeneration) {
    VirtualAudioPlaybackCounters& counters = playbackCountersByDeliveryGeneration[generation];
    counters.interruptedBuffers += pending.buffers;
    counters.interruptedSamples += pending.samples;
  }
  pendingByDeliveryGeneration.clear();
}

void VirtualAudioOutput::State::observeConfigurationChanges() {
  const std::uint64_t generation = ++engineConfigurationGeneration;
  const std::uint64_t serial = engineSerial;
  engineConfigurationObserver =
      engine->observeConfigurationChanges([weak = weak_from_this(), generation, serial] {
        auto state = weak.lock();
        if (!state) {
          return;
        }
        state->engineQueue.post([weak, generation, serial] {
          auto state = weak.lock();
          if (!state || !state->engine || state->engineSerial != serial ||
              state->engineConfigurationGeneration != generation) {
            return;
          }
          state->refreshOutputStateOnEngineQueue();
          lumaro::writeLog(
              "AUDIO ENGINE configuration_changed generation=" + std::to_string(generation) +
              " phase=observed result=pending queue=audio_output");
          state->callOnConfigurationChange();
        });
      });
}

void VirtualAudioOutput::State::removeEngineConfigurationObserver() {
  engineConfigurationObserver.reset();
  ++engineConfigurationGeneration;
}

void VirtualAudioOutput::stop() {
  State& state = *state_;
  if (state.engineQueue.isCurrent()) {
    state.stopOnEngineQueue();
  } else if (state.mainQueue.isCurrent()) {
    state.markStopping();
    state.engineQueue.post([weak = std::weak_ptr<State>(state_)] {
      if (auto alive = weak.lock()) {
        alive->stopOnEngineQueue();
      }
    });
  } else {
    state.engineQueue.sync([&state] { state.stopOnEngineQueue(); });
  }
}

bool VirtualAudioOutput::stopCallingOffConfigurations(lumaro::Duration timeout) {
  State& state = *state_;
  std::map<std::uint64_t, lumaro::MonotonicTime> calledOff;
  {
    std::lock_guard lock(state.playbackLock);
    calledOff = std::exchange(state.configurationsNotBegun, {});
  }
  const lumaro::MonotonicTime now = state.clock.uptime();
  for (const auto& [operationID, requestedAt] : calledOff) {
    lumaro::writeLog("AUDIO CONFIGURE operation_id=" + std::to_string(operationID) +
                     " phase=cancelled result=cancelled reason=output_stop queue=audio_output "
                     "elapsed_ms=" +
                     std::to_string(elapsedMilliseconds(requestedAt, now)));
  }
  if (state.engineQueue.isCurrent()) {
    state.stopOnEngineQueue();
    return true;
  }
  state.markStopping();
  return state.engineQueue.syncFor(timeout, [weak = std::weak_ptr<State>(state_)] {
    if (auto alive = weak.lock()) {
      alive->stopOnEngineQueue();
    }
  });
}

void VirtualAudioOutput::setOutputLevelPercent(double percent) {
  if (!std::isfinite(percent)) {
    percent = 100.0;
  }
  percent = std::clamp(percent, 0.0, 1000.0);
  std::lock_guard lock(state_->outputLevelLock);
  state_->outputLevelPercent = percent;
  state_->outputLevelScale = static_cast<float>(percent / 100.0);
}

double VirtualAudioOutput::outputLevelPercent() const {
  std::lock_guard lock(state_->outputLevelLock);
  return state_->outputLevelPercent;
}

float VirtualAudioOutput::outputLevelScale() const {
  std::lock_guard lock(state_->outputLevelLock);
  return state_->outputLevelScale;
}

bool VirtualAudioOutput::isReady() const {
  return state_->outputStateCopy().ready;
}

LocalizedMessage VirtualAudioOutput::status() const {
  return state_->outputStateCopy().status;
}

std::optional<AudioDeviceInfo> VirtualAudioOutput::selectedDevice() const {
  return state_->outputStateCopy().selectedDevice;
}

std::int64_t VirtualAudioOutput::pendingVoiceBuffers() const {
  std::lock_guard lock(state_->playbackLock);
  return state_->pendingVoiceBufferCount;
}

std::string VirtualAudioOutput::State::diagnosticState() const {
  const OutputState copy = outputStateCopy();
  std::string bound = "unknown";
  if (copy.selectedDevice && copy.actualDevice) {
    bound = boolText(copy.selectedDevice->id == copy.actualDevice->id);
  }
  return std::string("engine_running=") + boolText(copy.engineRunning) +
         " player_playing=" + boolText(copy.playerPlaying) + " selected={" +
         audioDeviceLogText(copy.selectedDevice) + "} actual_output={" +
         audioDeviceLogText(copy.actualDevice) + "} bound_to_selected=" + bound + " " + copy.route;
}

std::string VirtualAudioOutput::diagnosticState() const {
  return state_->diagnosticState();
}

void VirtualAudioOutput::State::logDrainEnd(const DrainRequest& request, std::string_view phase,
                                            const DrainEnding& ending,
                                            lumaro::MonotonicTime now) const {
  lumaro::writeLog(
      "AUDIO DRAIN operation_id=" + std::to_string(request.operationID) +
      " source=" + request.source + " phase=" + std::string(phase) +
      " result=" + std::string(ending.result) + " reason=" + std::string(ending.reason) +
      " elapsed_ms=" + std::to_string(elapsedMilliseconds(request.startedAtUptime, now)) +
      " pending_buffers=" + std::to_string(ending.pendingBuffers) +
      " pending_samples=" + std::to_string(ending.pendingSamples) +
      " interrupted_buffers=" + std::to_string(ending.interruptedBuffers) +
      " interrupted_samples=" + std::to_string(ending.interruptedSamples));
}

void VirtualAudioOutput::State::completeDrainRequests(std::vector<DrainRequest> requests,
                                                      const DrainEnding& ending) {
  const lumaro::MonotonicTime now = clock.uptime();
  for (DrainRequest& request : requests) {
    request.timer.cancel();
    logDrainEnd(request, "completed", ending, now);
    auto completion = request.takeCompletion();
    if (!completion) {
      continue;
    }
    if (!request.requestedOnMainThread || onMainQueue()) {
      completion(ending.outcome);
    } else {
      // Like the rest of the output's work, it does nothing once the output is gone.
      mainQueue.post(
          [weak = weak_from_this(), completion = std::move(completion), outcome = ending.outcome] {
            if (weak.lock()) {
              completion(outcome);
            }
          });
    }
  }
}

}  // namespace kestrune
