// Bringing the audio side up and the system default input around the virtual device: the
// start-up run that lists the outputs off the main queue, recovers a lost selection and
// configures the output; the published outputs; and the default input the application moves
// to a fallback when it lets the output go, puts back afterwards, and remembers as the user's
// own when the user chose it.

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/AudioDevicePolicies.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/VirtualAudioActivity.h"
#include "Kestrune/model/state/AudioPathState.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/LifecycleState.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

struct BridgeAppModel::AudioStartupResult {
  bool success = false;
  LocalizedMessage status;
  bool ready = false;
  LocalizedMessage testToneStatus;
  VirtualAudioSelectionRecoveryDecision decision;
  std::vector<AudioDeviceInfo> outputs;
};

namespace {

// The user's own default input, kept across launches in the settings' user defaults.
constexpr std::string_view kLastUserSelectedInputDeviceKey = "lastUserSelectedInputDeviceUID";

std::string recoveryReasonText(const VirtualAudioSelectionRecoveryDecision& decision) {
  return decision.reason ? std::string(lumaro::toRaw(*decision.reason)) : "none";
}

}  // namespace

// ---- Start-up ----

void BridgeAppModel::startAudioSubsystem() {
  AudioPathState& audio = *audioPath_;
  const std::uint64_t identifier = ++audio.audioStartupGeneration;
  AudioStartupRequest request{
      .identifier = identifier,
      .selectedDeviceUID = settings().selectedAudioDeviceUID.get(),
      .lastKnownDeviceUID = settings().lastKnownAudioDeviceUID(),
      .hasHistoricalConfiguration = settings().hasHistoricalAudioConfiguration(),
  };
  audio.audioStartupPending = true;
  lumaro::writeLog("AUDIO STARTUP scheduled id=" + std::to_string(identifier));
  audioPreparationQueue_->post([this, alive = anyThreadWatch_, request = std::move(request)] {
    if (alive) {
      runAudioStartup(request);
    }
  });
}

void BridgeAppModel::runAudioStartup(const AudioStartupRequest& request) {
  CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
  std::vector<AudioDeviceInfo> outputs;
  std::string devicesDiagnostic;
  {
    const std::scoped_lock lock(catalog.propertyLock());
    outputs = catalog.devicesLocked(lumaro::platform::AudioScope::output);
    devicesDiagnostic = audioDevicesDiagnostic(outputs);
  }
  lumaro::writeLog("AUDIO DEVICES startup id=" + std::to_string(request.identifier) + " " +
                   devicesDiagnostic);
  VirtualAudioSelectionRecoveryDecision decision = VirtualAudioSelectionRecoveryPolicy::resolve(
      request.selectedDeviceUID, request.lastKnownDeviceUID, outputs,
      request.hasHistoricalConfiguration);
  if (decision.source != VirtualAudioSelectionRecoverySource::currentSelection) {
    lumaro::writeLog(std::string("AUDIO SELECTION RECOVERY phase=") +
                     (decision.uid ? "candidate" : "skipped") +
                     " source=" + std::string(lumaro::toRaw(decision.source)) +
                     " reason=" + recoveryReasonText(decision) +
                     " kind=" + std::string(lumaro::toRaw(decision.kind)) +
                     " supported_candidates=" + std::to_string(decision.supportedCandidateCount) +
                     " historical=" + logtext::flag(request.hasHistoricalConfiguration));
  }
  lumaro::writeLog("AUDIO REBIND begin reason=startup state={" + audioOutput_->diagnosticState() +
                   "}");
  std::string deviceUID = decision.uid.value_or("");
  lumaro::MainQueue& mainQueue = mainQueue_;
  audioOutput_->configureAsync(
      std::move(deviceUID),
      [this, alive = anyThreadWatch_, &mainQueue, request, decision = std::move(decision),
       outputs = std::move(outputs)](bool success) mutable {
        if (!alive) {
          return;
        }
        AudioStartupResult result{
            .success = success,
            .status = audioOutput_->status(),
            .ready = audioOutput_->isReady(),
            .testToneStatus = {},
            .decision = std::move(decision),
            .outputs = std::move(outputs),
        };
        result.testToneStatus = result.ready
                                    ? LocalizedMessage{"audio.test_tone.ready", {}}
                                    : LocalizedMessage{"audio.output.none_or_unavailable", {}};
        mainQueue.post(
            [this, alive, request = std::move(request), result = std::move(result)]() mutable {
              if (alive) {
                finishAudioStartup(std::move(request), std::move(result));
              }
            });
      });
}

void BridgeAppModel::finishAudioStartup(AudioStartupRequest request, AudioStartupResult result) {
  AudioPathState& audio = *audioPath_;
  if (!lifecycle_->started || request.identifier != audio.audioStartupGeneration) {
    // After a stop, what this run configured is stopped behind the work still queued for
    // preparation. After a restart the newer run's configuration has replaced it on the engine
    // queue, and a stop now would cut the output the newer run publishes as ready.
    if (!lifecycle_->started) {
      audioPreparationQueue_->post([this, alive = anyThreadWatch_] {
        if (alive) {
          audioOutput_->stop();
        }
      });
    }
    return;
  }
  const VirtualAudioSelectionRecoveryDecision& decision = result.decision;
  const bool recovered =
      decision.source == VirtualAudioSelectionRecoverySource::rememberedSelection ||
      decision.source == VirtualAudioSelectionRecoverySource::uniqueHistoricalCandidate;
  if (result.success) {
    // A selection the user made is never overwritten, even when its device is gone.
    if (recovered && decision.uid && settings().selectedAudioDeviceUID.get().empty()) {
      settings().selectedAudioDeviceUID = *decision.uid;
      lumaro::writeLog("AUDIO SELECTION RECOVERY phase=completed result=restored source=" +
                       std::string(lumaro::toRaw(decision.source)) +
                       " kind=" + std::string(lumaro::toRaw(decision.kind)));
    }
  } else if (decision.source != VirtualAudioSelectionRecoverySource::currentSelection) {
    lumaro::writeLog("AUDIO SELECTION RECOVERY phase=failed result=not_restored source=" +
                     std::string(lumaro::toRaw(decision.source)) +
                     " reason=configure_failed kind=" + std::string(lumaro::toRaw(decision.kind)));
  }

  audio.audioStartupPending = false;
  publishAudioDevices(std::move(result.outputs));
  published_->audioStatus = result.status;
  published_->isAudioOutputReady = result.ready;
  published_->testToneStatus = result.testToneStatus;
  startObservingAudioHardware();
  if (audio.systemAudioSuspensionState.isSuspended()) {
    lumaro::writeLog(
        "SYSTEM AUDIO startup_release reasons=" + audio.systemAudioSuspensionState.diagnostic() +
        " state={" + audioOutput_->diagnosticState() + "}");
    releaseVirtualAudioOutputIfUnused("startup_system_suspended", false);
  }
  startBluetoothDiscoveryIfNeeded(false);
  lumaro::writeLog(
      "AUDIO REBIND finished reason=startup success=" + std::string(logtext::flag(result.success)) +
      " status=" + result.status.key + " state={" + audioOutput_->diagnosticState() + "}");
}

// ---- Devices ----

std::string BridgeAppModel::audioDevicesDiagnostic(
    const std::vector<AudioDeviceInfo>& devices) const {
  CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
  const std::scoped_lock lock(catalog.propertyLock());
  return "outputs={" + CoreAudioDeviceCatalog::outputDevicesDiagnostic(devices) + "} " +
         catalog.routeDiagnostic();
}

void BridgeAppModel::publishAudioDevices(std::vector<AudioDeviceInfo> outputs) {
  published_->audioDevices = std::move(outputs);
}

// ---- The default input ----

std::optional<AudioDeviceInfo> BridgeAppModel::preferredFallbackInput(
    std::string_view excludingUID) const {
  return dependencies_.audioDevices.preferredFallbackInput(
      excludingUID, settings().defaults().string(kLastUserSelectedInputDeviceKey));
}

void BridgeAppModel::switchDefaultInputToFallbackIfNeeded(std::string_view reason) {
  AudioPathState& audio = *audioPath_;
  const std::string& virtualUID = settings().selectedAudioDeviceUID.get();
  if (audio.closedDisplayRemoteInput.lease ||
      isMacMicrophoneSessionRunning(published_->macMicrophoneState.get()) ||
      audio.managedDefaultInputTransition || virtualUID.empty()) {
    return;
  }
  CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
  const std::scoped_lock lock(catalog.propertyLock());
  const auto current = catalog.defaultDevice(lumaro::platform::AudioDefaultDevice::input);
  if (!current || current->uid != virtualUID) {
    return;
  }
  const auto fallback = preferredFallbackInput(virtualUID);
  if (!fallback) {
    lumaro::writeLog("AUDIO DEFAULT_INPUT fallback_failed reason=" + std::string(reason) +
                     " no_candidate");
    return;
  }
  const auto written = dependencies_.platform.audioHardware.setDefaultDevice(
      lumaro::platform::AudioDefaultDevice::input, fallback->id);
  if (!written) {
    lumaro::writeLog(
        "AUDIO DEFAULT_INPUT fallback_failed reason=" + std::string(reason) + " target={" +
        audioDeviceLogText(fallback) + "} " +
        logtext::errorFields("os_status", lumaro::platform::statusCode(written.error()), "error"));
    return;
  }
  audio.managedDefaultInputTransition = ManagedDefaultInputTransition{virtualUID, fallback->uid};
  lumaro::writeLog("AUDIO DEFAULT_INPUT fallback_applied reason=" + std::string(reason) +
                   " target={" + audioDeviceLogText(fallback) + "}");
}

void BridgeAppModel::restoreManagedDefaultInputIfAppropriate(std::string_view reason) {
  AudioPathState& audio = *audioPath_;
  if (isMacMicrophoneSessionRunning(published_->macMicrophoneState.get()) ||
      !audio.managedDefaultInputTransition) {
    return;
  }
  const ManagedDefaultInputTransition transition = *audio.managedDefaultInputTransition;
  CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
  const std::scoped_lock lock(catalog.propertyLock());
  const auto current = catalog.defaultDevice(lumaro::platform::AudioDefaultDevice::input);
  if (transition.virtualUID != settings().selectedAudioDeviceUID.get() || !current ||
      current->uid != transition.fallbackUID) {
    // The selection changed, or the user chose another input meanwhile: that stays.
    audio.managedDefaultInputTransition.reset();
    lumaro::writeLog("AUDIO DEFAULT_INPUT restore_skipped reason=" + std::string(reason) +
                     " current={" + audioDeviceLogText(current) + "}");
    return;
  }
  const auto target = deviceWithUID(catalog.devicesLocked(lumaro::platform::AudioScope::input),
                                    transition.virtualUID);
  if (!target) {
    lumaro::writeLog("AUDIO DEFAULT_INPUT restore_failed reason=" + std::string(reason) +
                     " virtual_unavailable");
    return;
  }
  const auto written = dependencies_.platform.audioHardware.setDefaultDevice(
      lumaro::platform::AudioDefaultDevice::input, target->id);
  if (!written) {
    lumaro::writeLog(
        "AUDIO DEFAULT_INPUT restore_failed reason=" + std::string(reason) + " target={" +
        audioDeviceLogText(target) + "} " +
        logtext::errorFields("os_status", lumaro::platform::statusCode(written.error()), "error"));
    return;
  }
  audio.managedDefaultInputTransition.reset();
  lumaro::writeLog("AUDIO DEFAULT_INPUT restore_applied reason=" + std::string(reason) +
                   " target={" + audioDeviceLogText(target) + "}");
}

void BridgeAppModel::rememberCurrentUserInputDeviceIfNeeded(std::string_view reason) {
  AudioPathState& audio = *audioPath_;
  const auto current =
      dependencies_.audioDevices.defaultDevice(lumaro::platform::AudioDefaultDevice::input);
  if (!current || current->uid == settings().selectedAudioDeviceUID.get()) {
    return;
  }
  if (audio.managedDefaultInputTransition &&
      current->uid == audio.managedDefaultInputTransition->fallbackUID) {
    return;
  }
  audio.managedDefaultInputTransition.reset();
  lumaro::platform::UserDefaults& defaults = settings().defaults();
  if (defaults.string(kLastUserSelectedInputDeviceKey) == current->uid) {
    return;
  }
  defaults.set(kLastUserSelectedInputDeviceKey, lumaro::platform::PropertyList(current->uid));
  lumaro::writeLog("AUDIO DEFAULT_INPUT remembered reason=" + std::string(reason) + " target={" +
                   audioDeviceLogText(current) + "}");
}

}  // namespace kestrune
