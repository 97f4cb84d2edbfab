// The audio path's start-up run that lists the outputs off the main queue, recovers a lost
// selection and configures the output; its stop; the published outputs and the inputs usable as
// the Mac microphone; the listeners of the hardware's devices and defaults, which ask for a
// recovery from any thread; the default input the application moves to a fallback when it lets
// the output go, puts back afterwards, and remembers as the user's own when the user chose it;
// and the canned state of the settings screenshots.

#include "Kestrune/model/audio_path/AudioPath.h"

#include <algorithm>
#include <chrono>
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
#include "Kestrune/audio/AudioDevicePolicies.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneDefaultInputPolicy.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/model/audio_path/AudioPathPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

std::string audioHardwarePropertyNames(
    const std::vector<lumaro::platform::AudioHardwareProperty>& changed) {
  if (changed.empty()) {
    return "none";
  }
  std::string names;
  for (const lumaro::platform::AudioHardwareProperty property : changed) {
    if (!names.empty()) {
      names += ",";
    }
    switch (property) {
      case lumaro::platform::AudioHardwareProperty::defaultInput:
        names += "default_input";
        break;
      case lumaro::platform::AudioHardwareProperty::defaultOutput:
        names += "default_output";
        break;
      case lumaro::platform::AudioHardwareProperty::defaultSystemOutput:
        names += "default_system_output";
        break;
      case lumaro::platform::AudioHardwareProperty::devices:
        names += "devices";
        break;
      default:
        names += "selector_" + std::to_string(static_cast<std::uint32_t>(property));
        break;
    }
  }
  return names;
}

struct AudioPath::AudioStartupResult {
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

AudioPath::AudioPath(Services services, const BridgeAppModelPublished& published, Writes writes,
                     AudioPathPort& port)
    : voiceAudio_(services.voiceAudio),
      preferences_(services.preferences),
      onboarding_(services.onboarding),
      defaults_(services.defaults),
      mainQueue_(services.mainQueue),
      clock_(services.mainQueue.clock()),
      devices_(services.devices),
      hardware_(services.hardware),
      diagnostics_(services.diagnostics),
      published_(published),
      writes_(writes),
      port_(port),
      engineQueue_(std::move(services.engineQueue)),
      output_(std::move(services.output)),
      preparationQueue_(std::move(services.preparationQueue)),
      hardwareListenerQueue_(std::move(services.hardwareListenerQueue)),
      scope_(services.mainQueue) {
  writes_.audioDevices = std::move(services.initialDevices);
  // From the output's engine queue.
  outputConfigurationChanges_ = output_->observeConfigurationChanges(
      scope_.hop<>([this] { coalesceAudioRecovery("engine_configuration_change", ""); }));
}

AudioPath::~AudioPath() {
  // Jobs still queued on the work queues find the audio path gone from here on, and what is
  // queued for the main queue is dropped.
  jobs_.end();
  scope_.end();
}

// ---- Start-up and stop ----

void AudioPath::startAudioSubsystem() {
  const std::uint64_t identifier = ++audioStartupGeneration_;
  AudioStartupRequest request{
      .identifier = identifier,
      .selectedDeviceUID = voiceAudio_.selectedAudioDeviceUID.get(),
      .lastKnownDeviceUID = voiceAudio_.lastKnownAudioDeviceUID(),
      .hasHistoricalConfiguration = onboarding_.hasHistoricalAudioConfiguration(),
  };
  audioStartupPending_ = true;
  lumaro::writeLog("AUDIO STARTUP scheduled id=" + std::to_string(identifier));
  jobs_.post(*preparationQueue_,
             [this, request = std::move(request)] { runAudioStartup(request); });
}

void AudioPath::runAudioStartup(const AudioStartupRequest& request) {
  const auto retired = [this, &request] { return request.identifier != audioStartupGeneration_; };
  if (retired()) {
    return;
  }
  CoreAudioDeviceCatalog& catalog = devices_;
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
  if (retired()) {
    // A stop that gave up waiting for this run: it configures nothing after it.
    return;
  }
  lumaro::writeLog("AUDIO REBIND begin reason=startup state={" + output_->diagnosticState() + "}");
  std::string deviceUID = decision.uid.value_or("");
  // On the output's engine queue.
  auto configured = jobs_.callback<bool>([this, request, decision = std::move(decision),
                                          outputs = std::move(outputs)](bool success) mutable {
    AudioStartupResult result{
        .success = success,
        .status = output_->status(),
        .ready = output_->isReady(),
        .testToneStatus = {},
        .decision = std::move(decision),
        .outputs = std::move(outputs),
    };
    result.testToneStatus = result.ready ? LocalizedMessage{"audio.test_tone.ready", {}}
                                         : LocalizedMessage{"audio.output.none_or_unavailable", {}};
    scope_.post([this, request = std::move(request), result = std::move(result)]() mutable {
      finishAudioStartup(std::move(request), std::move(result));
    });
  });
  output_->configureAsync(std::move(deviceUID), std::move(configured));
}

void AudioPath::finishAudioStartup(AudioStartupRequest request, AudioStartupResult result) {
  if (!port_.started() || request.identifier != audioStartupGeneration_) {
    // After a stop, what this run configured is stopped behind the work still queued for
    // preparation. After a restart the newer run's configuration has replaced it on the engine
    // queue, and a stop now would cut the output the newer run publishes as ready.
    if (!port_.started()) {
      jobs_.post(*preparationQueue_, [this] { output_->stop(); });
    }
    return;
  }
  const VirtualAudioSelectionRecoveryDecision& decision = result.decision;
  const bool recovered =
      decision.source == VirtualAudioSelectionRecoverySource::rememberedSelection ||
      decision.source == VirtualAudioSelectionRecoverySource::uniqueHistoricalCandidate;
  if (result.success) {
    // A selection the user made is never overwritten, even when its device is gone.
    if (recovered && decision.uid && voiceAudio_.selectedAudioDeviceUID.get().empty()) {
      voiceAudio_.selectedAudioDeviceUID = *decision.uid;
      lumaro::writeLog("AUDIO SELECTION RECOVERY phase=completed result=restored source=" +
                       std::string(lumaro::toRaw(decision.source)) +
                       " kind=" + std::string(lumaro::toRaw(decision.kind)));
    }
  } else if (decision.source != VirtualAudioSelectionRecoverySource::currentSelection) {
    lumaro::writeLog("AUDIO SELECTION RECOVERY phase=failed result=not_restored source=" +
                     std::string(lumaro::toRaw(decision.source)) +
                     " reason=configure_failed kind=" + std::string(lumaro::toRaw(decision.kind)));
  }

  audioStartupPending_ = false;
  publishAudioDevices(std::move(result.outputs));
  writes_.audioStatus = result.status;
  writes_.isAudioOutputReady = result.ready;
  writes_.testToneStatus = result.testToneStatus;
  startObservingAudioHardware();
  replayAudioRecoveryEventsDuringStartup();
  if (systemAudioSuspensionState_.isSuspended()) {
    lumaro::writeLog(
        "SYSTEM AUDIO startup_release reasons=" + systemAudioSuspensionState_.diagnostic() +
        " state={" + output_->diagnosticState() + "}");
    releaseVirtualAudioOutputIfUnused("startup_system_suspended", false);
  }
  port_.startBluetoothDiscoveryIfNeeded();
  lumaro::writeLog(
      "AUDIO REBIND finished reason=startup success=" + std::string(logtext::flag(result.success)) +
      " status=" + result.status.key + " state={" + output_->diagnosticState() + "}");
}

bool AudioPath::retireAudioStartupAndRecovery() {
  ++audioStartupGeneration_;
  ++audioDeviceRefreshGeneration_;
  const bool startupWasPending = std::exchange(audioStartupPending_, false);
  audioRecoveryEventsDuringStartup_.clear();
  ++audioRecoveryGeneration_;
  audioRecoveryWorkItem_.cancel();
  audioRecoveryRetryWorkItem_.cancel();
  audioRecoveryInFlightGeneration_.reset();
  audioRecoveryRetryExhausted_ = false;
  audioRecoveryCoalescingState_ = {};
  audioRecoveryBackoffState_ = {};
  return startupWasPending;
}

void AudioPath::releaseOutputForStop(bool startupWasPending) {
  writes_.isAudioOutputReady = false;
  ++virtualAudioReleaseGeneration_;
  pendingVirtualAudioRelease_.reset();
  idleVirtualAudioReleaseWorkItem_.cancel();
  managedDefaultInputTransition_.reset();
  const auto logLateStop = [](std::string_view queue) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kStopWaitLimit);
    lumaro::writeLog("AUDIO STOP phase=waited result=timed_out queue=" + std::string(queue) +
                     " timeout_ms=" + std::to_string(limit.count()));
  };
  // The start-up work under way on its queue asks for its configuration before the output's stop
  // calls it off; work of a retired start-up that has not begun does nothing.
  if (startupWasPending && !preparationQueue_->syncFor(kStopWaitLimit, [] {})) {
    logLateStop("audio_preparation");
  }
  if (!output_->stopCallingOffConfigurations(kStopWaitLimit)) {
    logLateStop("audio_output");
  }
}

void AudioPath::cancelTestToneIfNeeded(const LocalizedMessage& statusMessage,
                                       std::string_view logReason) {
  if (!writes_.isPlayingTestTone.get()) {
    return;
  }
  ++testToneGeneration_;
  writes_.isPlayingTestTone = false;
  output_->flushPlayer();
  writes_.testToneStatus = statusMessage;
  lumaro::writeLog("AUDIO TEST_TONE cancelled reason=" + std::string(logReason));
}

// ---- Devices ----

std::string AudioPath::audioDevicesDiagnostic(const std::vector<AudioDeviceInfo>& devices) const {
  CoreAudioDeviceCatalog& catalog = devices_;
  const std::scoped_lock lock(catalog.propertyLock());
  return "outputs={" + CoreAudioDeviceCatalog::outputDevicesDiagnostic(devices) + "} " +
         catalog.routeDiagnostic();
}

void AudioPath::publishAudioDevices(std::vector<AudioDeviceInfo> outputs) {
  writes_.audioDevices = std::move(outputs);
  jobs_.post(*preparationQueue_, [this] {
    namespace transport = lumaro::platform::AudioTransportType;
    CoreAudioDeviceCatalog& catalog = devices_;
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
    scope_.post([this, inputs = std::move(inputs), defaultInput = std::move(defaultInput),
                 source]() mutable {
      publishMacMicrophoneInputs(std::move(inputs), std::move(defaultInput), source);
    });
  });
}

void AudioPath::publishMacMicrophoneInputs(std::vector<AudioDeviceInfo> inputs,
                                           std::optional<AudioDeviceInfo> defaultInput,
                                           std::string_view defaultSource) {
  const std::string chosenUID = voiceAudio_.macMicrophoneInputUID.get();
  const std::optional<AudioDeviceInfo> previous =
      deviceWithUID(writes_.macMicrophoneDevices.get(), chosenUID);
  writes_.macMicrophoneDevices = inputs;
  if (chosenUID.empty() && defaultInput) {
    voiceAudio_.macMicrophoneInputUID = defaultInput->uid;
    lumaro::writeLog("MAC MICROPHONE INPUT phase=defaulted result=selected source=" +
                     std::string(defaultSource));
  } else if (!deviceWithUID(inputs, chosenUID)) {
    const auto sameName = [&](const AudioDeviceInfo& input) {
      return previous && input.name == previous->name;
    };
    if (const auto back = std::ranges::find_if(inputs, sameName); back != inputs.end()) {
      // The same device came back under a new UID.
      voiceAudio_.macMicrophoneInputUID = back->uid;
      lumaro::writeLog(
          "MAC MICROPHONE INPUT phase=migrated result=selected reason=core_audio_roster_changed");
    } else if (defaultInput) {
      voiceAudio_.macMicrophoneInputUID = defaultInput->uid;
      lumaro::writeLog(
          "MAC MICROPHONE INPUT phase=fallback result=selected reason=selected_unavailable");
    }
  }
  if (published_.macMicrophoneEnabled.get() &&
      !deviceWithUID(inputs, voiceAudio_.macMicrophoneInputUID.get())) {
    port_.stopMacMicrophone(MacMicrophoneFailure::inputUnavailable);
  }
}

// ---- Hardware observation ----

void AudioPath::startObservingAudioHardware() {
  if (!observedAudioHardwareAddresses_.empty()) {
    return;
  }
  rememberCurrentUserInputDeviceIfNeeded("audio_monitor_start");
  using Property = lumaro::platform::AudioHardwareProperty;
  lumaro::WorkQueue& queue = *hardwareListenerQueue_;
  const lumaro::platform::AudioListenerDelivery delivery = [&queue](std::function<void()> work) {
    queue.post(std::move(work));
  };
  for (const Property property : {Property::devices, Property::defaultInput,
                                  Property::defaultOutput, Property::defaultSystemOutput}) {
    auto listener = hardware_.addListener(property, delivery, audioHardwareListener());
    if (!listener) {
      lumaro::writeLog("AUDIO RECOVERY listener_failed selector=" +
                       std::to_string(static_cast<std::uint32_t>(property)) + " " +
                       logtext::errorFields(
                           "os_status", lumaro::platform::statusCode(listener.error()), "error"));
      continue;
    }
    audioHardwareListeners_.push_back(std::move(*listener));
    observedAudioHardwareAddresses_.push_back(property);
  }
  lumaro::writeLog("AUDIO ROUTE_MONITOR started properties=" +
                   audioHardwarePropertyNames(observedAudioHardwareAddresses_));
}

void AudioPath::stopObservingAudioHardware() {
  if (!observedAudioHardwareAddresses_.empty()) {
    lumaro::writeLog("AUDIO ROUTE_MONITOR stopped properties=" +
                     audioHardwarePropertyNames(observedAudioHardwareAddresses_));
  }
  observedAudioHardwareAddresses_.clear();
  audioHardwareListeners_.clear();
}

void AudioPath::scheduleAudioRecovery(std::string reason, std::string details) {
  scope_.post([this, reason = std::move(reason), details = std::move(details)]() mutable {
    coalesceAudioRecovery(std::move(reason), std::move(details));
  });
}

const std::function<void(const std::vector<lumaro::platform::AudioHardwareProperty>&)>&
AudioPath::audioHardwareListener() {
  if (!audioHardwareListener_) {
    // Called on the hardware queue: it holds only the hop to the main queue, and posts nothing
    // once the audio path is gone.
    audioHardwareListener_ =
        jobs_.callback<const std::vector<lumaro::platform::AudioHardwareProperty>&>(
            [recover = scope_.hop<std::string>([this](std::string names) {
              coalesceAudioRecovery("hardware_change", "properties=" + names);
            })](const std::vector<lumaro::platform::AudioHardwareProperty>& changed) {
              recover(audioHardwarePropertyNames(changed));
            });
  }
  return audioHardwareListener_;
}

// ---- The default input ----

std::optional<AudioDeviceInfo> AudioPath::preferredFallbackInput(
    std::string_view excludingUID) const {
  return devices_.preferredFallbackInput(excludingUID,
                                         defaults_.string(kLastUserSelectedInputDeviceKey));
}

void AudioPath::switchDefaultInputToFallbackIfNeeded(std::string_view reason) {
  const std::string& virtualUID = voiceAudio_.selectedAudioDeviceUID.get();
  if (closedDisplayRemoteInput_.lease ||
      isMacMicrophoneSessionRunning(published_.macMicrophoneState.get()) ||
      managedDefaultInputTransition_ || virtualUID.empty()) {
    return;
  }
  CoreAudioDeviceCatalog& catalog = devices_;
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
  const auto written =
      hardware_.setDefaultDevice(lumaro::platform::AudioDefaultDevice::input, fallback->id);
  if (!written) {
    lumaro::writeLog(
        "AUDIO DEFAULT_INPUT fallback_failed reason=" + std::string(reason) + " target={" +
        audioDeviceLogText(fallback) + "} " +
        logtext::errorFields("os_status", lumaro::platform::statusCode(written.error()), "error"));
    return;
  }
  managedDefaultInputTransition_ = ManagedDefaultInputTransition{virtualUID, fallback->uid};
  lumaro::writeLog("AUDIO DEFAULT_INPUT fallback_applied reason=" + std::string(reason) +
                   " target={" + audioDeviceLogText(fallback) + "}");
}

void AudioPath::restoreManagedDefaultInputIfAppropriate(std::string_view reason) {
  if (isMacMicrophoneSessionRunning(published_.macMicrophoneState.get()) ||
      !managedDefaultInputTransition_) {
    return;
  }
  const ManagedDefaultInputTransition transition = *managedDefaultInputTransition_;
  CoreAudioDeviceCatalog& catalog = devices_;
  const std::scoped_lock lock(catalog.propertyLock());
  const auto current = catalog.defaultDevice(lumaro::platform::AudioDefaultDevice::input);
  if (transition.virtualUID != voiceAudio_.selectedAudioDeviceUID.get() || !current ||
      current->uid != transition.fallbackUID) {
    // The selection changed, or the user chose another input meanwhile: that stays.
    managedDefaultInputTransition_.reset();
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
  const auto written =
      hardware_.setDefaultDevice(lumaro::platform::AudioDefaultDevice::input, target->id);
  if (!written) {
    lumaro::writeLog(
        "AUDIO DEFAULT_INPUT restore_failed reason=" + std::string(reason) + " target={" +
        audioDeviceLogText(target) + "} " +
        logtext::errorFields("os_status", lumaro::platform::statusCode(written.error()), "error"));
    return;
  }
  managedDefaultInputTransition_.reset();
  lumaro::writeLog("AUDIO DEFAULT_INPUT restore_applied reason=" + std::string(reason) +
                   " target={" + audioDeviceLogText(target) + "}");
}

void AudioPath::rememberCurrentUserInputDeviceIfNeeded(std::string_view reason) {
  const auto current = devices_.defaultDevice(lumaro::platform::AudioDefaultDevice::input);
  if (!current || current->uid == voiceAudio_.selectedAudioDeviceUID.get()) {
    return;
  }
  if (managedDefaultInputTransition_ &&
      current->uid == managedDefaultInputTransition_->fallbackUID) {
    return;
  }
  managedDefaultInputTransition_.reset();
  lumaro::platform::UserDefaults& defaults = defaults_;
  if (defaults.string(kLastUserSelectedInputDeviceKey) == current->uid) {
    return;
  }
  defaults.set(kLastUserSelectedInputDeviceKey, lumaro::platform::PropertyList(current->uid));
  lumaro::writeLog("AUDIO DEFAULT_INPUT remembered reason=" + std::string(reason) + " target={" +
                   audioDeviceLogText(current) + "}");
}

// ---- Settings screenshots ----

void AudioPath::showScreenshotOutputs(std::vector<AudioDeviceInfo> outputs,
                                      LocalizedMessage status) {
  writes_.audioDevices = std::move(outputs);
  writes_.audioStatus = std::move(status);
}

void AudioPath::showScreenshotMicrophoneInputs(std::vector<AudioDeviceInfo> inputs) {
  writes_.macMicrophoneDevices = std::move(inputs);
}

void AudioPath::showScreenshotOutputReady() {
  writes_.isAudioOutputReady = true;
}

}  // namespace kestrune
