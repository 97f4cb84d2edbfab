// Bringing the audio side up and the system default input around the virtual device: the
// start-up run that lists the outputs off the main queue, recovers a lost selection and
// configures the output; the published outputs and the inputs usable as the Mac microphone;
// the listeners of the hardware's devices and defaults; and the default input the application moves
// to a fallback when it lets the output go, puts back afterwards, and remembers as the user's
// own when the user chose it.

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/AudioDevicePolicies.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneDefaultInputPolicy.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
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
  audioPreparationQueue_->post([this, alive = anyThreadWatch_, &mainQueue = mainQueue_] {
    if (!alive) {
      return;
    }
    namespace transport = lumaro::platform::AudioTransportType;
    CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
    std::vector<AudioDeviceInfo> inputs;
    std::set<std::uint32_t> builtIn;
    std::optional<AudioDeviceInfo> systemDefault;
    {
      const std::scoped_lock lock(catalog.propertyLock());
      for (AudioDeviceInfo& input : catalog.devicesLocked(lumaro::platform::AudioScope::input)) {
        // The virtual devices carry voice to the tools; recording from them would loop it.
        if (isSupportedVirtualDevice(classify(input))) {
          continue;
        }
        const std::optional<std::uint32_t> kind = catalog.transportTypeLocked(input.id);
        if (kind == transport::aggregate || kind == transport::virtualDevice) {
          continue;
        }
        if (kind == transport::builtIn) {
          builtIn.insert(input.id);
        }
        inputs.push_back(std::move(input));
      }
      systemDefault = catalog.defaultDevice(lumaro::platform::AudioDefaultDevice::input);
    }
    auto selection = MacMicrophoneDefaultInputPolicy::select(inputs, systemDefault, builtIn);
    std::optional<AudioDeviceInfo> defaultInput;
    std::string_view source;
    if (selection) {
      defaultInput = std::move(selection->device);
      source = lumaro::toRaw(selection->source);
    }
    mainQueue.post([this, alive, inputs = std::move(inputs), defaultInput = std::move(defaultInput),
                    source]() mutable {
      if (alive) {
        publishMacMicrophoneInputs(std::move(inputs), std::move(defaultInput), source);
      }
    });
  });
}

void BridgeAppModel::publishMacMicrophoneInputs(std::vector<AudioDeviceInfo> inputs,
                                                std::optional<AudioDeviceInfo> defaultInput,
                                                std::string_view defaultSource) {
  const std::string chosenUID = settings().macMicrophoneInputUID.get();
  const std::optional<AudioDeviceInfo> previous =
      deviceWithUID(published_->macMicrophoneDevices.get(), chosenUID);
  published_->macMicrophoneDevices = inputs;
  if (chosenUID.empty() && defaultInput) {
    settings().macMicrophoneInputUID = defaultInput->uid;
    lumaro::writeLog("MAC MICROPHONE INPUT phase=defaulted result=selected source=" +
                     std::string(defaultSource));
  } else if (!deviceWithUID(inputs, chosenUID)) {
    const auto sameName = [&](const AudioDeviceInfo& input) {
      return previous && input.name == previous->name;
    };
    if (const auto back = std::ranges::find_if(inputs, sameName); back != inputs.end()) {
      // The same device came back under a new UID.
      settings().macMicrophoneInputUID = back->uid;
      lumaro::writeLog(
          "MAC MICROPHONE INPUT phase=migrated result=selected reason=core_audio_roster_changed");
    } else if (defaultInput) {
      settings().macMicrophoneInputUID = defaultInput->uid;
      lumaro::writeLog(
          "MAC MICROPHONE INPUT phase=fallback result=selected reason=selected_unavailable");
    }
  }
  if (published_->macMicrophoneEnabled.get() &&
      !deviceWithUID(inputs, settings().macMicrophoneInputUID.get())) {
    macMicrophoneSession().stop(MacMicrophoneFailure::inputUnavailable);
  }
}

// ---- Hardware observation ----

void BridgeAppModel::startObservingAudioHardware() {
  AudioPathState& audio = *audioPath_;
  if (!audio.observedAudioHardwareAddresses.empty()) {
    return;
  }
  rememberCurrentUserInputDeviceIfNeeded("audio_monitor_start");
  using Property = lumaro::platform::AudioHardwareProperty;
  lumaro::WorkQueue& queue = *audioHardwareListenerQueue_;
  const lumaro::platform::AudioListenerDelivery delivery = [&queue](std::function<void()> work) {
    queue.post(std::move(work));
  };
  for (const Property property : {Property::devices, Property::defaultInput,
                                  Property::defaultOutput, Property::defaultSystemOutput}) {
    auto listener = dependencies_.platform.audioHardware.addListener(property, delivery,
                                                                     audioHardwareListener());
    if (!listener) {
      lumaro::writeLog("AUDIO RECOVERY listener_failed selector=" +
                       std::to_string(static_cast<std::uint32_t>(property)) + " " +
                       logtext::errorFields(
                           "os_status", lumaro::platform::statusCode(listener.error()), "error"));
      continue;
    }
    audio.audioHardwareListeners.push_back(std::move(*listener));
    audio.observedAudioHardwareAddresses.push_back(property);
  }
  lumaro::writeLog("AUDIO ROUTE_MONITOR started properties=" +
                   audioHardwarePropertyNames(audio.observedAudioHardwareAddresses));
}

// ---- The Mac microphone's input ----

void BridgeAppModel::selectMacMicrophoneInput(const std::string& uid) {
  if (settings().macMicrophoneInputUID.get() == uid) {
    return;
  }
  settings().macMicrophoneInputUID = uid;
  const std::optional<AudioDeviceInfo> published =
      deviceWithUID(published_->macMicrophoneDevices.get(), uid);
  if (!published) {
    return;
  }
  CoreAudioDeviceCatalog& catalog = dependencies_.audioDevices;
  const std::scoped_lock lock(catalog.propertyLock());
  // The device's identifier may have changed since the list was published.
  const std::optional<AudioDeviceInfo> fresh =
      deviceWithUID(catalog.devicesLocked(lumaro::platform::AudioScope::input), uid);
  const auto written = dependencies_.platform.audioHardware.setDefaultDevice(
      lumaro::platform::AudioDefaultDevice::input, fresh.value_or(*published).id);
  lumaro::writeLog(std::string("MAC MICROPHONE INPUT phase=switch_requested result=") +
                   (written ? "applied" : "failed"));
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
